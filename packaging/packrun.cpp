#include "packaging/packrun.h"

#include "core/datafiles.h"
#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "core/platform.h"
#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace tolvex {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Below `dir` or `dir` itself, compared part by part.
bool liesWithin(const QString& path, const QString& dir) {
    return path == dir || path.startsWith(dir.endsWith(u'/') ? dir : dir + u'/');
}

// What stays on disk after a failed run, for the closing message.
QString keptText(const QString& archivePath, bool existed) {
    return existed ? QStringLiteral("%1 was left as it was.").arg(native(archivePath))
                   : QStringLiteral("No archive was written.");
}

// The entries one a line, as a message shows them.
QString entryLines(const QStringList& entries, const QString& lineEnd = QStringLiteral("\r\n")) {
    QStringList lines;
    for (const QString& entry : entries)
        lines << printableText(entry);
    return lines.join(lineEnd);
}

// A colon and the first kMissingNamed of the entries not found, one a line, and how many more
// there are; a full stop when there are none.
QString namedEntries(const QStringList& entries) {
    if (entries.isEmpty())
        return QStringLiteral(".");
    QString text = QStringLiteral(":\r\n") + entryLines(entries.mid(0, kMissingNamed));
    if (entries.size() > kMissingNamed)
        text += QStringLiteral("\r\n... and %1 more.").arg(entries.size() - kMissingNamed);
    return text;
}

// "1 file of the package contents " and `one`, or "N files of the package contents " and `many`.
QString packageFiles(qsizetype count, const char* one, const char* many) {
    return count == 1 ? QStringLiteral("1 file of the package contents ") + QLatin1String(one)
                      : QStringLiteral("%1 files of the package contents ").arg(count) +
                            QLatin1String(many);
}

// "N files of the package contents were not found in the game install directory".
QString notFoundCount(const QStringList& missing) {
    return packageFiles(missing.size(), "was not found in the game install directory",
                        "were not found in the game install directory");
}

// "N files of the package contents are not regular files in the game install directory".
QString notRegularCount(const QStringList& notRegular) {
    return packageFiles(notRegular.size(), "is not a regular file in the game install directory",
                        "are not regular files in the game install directory");
}

// What of the package contents has no file to pack, for a closing message: the files not found,
// then the entries that are no regular files, each part naming the first kMissingNamed.
// `leftOut` follows each count (" and left out"), or nothing.
QString unpackableText(const PackOutcome& outcome, bool leftOut) {
    QStringList parts;
    if (!outcome.missing.isEmpty())
        parts << notFoundCount(outcome.missing) +
                     (leftOut ? QStringLiteral(" and left out") : QString()) +
                     namedEntries(outcome.missing);
    if (!outcome.notRegular.isEmpty())
        parts << notRegularCount(outcome.notRegular) +
                     (leftOut
                          ? (outcome.notRegular.size() == 1 ? QStringLiteral(" and was left out")
                                                            : QStringLiteral(" and were left out"))
                          : QString()) +
                     namedEntries(outcome.notRegular);
    return parts.join(QStringLiteral("\r\n\r\n"));
}

// The whole lists of the files not found and of the entries that are no regular files.
QString unpackableDetails(const PackOutcome& outcome) {
    QStringList parts;
    if (!outcome.missing.isEmpty())
        parts << QStringLiteral("Not found in the game install directory (%1):\n")
                         .arg(outcome.missing.size()) +
                     entryLines(outcome.missing, QStringLiteral("\n"));
    if (!outcome.notRegular.isEmpty())
        parts << QStringLiteral("Not regular files in the game install directory (%1):\n")
                         .arg(outcome.notRegular.size()) +
                     entryLines(outcome.notRegular, QStringLiteral("\n"));
    return parts.join(QStringLiteral("\n\n"));
}

// "\r\n\r\nN files of the package contents were left out by choice.", or nothing.
QString excludedText(const QStringList& excluded) {
    if (excluded.isEmpty())
        return QString();
    return QStringLiteral("\r\n\r\n") +
           packageFiles(excluded.size(), "was left out by choice.", "were left out by choice.");
}

