#pragma once
// Turning a finished zip archive into a Windows self-extracting program built on our stub.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace tolvex {

enum class SfxOverwrite { Confirm, Always, Never };

struct SfxOptions {
    QString caption;
    // Empty: no message. A first character of code 1 asks for OK/Cancel, of code 2 for Yes/No.
    QString message;
    QString commandLine; // empty: no command; "program|argument", "><" = destination folder
    SfxOverwrite overwrite = SfxOverwrite::Confirm;
    QString iconPath; // empty: the stub keeps its own icon
};

// The largest icon file read: far more than one 32x32 image of 16 colours needs.
constexpr qint64 kMaxSfxIconFileSize = 1 << 20;

// Empty when the file is an icon holding exactly one 32x32 image of 16 colours; otherwise a
// message saying what is wrong with it.
QString checkSfxIcon(const QString& iconPath);

// The icon's one image as it goes into the program: header, 16-entry palette, colour bitmap and
// mask, 744 bytes. False (with `error` saying what is wrong) under the same rule as above.
bool readSfxIconImage(const QString& iconPath, QByteArray* image, QString* error);

// Writes `exePath`: the stub, the icon's image put in place of the stub's own, the options, and
// the zip with its offsets moved so that the program is itself a valid zip. Writes a temporary
// file beside `exePath` and renames it; on failure returns false, sets `error`, and leaves no
// partial file. The zip itself is not touched.
bool writeSfxProgram(const QString& stubPath, const QString& zipPath, const QString& exePath,
                     const SfxOptions& options, QString* error);

// The same into `partPath`, a new file (created here, no more open than an existing `exePath`,
// else than the zip) that the caller puts in place; the messages name `exePath`, the program as
// the user knows it, and give the system's reason for a failed write. `stop` is asked between
// blocks: true ends the writing. On failure `partPath` is gone.
bool writeSfxProgramAs(const QString& stubPath, const QString& zipPath, const QString& partPath,
                       const QString& exePath, const SfxOptions& options, QString* error,
                       const std::function<bool()>& stop = {});

// The entry names of the archive that the self-extractor refuses to write (the stub's own
// rule), each as a message shows it with the reason: "\"baseq2/CON.txt\" (the name is a
// Windows device name)". `error` says when the archive cannot be read.
QStringList namesTheSelfExtractorRefuses(const QString& zipPath, QString* error);
// The message refusing a conversion for those names.
QString refusedNamesText(const QStringList& refused);
// Those names listed as a message lists them: the first twenty, then how many more.
QString listedNames(const QStringList& names);

} // namespace tolvex
