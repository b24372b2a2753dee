// tolvex-cli stock-lists: writes skys.txt, sounds.txt and textures.txt from the paks of the user's
// own game, for a game version or mod whose stock content differs from the lists we ship.
#include "analysis/stockfrompaks.h"
#include "cli/cli_common.h"
#include "session/directories.h"
#include "session/scansettings.h"

#include <QCommandLineParser>
#include <QDir>

namespace tolvex {

namespace {
// Says the same as the option table in runStockListsCommand, so a changed option or default has to
// be edited in both places.
const char* const kStockListsHelp =
    "Usage: tolvex-cli stock-lists [--install DIR] [--game NAME] [-o OUTDIR]\n"
    "Writes skys.txt, sounds.txt and textures.txt from the names inside pak0.pak ... pak9.pak of\n"
    "the game folder; loose files of the install do not count.\n"
    "  --install DIR        game install directory (default: GameInstallDir of ./tolvex.ini)\n"
    "  --game NAME          a mod folder whose paks are added to those of baseq2 (default:\n"
    "                       [Scan] Game= of ./tolvex.ini, else baseq2)\n"
    "  -o, --output OUTDIR  where the three lists are written (default: the current directory)\n"
    "  -h, --help           show this help\n";

int usageError(const QString& text) {
    return reportUsageError(QStringLiteral("stock-lists"), text);
}
} // namespace

// Settles every argument and setting before a pak is read, so a usage error leaves the output
// folder untouched.
int runStockListsCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    // In this mode "-oDIR" means -o with the value DIR, while long options need two dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions({
        {{"h", "help"}, QString()},
        {"install", QString(), "DIR"},
        {"game", QString(), "NAME"},
        {{"o", "output"}, QString(), "OUTDIR", QStringLiteral(".")},
    });
    // The parser takes the first string for the program's name and skips it; without the one put
    // in front, the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("tolvex-cli")} + arguments))
        return usageError(parser.errorText());
    // Asked before the other checks, so that help needs no install directory; an unknown option
    // beside it still ends in the usage error above.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(kStockListsHelp, stdout);
        return kExitDone;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const WorkingDirectories settings = settingsDirectories();
    // An --install given with an empty value does not fall back to the settings: it ends in the
    // usage error below.
    const QString installDir = parser.isSet(QStringLiteral("install"))
                                   ? parser.value(QStringLiteral("install"))
                                   : settings.gameInstallDir;
    if (installDir.isEmpty())
        return usageError(QStringLiteral("no game install directory: give --install DIR"));
    StandardErrorSink sink;
    const QString game = parser.isSet(QStringLiteral("game"))
                             ? parser.value(QStringLiteral("game"))
                             : readGameSetting(settings.settingsPath(), sink);
    // The name is checked wherever it came from, so a bad Game= in the settings file is refused
    // just as a bad --game is.
    const QString gameError = gameOptionError(game);
    if (!gameError.isEmpty())
        return usageError(gameError);
    const QString outDir = parser.value(QStringLiteral("output"));

    // The || stops at the first failure: with no names collected, no list file is written.
    const std::optional<StockNames> names = collectStockFromPaks(installDir, game, sink);
    if (!names || !writeStockListFiles(*names, outDir, sink))
        return kExitFailed;
    // The path is put in last because each arg() fills the lowest marker left in the whole text; a
    // folder named "%2" put in earlier would be taken for a marker.
    printLine(stdout, QStringLiteral("%1 skies, %2 sounds and %3 textures written to %4")
                          .arg(names->skies.size())
                          .arg(names->sounds.size())
                          .arg(names->textures.size())
                          .arg(QDir::toNativeSeparators(QDir(outDir).absolutePath())));
    return kExitDone;
}

} // namespace tolvex
