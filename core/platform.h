#pragma once
// What Tolvex needs of the operating system beyond Qt, in one place, with a POSIX side
// (platform_posix.cpp) and a Windows side (platform_win.cpp) of the same strength: opening a
// file for a bounded read only when it is a regular disk file, the files of a folder as they are
// named on disk, temporaries that only their own process may use and that a later run can tell
// apart from live ones, replacing a file in one step without opening it wider, the trash, and
// text on a terminal. The stop requests (Ctrl+C, SIGTERM, a closed console) are in stopsignal.h.

#include "core/filebytes.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

namespace tolvex::platform {

// --- Files read by bound

// A descriptor of the C runtime, open for reading, of the regular disk file at `path`, and its
// size; -1 with `status` and `reason` otherwise. What is not a regular disk file (a folder, a
// device, a FIFO or named pipe, a socket, and on Windows a device name such as NUL or COM1 in any
// part) is refused without being read, and the open itself cannot block. The descriptor's own
// type decides, so nothing swapped in after a check is read. With `blocking` the descriptor reads
// as an ordinary one once it is open (a regular file reads the same either way).
int openRegularFile(const QString& path, FileReadStatus& status, QString* reason, qint64* size,
                    bool blocking);
// Reads up to `count` bytes; -1 with the system's reason on failure, 0 at the end.
qint64 readSome(int fd, char* data, qint64 count, QString* reason);
void closeFile(int fd);

// --- Folders

// What a folder entry is, links followed.
enum class EntryKind { Missing, File, Directory, Other };
EntryKind entryKind(const QString& path);
// Calls `found` for each entry of the folder `dir` (not "." and ".."), links followed. A name
// that text cannot carry (not valid UTF-8 on POSIX, a lone surrogate on Windows) comes with
// `nameable` false, its raw form in `raw` (the bytes on disk, or the UTF-16 units as WTF-8) and
// `name` as a line of text decodes it. False when the folder cannot be listed.
bool listFolder(const QString& dir,
                const std::function<void(const QString& name, EntryKind kind, bool nameable,
                                         const QByteArray& raw)>& found);

// Makes `dir` the process's current directory. On Windows it also becomes its drive's own
// current directory, which "D:" alone names, as the command prompt and the C runtime keep it.
bool setCurrentDirectory(const QString& dir);

// `path` as the C libraries Tolvex uses (libzip) take a file name: the file system's bytes on
// POSIX; on Windows UTF-8, which libzip turns into the wide name itself.
QByteArray libraryPath(const QString& path);

// --- Temporaries

// The id of this process.
qint64 processId();
// Whether the file at `path` may be a stale temporary of ours: a regular file (not a link, not
// a folder or device) of the user running us, whose writer `pid` is gone: no such process, or
// (where ids come back soon, as on Windows) one started after the file was made.
bool isStaleTemporary(const QString& path, qint64 pid);
// Whether `path` is a regular file (not a link) owned by the user running us.
bool isOwnRegularFile(const QString& path);
// Creates `path` as a new file (never an existing one, never through a link), no more open than
// `modelPath` when that is a regular file (its mode and owner; on Windows its access list), else
// as a new file is. Returns a descriptor open for writing, or -1 with `error` set.
int createExclusive(const QString& path, const QString& modelPath, QString* error);
// Writes all `size` bytes; false with `error` set (a full disk included).
bool writeAll(int fd, const char* data, qint64 size, QString* error);
// Closes the file, with `flush` first flushed to the disk; false with `error` set (a full disk
// may show only here). The descriptor is closed either way.
bool finishFile(int fd, bool flush, QString* error);
// Puts `from` in the place of `to` in one step: `to` stays whole if it fails. `from` takes what
// guards `to` first (mode and owner, or the access list and read-only attribute), so the new
// file is no more open than the old one. A target another program holds open gives an error
// naming it.
bool replaceFile(const QString& from, const QString& to, QString* error);
// Moves the file to the trash (the recycle bin on Windows); false when there is none or it
// cannot go there.
bool moveToTrash(const QString& path);

// The folder for temporary files the user alone uses: on POSIX TMPDIR when set, else the
// per-user runtime folder, else the system's; on Windows the one the system names. Empty when
// there is none. Trailing separators removed.
QString userTemporaryFolder();

// --- Terminals

// Whether `stream` is a terminal that takes "\r" and the line-clearing escape (on Windows a
// console with its terminal mode on).
bool isTerminal(FILE* stream);
// `text` as the terminal shows it: the locale's encoding on POSIX; on a Windows console the
// characters themselves, elsewhere UTF-8.
void writeText(FILE* stream, const QString& text);
// Standard output and error as they are written, once at start: on Windows no "\r" goes before
// each "\n", so a program's output is the same bytes everywhere.
void writeStandardStreamsAsGiven();

} // namespace tolvex::platform
