// tolvex-cli scan: prints the package contents, one entry a line, in the custom list's order.
#include "cli/cli_common.h"
#include "core/pathresolver.h"
#include "core/stopsignal.h"
#include "session/packagesession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvex {

namespace {
const QString kScanHelp = QStringLiteral(
    "Prints the package contents of the maps, one entry a line.\n"
    "  --exists             append a tab, Yes or No, a tab and the file-system path\n");

struct EntryState {
    bool exists = false;
    QString path; // the file found, whatever its letter case; else where it would be
};

EntryState entryState(const QString& installDir, const QString& entry, PathResolver& resolver) {
    EntryState state;
    const QString found = resolver.resolve(installDir, entry);
    state.exists = !found.isEmpty() && QFileInfo(found).isFile();
    state.path = state.exists ? QDir::toNativeSeparators(found) : gameFilePath(installDir, entry);
    return state;
}

// A "No" that is only there because a name cannot be named is said so.
void warnOfUnnamable(PathResolver& resolver, MessageSink& sink) {
    for (const QString& warning : resolver.takeUnnamableWarnings())
        sink.showMessage(MessageKind::Warning, warning);
}

void printJson(const PackageSession& session, bool withExists, StandardErrorSink& sink) {
    PathResolver resolver;
    QJsonArray entries;
    for (const auto& item : session.customList()) {
        QJsonObject entry{{"entry", item.second}};
        if (withExists) {
            const EntryState state =
                entryState(session.directories().gameInstallDir, item.second, resolver);
            entry.insert("exists", state.exists);
            entry.insert("path", state.path);
        }
        entries.append(entry);
    }
    warnOfUnnamable(resolver, sink);
    QJsonArray messageArray;
    for (const RecordingSink::Entry& m : sink.recorded.entries)
        messageArray.append(QJsonObject{
            {"kind", m.kind == MessageKind::Unexpected ? QStringLiteral("Error")
                                                       : messageKindTitle(m.kind)},
            {"text", m.kind == MessageKind::Unexpected ? unexpectedErrorText(m.text) : m.text}});
    const QJsonObject root{
        {"customList", entries},
        {"mapList", QJsonArray::fromStringList(session.mapList())},
        {"removedMaps", QJsonArray::fromStringList(session.removedMaps())},
        {"messages", messageArray},
    };
    std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
}

void printPlain(const PackageSession& session, bool withExists, MessageSink& sink) {
    PathResolver resolver;
    for (const auto& item : session.customList()) {
        if (!withExists) {
            printLine(stdout, item.second);
            continue;
        }
        const EntryState state =
            entryState(session.directories().gameInstallDir, item.second, resolver);
        printLine(stdout, item.second + u'\t' +
                              (state.exists ? QStringLiteral("Yes") : QStringLiteral("No")) +
                              u'\t' + state.path);
    }
    warnOfUnnamable(resolver, sink);
}
} // namespace

int runScanCommand(const QStringList& arguments) {
    CommandLine commandLine(QStringLiteral("scan [OPTIONS] [MAP...]"), kScanHelp);
    commandLine.parser().addOption(QCommandLineOption(QStringLiteral("exists")));
    switch (commandLine.parse(arguments)) {
    case CommandLine::Outcome::HelpShown:
        return kExitDone;
    case CommandLine::Outcome::BadUsage:
        return kExitUsage;
    case CommandLine::Outcome::Run:
        break;
    }
    const CommonOptions options = commandLine.commonOptions();
    const bool withExists = commandLine.parser().isSet(QStringLiteral("exists"));

    StandardErrorSink sink;
    int status = kExitFailed;
    runGuarded(sink, [&] {
        PackageSession session(sink);
        if (!prepareSession(options, session))
            return;
        NoProgress progress;
        session.rescan(progress);
        if (stopSignalled())
            return; // stopped: nothing printed, exit 1
        if (options.json)
            printJson(session, withExists, sink);
        else
            printPlain(session, withExists, sink);
        status = kExitDone;
    });
    std::fflush(stdout);
    return status;
}

} // namespace tolvex
