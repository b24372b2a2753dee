// tolvex-cli scan: prints the package contents, one entry a line, in the custom list's order.
#include "cli/cli_common.h"
#include "core/pathresolver.h"
#include "core/stopsignal.h"
#include "core/textfile.h"
#include "session/packagesession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvex {

namespace {
// Shown by --help beside the synopsis given to CommandLine. The options are added without
// descriptions, so a new one in runScanCommand needs its line here.
const QString kScanHelp = QStringLiteral(
    "Prints the package contents of the maps, one entry a line.\n"
    "  --exists             append a tab, Yes or No, a tab and the file-system path\n"
    "  --why                append a tab and the reasons of the entry, joined by \"; \"; the\n"
    "                       entries --exclude leaves out are listed too, saying so\n");

struct EntryState {
    bool exists = false;
    QString path; // the file found, whatever its letter case; else where it would be
};

// An empty result from the resolver means the file was not found; the path is then built from the
// entry, so a "No" still shows where the file was expected. Callers pass one resolver for the
// whole list, because the warnings about unnamable names are taken from it afterwards.
EntryState entryState(const QString& installDir, const QString& entry, PathResolver& resolver) {
    EntryState state;
    const QString found = resolver.resolveFile(installDir, entry);
    state.exists = !found.isEmpty();
    state.path = state.exists ? QDir::toNativeSeparators(found) : gameFilePath(installDir, entry);
    return state;
}

struct Columns {
    bool exists = false; // --exists
    bool why = false;    // --why
};

// A "No" that is only there because a name cannot be named is said so.
void warnOfUnnamable(PathResolver& resolver, MessageSink& sink) {
    for (const QString& warning : resolver.takeUnnamableWarnings())
        sink.showMessage(MessageKind::Warning, warning);
}

// Unlike printPlain, lists the left-out entries whether or not --why is given, and marks them.
void printJson(const PackageSession& session, Columns columns, StandardErrorSink& sink) {
    PathResolver resolver;
    QJsonArray entries;
    for (const QString& item : session.customList()) {
        // The name goes in unescaped: the JSON writer escapes control characters itself.
        QJsonObject entry{{"entry", item}};
        if (session.customList().isLeftOut(item))
            entry.insert("excluded", true);
        // Keys of a column that was not asked for are absent rather than false or empty, just as
        // "excluded" appears only when true.
        if (columns.exists) {
            const EntryState state =
                entryState(session.directories().gameInstallDir, item, resolver);
            entry.insert("exists", state.exists);
            entry.insert("path", state.path);
        }
        if (columns.why)
            entry.insert("reasons",
                         QJsonArray::fromStringList(session.customList().reasonsOf(item)));
        entries.append(entry);
    }
    // Must come before the loop below: the sink records these warnings as it prints them, and
    // "messages" is built from that record.
    warnOfUnnamable(resolver, sink);
    QJsonArray messageArray;
    for (const RecordingSink::Entry& m : sink.recorded.entries) {
        const MessageLine line = messageLine(m.kind, m.text);
        messageArray.append(QJsonObject{{"kind", line.kind}, {"text", line.text}});
    }
    const QJsonObject root{
        {"customList", entries},
        {"mapList", QJsonArray::fromStringList(session.mapList())},
        {"removedMaps", QJsonArray::fromStringList(session.removedMaps())},
        {"messages", messageArray},
    };
    printJsonDocument(stdout, QJsonDocument(root));
}

// One entry a line: an entry's control characters (a map may name anything) are escaped, so
// that none acts on the terminal or splits the line.
void printPlain(const PackageSession& session, Columns columns, MessageSink& sink) {
    PathResolver resolver;
    for (const QString& item : session.customList()) {
        // What is left out is not in the package; only its reasons tell of it.
        if (!columns.why && session.customList().isLeftOut(item))
            continue;
        // Escaped before the columns are joined on, so a tab inside a name cannot pass for a
        // separator.
        QString line = printableText(item);
        if (columns.exists) {
            const EntryState state =
                entryState(session.directories().gameInstallDir, item, resolver);
            line += u'\t' + (state.exists ? QStringLiteral("Yes") : QStringLiteral("No")) + u'\t' +
                    printableText(state.path);
        }
        // With --why alone the reasons are the second column; after --exists they are the fourth,
        // as in entry, Yes, path, reasons.
        if (columns.why)
            line += u'\t' + session.customList().reasonsOf(item).join(QStringLiteral("; "));
        printLine(stdout, line);
    }
    // The warnings go to standard error, so standard output holds nothing but entry lines.
    warnOfUnnamable(resolver, sink);
}
} // namespace

int runScanCommand(const QStringList& arguments) {
    CommandLine commandLine(QStringLiteral("scan [OPTIONS] [MAP...]"), kScanHelp);
    commandLine.addOption(QCommandLineOption(QStringLiteral("exists")));
    commandLine.addOption(QCommandLineOption(QStringLiteral("why")));
    // The test is >= 0 and not nonzero: help gives 0 and must end the command too, while -1 lets
    // it run.
    if (const int status = commandLine.parseOrExitStatus(arguments); status >= 0)
        return status;
    const CommonOptions options = commandLine.commonOptions();
    Columns columns;
    columns.exists = commandLine.parser().isSet(QStringLiteral("exists"));
    columns.why = commandLine.parser().isSet(QStringLiteral("why"));

    // Reasons are noted during the scan, so --why has to be known here and not just when printing.
    return runOnScannedSession(options, columns.why,
                               [&](PackageSession& session, StandardErrorSink& sink) {
                                   // The failure status lets a script tell a stopped run from an
                                   // empty package, which also prints no entries.
                                   if (stopSignalled())
                                       return kExitFailed; // stopped: nothing printed
                                   if (options.json)
                                       printJson(session, columns, sink);
                                   else
                                       printPlain(session, columns, sink);
                                   // Entries reported as "No" do not change the status: the
                                   // listing itself was done.
                                   return kExitDone;
                               });
}

} // namespace tolvex
