#pragma once
// The archive component: adds files named relative to a root directory to a zip archive and
// converts a finished archive into a self-extracting program. Member names follow the component
// the packing run was written against, so the run reads as it was designed.

#include "packaging/packprogress.h"
#include "packaging/sfxconvert.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <ctime>
#include <functional>

namespace tolvex {

enum AddOption : unsigned {
    // Store each file under its path relative to RootDir (no leading "/"); off: the name alone.
    AddDirNames = 1u << 0,
    // With AddDirNames: that path without its first part (a pack relative to the game folder).
    AddBelowFirstDir = 1u << 1,
};

// The suffixes packing stores without compression (already compressed formats).
QStringList defaultStoreSuffixes();

// The archive entry name for a file specification: separators made "/", the leading one
// dropped, "." and empty parts dropped; the last part alone without `withDirs`. Empty when the
// specification could name something outside RootDir: a ".." part, a colon (drive or stream), a
// root ("//server"), or nothing at all.
QString archiveEntryName(const QString& spec, bool withDirs);

// A file an add found for one of its FSpecArgs.
struct FileToAdd {
    QString path;      // on disk
    QString entryName; // in the archive
    qint64 size = 0;
    time_t mtime = 0;
};

class ZipMaster {
public:
    using ProgressHandler =
        std::function<void(ProgressType type, const QString& fileName, qint64 size)>;

    QString ZipFileName;  // the archive Add writes to (created when missing)
    QString RootDir;      // base directory of every specification
    int AddCompLevel = 9; // 0 stores everything
    unsigned AddOptions = 0;
    // Specifications of the next add: paths below RootDir, "/" or "\" between parts, matched
    // without regard to letter case. Emptied by every Add, whether it succeeded or not.
    QStringList FSpecArgs;
    QStringList AddStoreSuffixes = defaultStoreSuffixes(); // compared without regard to case
    int AddThreads = 0;                                    // threads that deflate; 0: one per core
    // Deflated bytes that may wait to be written, at most (the file being written excepted).
    qint64 AddMaxBytesInFlight = 64 * 1024 * 1024;
    // Called in the order: file count, total size, then for each file its start and its bytes,
    // then the batch end. It may call Cancel(); the batch end is then the only report to come.
    ProgressHandler OnProgress;

    // Self-extractor settings read by ConvertSFX.
    QString SFXPath; // the stub
    QString SFXCaption;
    QString SFXMessage; // empty: none; a first character of code 1 or 2 selects the buttons
    QString SFXCommandLine;
    SfxOverwrite SFXOverWriteMode = SfxOverwrite::Confirm;
    QString SFXIcon; // icon file path; empty: the stub's own icon

    // Adds every file FSpecArgs names to ZipFileName; a specification that names no file is
    // passed over. The archive on disk changes only when the whole add succeeds. Returns false
    // (ErrorMessage says why) on a failure or a cancel; the archive is then as it was.
    bool Add();
    // The same add into a Quake 2 pak in place of a zip (ZipFileName names it): the files stored
    // as they are, with the same reports, the same cancel and the same failures. A name longer
    // than a pak holds fails the add, naming them, before anything is written.
    bool AddPak();
    // Turns ZipFileName into a program of the same name with the extension ".exe" beside it. An
    // existing program of that name goes to the trash, but only once the new one is complete;
    // then the zip goes to the trash and ZipFileName names the program. On failure nothing
    // changes on disk and ErrorMessage says why.
    bool ConvertSFX();
    // Asks the running Add to stop; meant to be called from OnProgress.
    void Cancel() { m_cancel = true; }
    // Asked as often as the cancel flag; true stops Add and ConvertSFX as Cancel() does. The
    // programs answer it from their SIGTERM and SIGINT handlers' flag.
    std::function<bool()> StopRequested;

    int SuccessCnt = 0;     // files the last Add stored
    bool Cancelled = false; // the last Add or ConvertSFX was stopped by Cancel() or StopRequested
    QString ErrorMessage;   // why the last Add or ConvertSFX failed; empty after a success

    // For the data source: reports and the cancel flag.
    void report(ProgressType type, const QString& fileName, qint64 size) const;
    bool cancelRequested() const {
        // A stop request counts from then on as a Cancel() would.
        if (!m_cancel && StopRequested && StopRequested())
            m_cancel = true;
        return m_cancel;
    }
    void noteUnreadable(const QString& path) { m_unreadable = path; }

private:
    // Takes FSpecArgs for an add and resets what the last add left: the files they name, in
    // their order, and their total size.
    QList<FileToAdd> takeFilesToAdd(qint64* totalSize);

    mutable std::atomic<bool> m_cancel{false};
    QString m_unreadable; // the file the last Add could not read
};

// Moves a file to the trash, or deletes it where there is no trash. True when it is gone.
bool discardFile(const QString& path);
// A path beside `path` that does not exist yet, for writing a file that replaces it at the end:
// "PATH.part-PID-HOST-RANDOM", with our process id and a tag of this machine in it; a stop that
// ends the process at once removes it (noteOwnTemporary). The temporaries that runs now gone
// left in that folder are removed first, whatever file they were to replace.
QString temporarySibling(const QString& path);
// Removes a temporary of temporarySibling's that is not needed any more.
void removeTemporary(const QString& path);
// Creates `temporary` as a new file (never an existing one, never through a link) with the mode
// of `modelPath` when that exists, else a new file's mode: it is never more open than the file it
// is to replace. Returns its descriptor open for writing, or -1 with `error` set to the system's
// reason.
int createTemporaryFile(const QString& temporary, const QString& modelPath, QString* error);
// Renames `from` over `to`, replacing an existing file in one step; `from` first takes the mode
// of the file it replaces, and its owner where that is allowed (platform::replaceFile).
bool replaceFile(const QString& from, const QString& to, QString* error);

} // namespace tolvex
