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
    int (*run)(const QStringList& arguments);
};
// One line per command; each is defined in its own file (cli/<name>_command.cpp).
const Command kCommands[] = {
    {"scan", runScanCommand},
    {"pack", runPackCommand},
    {"stock-lists", runStockListsCommand},
    {"demo", runDemoCommand},
};

void printUsage(FILE* stream) {
    std::fputs("Usage: tolvex-cli COMMAND [OPTIONS] [MAP...]\n"
               "Commands:\n",
               stream);
    for (const Command& command : kCommands)
        std::fprintf(stream, "  %s\n", command.name);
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
    std::fprintf(stderr, "tolvex-cli: unknown command '%s'\n", qPrintable(name));
    printUsage(stderr);
    return kExitUsage;
}