// Names the package entries that were not packed, and the maps that could not be read, for the
// end of the closing message.
QString leftOutText(const PackOutcome& outcome) {
    QString text;
    if (!outcome.unreadableMaps.isEmpty())
        text += QStringLiteral("\r\n\r\nThese maps could not be read to their end, so the "
                               "package may lack files they need:\r\n") +
                entryLines(outcome.unreadableMaps);
    if (!outcome.leftOut.isEmpty())
        text += QStringLiteral(
                    "\r\n\r\nLeft out because they point outside the game install directory:\r\n") +
                entryLines(outcome.leftOut);
    if (!outcome.outsideGameFolder.isEmpty())
        text += QStringLiteral("\r\n\r\nLeft out because they are not in the game folder:\r\n") +
                entryLines(outcome.outsideGameFolder);
    return text;
}

// The entries of a pack for the game folders, in list order: those below one of `folders`, the
// first folder's entry where two folders hold the same path. The rest go to `outside`.
QStringList gameFolderEntries(const QStringList& entries, const QStringList& folders,
                              QStringList& outside) {
    struct Placed {
        QString entry;
        int folder;
        QString below; // the path below the folder, case-folded
    };
    QList<Placed> placed;
    QHash<QString, int> winner; // path below the folder -> the folder that gives it
    for (const QString& entry : entries) {
        const QString name = archiveEntryName(entry, true);
        const QString first = name.section(u'/', 0, 0);
        const QString below = name.section(u'/', 1).toCaseFolded();
        int folder = 0;
        while (folder < folders.size() && first.compare(folders[folder], Qt::CaseInsensitive) != 0)
            ++folder;
        if (folder == folders.size() || below.isEmpty()) {
            outside << entry;
            continue;
        }
        placed.append({entry, folder, below});
        const auto it = winner.constFind(below);
        if (it == winner.constEnd() || folder < *it)
            winner.insert(below, folder);
    }
    QStringList kept;
    for (const Placed& p : std::as_const(placed))
        if (winner.value(p.below) == p.folder)
            kept << p.entry;
    return kept;
}

// Makes `partPath` an empty archive (just its end record) no more open than `archivePath`: the
// add's writer then creates its own temporary with the same mode, so the new archive is never
// readable by more people than the old one, not even while it is written.
// A pak is written from the start, so its temporary starts empty.
bool createEmptyArchive(const QString& partPath, const QString& archivePath, bool zip,
                        QString* error) {
    const int fd = createTemporaryFile(partPath, archivePath, error);
    if (fd < 0)
        return false;
    const char endRecord[22] = {'P', 'K', 5, 6};
    const bool written = !zip || platform::writeAll(fd, endRecord, sizeof endRecord, error);
    if (!platform::finishFile(fd, false, written ? error : nullptr) || !written) {
        removeTemporary(partPath);
        return false;
    }
    return true;
}

} // namespace

bool mayBePacked(const QString& installDir, const QString& entry, PathResolver& resolver) {
    if (archiveEntryName(entry, true).isEmpty())
        return false;
    const QString found = resolver.resolve(installDir, entry);
    if (found.isEmpty())
        return true; // missing files are passed over by the add
    const QString canonicalRoot = QFileInfo(installDir).canonicalFilePath();
    const QString canonicalFile = QFileInfo(found).canonicalFilePath();
    return !canonicalRoot.isEmpty() && !canonicalFile.isEmpty() &&
           liesWithin(canonicalFile, canonicalRoot);
}

void applySfxSettings(ZipMaster& zip, const SfxSettings& settings, const QString& programDir) {
    zip.SFXCaption = settings.caption;

    zip.SFXMessage.clear();
    if (settings.message != kSfxNone) {
        if (settings.messageType == QLatin1String("Information"))
            zip.SFXMessage = QChar(1);
        else if (settings.messageType == QLatin1String("Confirmation"))
            zip.SFXMessage = QChar(2);
        zip.SFXMessage += settings.message;
    }

    zip.SFXCommandLine = settings.commandLine == kSfxNone ? QString() : settings.commandLine;

    zip.SFXOverWriteMode = settings.overwriteMode == QLatin1String("Always") ? SfxOverwrite::Always
                           : settings.overwriteMode == QLatin1String("Never")
                               ? SfxOverwrite::Never
                               : SfxOverwrite::Confirm;

    if (settings.icon == QLatin1String("sfx"))
        zip.SFXIcon.clear();
    else if (settings.icon == QLatin1String("tolvex"))
        zip.SFXIcon = dataFileOrExpected(programDir, QStringLiteral("tolvex.ico"));
    else
        zip.SFXIcon = settings.icon;
}

