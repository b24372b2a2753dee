// tolvex-cli: the program's core without a window, for build scripts, batch packaging and tests.
#include "cli/cli_common.h"
#include "core/platform.h"
#include "core/stopsignal.h"

#include <QCoreApplication>
#include <cstring>

using namespace tolvex;

namespace {
struct Command {
    const char* name;
    const char* summary; // what it does, in one line of the help
    int (*run)(const QStringList& arguments);
};
// One line per command; each is defined in its own file (cli/<name>_command.cpp).
const Command kCommands[] = {
    {"scan", "print the package contents of the maps, one entry a line", runScanCommand},
    {"pack", "write the package into a zip (a self-extracting program, a Quake 2 pack)",
     runPackCommand},
    {"stock-lists", "write the stock lists from the game's own pak files", runStockListsCommand},
    {"demo", "write a small demo install to try Tolvex on", runDemoCommand},
};

void printUsage(FILE* stream) {
    std::fputs("Usage: tolvex-cli COMMAND [OPTIONS] [MAP...]\n"
               "Commands:\n",
               stream);
    for (const Command& command : kCommands)
        std::fprintf(stream, "  %-13s%s\n", command.name, command.summary);
    std::fputs("Run 'tolvex-cli COMMAND --help' for the options of a command.\n", stream);
}
} // namespace

int main(int argc, char** argv) {
    // Before anything is read or written: SIGTERM and SIGINT end a run as Cancel does.
    installStopSignals();
    platform::writeStandardStreamsAsGiven();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvex-cli"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printUsage(stdout);
        return kExitDone;
    }
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return command.run(arguments.mid(1));
    QStringList names;
    for (const Command& command : kCommands)
        names << QLatin1String(command.name);
    const QString nearest = nearestWord(name, names);
    std::fprintf(
        stderr, "tolvex-cli: unknown command '%s'%s\n", qPrintable(name),
        nearest.isEmpty() ? "" : qPrintable(QStringLiteral(" (did you mean %1?)").arg(nearest)));
    printUsage(stderr);
    return kExitUsage;
}
