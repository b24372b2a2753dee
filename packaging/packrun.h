#pragma once
// The whole packing run without windows: what "Make Zip" does once the user has named the
// archive, shared by the window program and the command line.

#include "core/messages.h"
#include "packaging/sfxsettings.h"
#include "packaging/zipmaster.h"

#include <QString>
#include <QStringList>

namespace tolvex {

class PathResolver;

struct PackJob {
    QString archivePath;       // the chosen zip
    QString installDir;        // GameInstallDir
    QStringList entries;       // CustomList, in its order, but what is left out by choice
    QStringList excluded;      // the entries of CustomList left out by choice, not packed
    bool withFileId = false;   // the ".txt" option: add File_Id.diz from the temporary directory
    bool convertToSfx = false; // "Auto Convert to Sfx"
    QString programDir;        // settings file, icons, the self-extractor stub
    // A pack to drop into a game folder (".pkz"): entries relative to these folders, the first
    // one's winning where two hold the same path; entries below none are left out. Empty: entries
    // relative to the install.
    QStringList gameFolders;
    // A Quake 2 pak in place of a zip: the entries relative to gameFolders, stored as they are.
    bool pak = false;
    // Write nothing when a file of the package contents would be missing from the archive (not
    // found, not a regular file, or left out as pointing outside the install), or a map could not
    // be read.
    bool strict = false;
    // The maps the scan could not read to their end: their package may lack files they need.
    QStringList unreadableMaps;
};

struct PackOutcome {
    bool ok = false;
    bool cancelled = false;
    QString writtenPath;  // the zip, or the program after a conversion
    QStringList leftOut;  // package entries left out because they point outside the install
    QStringList excluded; // package entries the user left out by choice (the job's)
    QStringList outsideGameFolder; // left out of a pack for the game folder: not below it
    QStringList missing; // package entries whose files were not found, passed over by the add
    // Package entries that name a folder, a FIFO or a device: no file to pack, passed over too.
    QStringList notRegular;
    QStringList unreadableMaps; // as the job gave them
    QStringList warnings;       // to be shown before the closing message, in order
    MessageKind kind = MessageKind::Error;
    QString message; // the closing message: the success text, or what failed and what was kept
    // Every file the message counts as not found or not regular, one a line, where the message
    // names only the first kMissingNamed: for a window to show on request, to be copied.
    QString details;
};

// The closing texts of a good run.
inline const char* kZippedText = "Files have been succssfully zipped.";
inline const char* kZippedAndConvertedText =
    "Files have been successfully zipped and\r\nconverted to self-extractable.";
inline const char* kPakWrittenText = "Files have been successfully packed into the pak.";

// How many of the missing files the closing message names.
constexpr int kMissingNamed = 20;

// The file name of the self-extractor stub among the data files.
inline const char* kSfxStubName = "ZipSFX.bin";

// Runs the adds (the package entries, then File_Id.diz), then the conversion. The archive is
// built under a temporary name beside the chosen one and renamed over it only when complete, so
// a failed or cancelled run leaves an existing archive as it was and no partial file. The
// closing message of a good run starts with the success text, then says how many files of the
// package contents were not found, and how many are not regular files, naming the first
// kMissingNamed of each. Uses the component's
// OnProgress as set by the caller.
PackOutcome runPackaging(ZipMaster& zip, const PackJob& job);

// Whether a package entry may be packed: not when it holds a "..", a root, a drive or a colon,
// or names a file that lies outside the install directory once links are followed. `resolver`
// may be shared by the calls of one run.
bool mayBePacked(const QString& installDir, const QString& entry, PathResolver& resolver);

// Sets all six self-extractor members of the component afresh from the settings; "tolvex" is
// the icon file among the data files of `programDir`.
void applySfxSettings(ZipMaster& zip, const SfxSettings& settings, const QString& programDir);

// The directory File_Id.diz is taken from: TMPDIR when set, else the per-user runtime directory,
// else the system's temporary directory; on Windows the one the system names for temporary
// files. Trailing separators removed; empty when there is none (then the program directory).
QString fileIdDirectory();
// The File_Id.diz of that directory when it is a regular file (not a link) owned by the user
// running us; empty otherwise.
QString ownFileIdPath(const QString& directory);

// `path` with ".ext" added when its file name has no extension.
QString withDefaultExtension(const QString& path, const QString& extension);

} // namespace tolvex