QString fileIdDirectory() {
    return platform::userTemporaryFolder();
}

QString ownFileIdPath(const QString& directory) {
    PathResolver resolver;
    const QString found = resolver.resolve(directory, QStringLiteral("File_Id.diz"));
    if (found.isEmpty())
        return QString();
    // In a shared temporary directory anyone can leave a file: take only our own.
    return platform::isOwnRegularFile(found) ? found : QString();
}

QString withDefaultExtension(const QString& path, const QString& extension) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + extension;
}

PackOutcome runPackaging(ZipMaster& zip, const PackJob& job) {
    PackOutcome outcome;
    outcome.unreadableMaps = job.unreadableMaps;
    const QString archivePath = job.archivePath;
    // What stays on disk when the run fails before the archive is in place.
    const QString kept = keptText(archivePath, QFileInfo::exists(archivePath));

    if (job.installDir.isEmpty() || !QFileInfo(job.installDir).isDir()) {
        outcome.message = QStringLiteral("The game install directory \"%1\" does not exist.\r\n%2")
                              .arg(native(job.installDir), kept);
        return outcome;
    }

    outcome.excluded = job.excluded;
    if (job.entries.isEmpty() && !job.excluded.isEmpty()) {
        outcome.message =
            QStringLiteral("Nothing was packed: every file of the package contents is left out "
                           "by choice.\r\n") +
            kept;
        return outcome;
    }

    QStringList entries;
    PathResolver resolver;
    for (const QString& entry : job.entries) {
        if (!mayBePacked(job.installDir, entry, resolver)) {
            outcome.leftOut << entry;
            continue;
        }
        entries << entry;
        // The add passes over what is not a file, as it finds files: in any letter case.
        if (!resolver.isFile(job.installDir, entry))
            (resolver.resolve(job.installDir, entry).isEmpty() ? outcome.missing
                                                               : outcome.notRegular)
                << entry;
    }
    if (!job.gameFolders.isEmpty())
        entries = gameFolderEntries(entries, job.gameFolders, outcome.outsideGameFolder);
    outcome.warnings << resolver.takeUnnamableWarnings();

    QString error;
    auto fail = [&](const QString& what, const QString& whatStays) {
        outcome.ok = false;
        outcome.kind = outcome.cancelled ? MessageKind::Information : MessageKind::Error;
        outcome.message = what + QStringLiteral("\r\n") + whatStays;
        outcome.message += leftOutText(outcome);
        return outcome;
    };

    // The closing messages that name the first of these have them all as their details.
    const bool unpackable = !outcome.missing.isEmpty() || !outcome.notRegular.isEmpty();
    const QString details = unpackableDetails(outcome);
    if (job.strict && unpackable)
        outcome.details = details;
    if (job.strict && (unpackable || !outcome.leftOut.isEmpty() ||
                       !outcome.outsideGameFolder.isEmpty() || !outcome.unreadableMaps.isEmpty()))
        return fail(unpackable
                        ? QStringLiteral("Nothing was packed: ") + unpackableText(outcome, false)
                    : outcome.leftOut.isEmpty() && outcome.outsideGameFolder.isEmpty()
                        ? QStringLiteral("Nothing was packed: not every map could be read.")
                        : QStringLiteral("Nothing was packed: not every file of the package "
                                         "contents can go into the archive."),
                    kept);

    // Both adds go into a file of its own; the chosen name is replaced only at the end.
    const QString partPath = temporarySibling(archivePath);
    if (!createEmptyArchive(partPath, archivePath, !job.pak, &error))
        return fail(
            QStringLiteral("Cannot write the archive %1: %2").arg(native(archivePath), error),
            kept);
    // The user knows the archive by the name chosen, not by the temporary one.
    auto namingTheArchive = [&](QString text) {
        return text.replace(native(partPath), native(archivePath));
    };
    auto discardPart = [&] { removeTemporary(partPath); };

    zip.ZipFileName = partPath;
    zip.RootDir = job.installDir;
    zip.AddCompLevel = 9;
    zip.AddOptions |= AddDirNames;
    if (job.gameFolders.isEmpty())
        zip.AddOptions &= ~AddBelowFirstDir;
    else
        zip.AddOptions |= AddBelowFirstDir;
    zip.FSpecArgs = entries;
    if (!(job.pak ? zip.AddPak() : zip.Add())) {
        discardPart();
        outcome.cancelled = zip.Cancelled;
        return fail(zip.Cancelled ? QStringLiteral("Packing was cancelled.")
                                  : namingTheArchive(zip.ErrorMessage),
                    kept);
    }
    if (zip.SuccessCnt == 0) {
        discardPart();
        outcome.details = details;
        return fail(
            QStringLiteral("None of the package files were found in the game install directory %1")
                    .arg(native(job.installDir)) +
                (outcome.notRegular.isEmpty()
                     ? namedEntries(outcome.missing)
                     : QStringLiteral(".\r\n\r\n") + unpackableText(outcome, false)),
            kept);
    }

    QString fileId;
    // File_Id.diz goes to a zip's root, which a pak for a game folder has not.
    if (job.withFileId && !job.pak) {
        QString dir = fileIdDirectory();
        if (dir.isEmpty())
            dir = job.programDir; // the system names none
        fileId = ownFileIdPath(dir);
        if (!fileId.isEmpty()) {
            zip.AddOptions &= ~AddDirNames;
            zip.RootDir = dir;
            zip.FSpecArgs = QStringList{QStringLiteral("/File_Id.diz")};
            if (!zip.Add()) {
                discardPart();
                outcome.cancelled = zip.Cancelled;
                return fail(zip.Cancelled ? QStringLiteral("Packing was cancelled.")
                                          : QStringLiteral("File_Id.diz could not be added: ") +
                                                namingTheArchive(zip.ErrorMessage),
                            kept);
            }
        }
    }

    if (!replaceFile(partPath, archivePath, &error)) {
        discardPart();
        return fail(QStringLiteral("The archive could not be put in place: ") + error, kept);
    }
    zip.ZipFileName = archivePath;
    outcome.writtenPath = archivePath;
    if (!fileId.isEmpty())
        QFile::remove(fileId); // used up; whether it goes is not checked

    if (job.convertToSfx) {
        applySfxSettings(zip, SfxSettings::read(job.programDir, SfxSettings::IconDefault::Sfx),
                         job.programDir);
        zip.SFXPath = dataFileOrExpected(job.programDir, QLatin1String(kSfxStubName));
        if (!zip.ConvertSFX()) {
            outcome.cancelled = zip.Cancelled;
            return fail(
                zip.Cancelled
                    ? QStringLiteral("The conversion to a self-extracting program was "
                                     "cancelled.")
                    : QStringLiteral("The conversion to a self-extracting program failed: ") +
                          zip.ErrorMessage,
                QStringLiteral("The zip archive %1 was kept.").arg(native(archivePath)));
        }
        outcome.writtenPath = zip.ZipFileName;
    } else if (!job.pak) {
        // A plain zip keeps such names (other systems unpack them), but the user should know.
        QString listError;
        const QStringList refused = namesTheSelfExtractorRefuses(archivePath, &listError);
        if (!refused.isEmpty())
            outcome.warnings << QStringLiteral("Windows does not allow these names; the zip "
                                               "keeps them, but they cannot be unpacked there:"
                                               "\r\n") +
                                    listedNames(refused);
    }

    if (job.pak && !QRegularExpression(QStringLiteral("\\Apak[0-9]\\.pak\\z"),
                                       QRegularExpression::CaseInsensitiveOption)
                        .match(QFileInfo(archivePath).fileName())
                        .hasMatch())
        outcome.warnings << QStringLiteral("The original engine loads only the paks named "
                                           "pak0.pak to pak9.pak; give %1 one of those names "
                                           "in the game folder.")
                                .arg(QFileInfo(archivePath).fileName());

    outcome.ok = true;
    outcome.kind = MessageKind::Information;
    outcome.message = QLatin1String(job.pak            ? kPakWrittenText
                                    : job.convertToSfx ? kZippedAndConvertedText
                                                       : kZippedText);
    if (unpackable) {
        outcome.message += QStringLiteral("\r\n\r\n") + unpackableText(outcome, true);
        outcome.details = details;
    }
    outcome.message += excludedText(outcome.excluded);
    outcome.message += leftOutText(outcome);
    return outcome;
}

} // namespace tolvex
