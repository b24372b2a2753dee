// tolvex-cli pack: writes the package contents of the maps into a zip, and with --sfx converts it
// into a self-extracting program, as "Make Zip" does in the window.
#include "cli/cli_common.h"
#include "core/platform.h"
#include "core/stopsignal.h"
#include "core/textfile.h"
#include "packaging/packprogress.h"
#include "session/archivetypes.h"
#include "session/packagesession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvex {

namespace {
const QString kPackHelp = QStringLiteral(
    "Writes the package contents of the maps into a zip archive.\n"
    "  -o FILE              the archive to write (\".zip\" added when FILE has no extension)\n"
    "  --sfx                convert it to a self-extracting program with the [SFX] options\n"
    "                       of ./tolvex.ini\n"
    "  --pkz                a Quake 2 pack (\".pkz\" added unless FILE ends with it): the\n"
    "                       entries relative to the game folder, to be dropped into it\n"
    "  --pak                a Quake 2 pak (\".pak\" added unless FILE ends with it) for\n"
    "                       the original engine, which loads pak0.pak to pak9.pak: the\n"
    "                       entries relative to the game folder, stored as they are\n"
    "  --strict             write nothing when a file of the package contents would be\n"
    "                       missing from the archive, or a map could not be read\n");

// One status line on a terminal, rewritten as the add goes on.
class TerminalProgress : public PackObserver {
public:
    void packProgress(ProgressType type, const PackProgressUpdate& update) override {
        if (update.fileBeingZipped)
            m_file = *update.fileBeingZipped;
        if (update.totalBar)
            m_percent = (*update.totalBar - kProgressBarMin) / 100;
        if (type == ProgressBatchEnd) {
            std::fputs("\r\033[K", stderr);
            return;
        }
        if (m_percent == m_shownPercent && m_file == m_shownFile)
            return;
        m_shownPercent = m_percent;
        m_shownFile = m_file;
        platform::writeText(
            stderr, QStringLiteral("\r\033[K%1% %2").arg(m_percent, 3).arg(m_file.left(70)));
        std::fflush(stderr);
    }

private:
    QString m_file, m_shownFile;
    int m_percent = 0, m_shownPercent = -1;
};

// Why `output` cannot name the archive: an option taken as its value ("-o --sfx"), a folder, or
// a name that is all extension ("DIR/", ".", "/" would write DIR/.zip, ..zip, /.zip). Empty
// when it can.
QString archiveNameProblem(const QString& output) {
    if (output.startsWith(QLatin1String("--")))
        return QStringLiteral("-o needs a file name, not the option %1").arg(output);
    const QString shown = QDir::toNativeSeparators(output);
    const QString lastPart = output.section(u'/', -1);
    if (lastPart.isEmpty() || lastPart == QLatin1String(".") || lastPart == QLatin1String("..") ||
        QFileInfo(output).isDir())
        return QStringLiteral("-o names a folder, not a file: %1").arg(shown);
    // The extension the run adds to a name without one never makes an empty base name.
    if (QFileInfo(output).completeBaseName().isEmpty())
        return QStringLiteral("-o needs a file name with a base name: %1").arg(shown);
    return QString();
}

void printJson(const PackOutcome& outcome) {
    const QJsonObject root{
        {"ok", outcome.ok},
        {"cancelled", outcome.cancelled},
        {"written", outcome.ok ? QDir::toNativeSeparators(outcome.writtenPath) : QString()},
        {"leftOut", QJsonArray::fromStringList(outcome.leftOut + outcome.outsideGameFolder)},
        {"missing", QJsonArray::fromStringList(outcome.missing)},
        {"notRegular", QJsonArray::fromStringList(outcome.notRegular)},
        {"excluded", QJsonArray::fromStringList(outcome.excluded)},
        {"unreadable", QJsonArray::fromStringList(outcome.unreadableMaps)},
        {"message", QString(outcome.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
    };
    printJsonDocument(stdout, QJsonDocument(root));
}
} // namespace

int runPackCommand(const QStringList& arguments) {
    CommandLine commandLine(QStringLiteral("pack [OPTIONS] -o FILE [MAP...]"), kPackHelp);
    commandLine.addOption(
        QCommandLineOption(QStringLiteral("o"), QString(), QStringLiteral("FILE")));
    commandLine.addOption(QCommandLineOption(QStringLiteral("sfx")));
    for (const AddedArchiveType& type : kAddedArchiveTypes)
        commandLine.addOption(QCommandLineOption(QLatin1String(type.extension)));
    commandLine.addOption(QCommandLineOption(QStringLiteral("strict")));
    if (const int status = commandLine.parseOrExitStatus(arguments); status >= 0)
        return status;
    const QString output = commandLine.parser().value(QStringLiteral("o"));
    if (output.isEmpty()) {
        std::fputs("tolvex-cli pack: -o FILE is required\n", stderr);
        commandLine.printHelp(stderr);
        return kExitUsage;
    }
    const bool sfx = commandLine.parser().isSet(QStringLiteral("sfx"));
    // The archive types we add, each by its option; never converted, one at a time.
    PackRequest request;
    for (const AddedArchiveType& type : kAddedArchiveTypes)
        if (commandLine.parser().isSet(QLatin1String(type.extension)))
            request.*type.chosen = true;
    const bool pkz = request.gameRelative;
    const bool pak = request.pak;
    if (pkz && sfx)
        return reportUsageError(QStringLiteral("pack"),
                                QStringLiteral("--pkz and --sfx do not go together: a .pkz is "
                                               "dropped into the game folder as it is"));
    if (pak && (sfx || pkz))
        return reportUsageError(QStringLiteral("pack"),
                                QStringLiteral("--pak goes with neither --sfx nor --pkz: a .pak is "
                                               "dropped into the game folder as it is"));
    const QString outputProblem = archiveNameProblem(output);
    if (!outputProblem.isEmpty())
        return reportUsageError(QStringLiteral("pack"), outputProblem);
    const CommonOptions options = commandLine.commonOptions();

    // The reasons are not noted: nothing shows them.
    return runOnScannedSession(
        options, false, [&](PackageSession& session, StandardErrorSink& sink) {
            if (stopSignalled()) {
                sink.showMessage(MessageKind::Information,
                                 QStringLiteral("Packing was cancelled."));
                return kExitFailed;
            }
            if (session.customList().isEmpty()) {
                sink.showMessage(MessageKind::Error,
                                 QStringLiteral("The package is empty: there is nothing to pack."));
                return kExitFailed;
            }
            // SIGTERM and SIGINT (Ctrl-C) stop the run like the window's Cancel, so that no partial
            // file is left behind.
            TerminalProgress terminal;
            request.archivePath = QFileInfo(output).absoluteFilePath();
            request.convertToSfx = sfx;
            request.strict = commandLine.parser().isSet(QStringLiteral("strict"));
            const PackOutcome outcome = session.pack(
                request, platform::isTerminal(stderr) && !options.json ? &terminal : nullptr);

            // Every file the archive lacks gets a line of its own, before the closing message.
            for (const QString& entry : outcome.missing)
                sink.showMessage(MessageKind::Warning,
                                 QStringLiteral("Not found in the game install directory: ") +
                                     printableText(entry));
            for (const QString& entry : outcome.notRegular)
                sink.showMessage(
                    MessageKind::Warning,
                    QStringLiteral("%1 is not a regular file in the game install directory.")
                        .arg(printableText(entry)));
            sink.showMessage(
                outcome.kind,
                QString(outcome.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            if (options.json)
                printJson(outcome);
            return outcome.ok ? kExitDone : kExitFailed;
        });
}

} // namespace tolvex
