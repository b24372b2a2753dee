#include "cli/cli_common.h"

#include "analysis/scanprogress.h"
#include "analysis/stockfrompaks.h"
#include "core/platform.h"
#include "lists/listfile.h"
#include "session/packagesession.h"
#include "session/scansettings.h"

#include <QDir>

namespace tolvex {

namespace {
const QString kCommonHelp = QStringLiteral(
    "  --install DIR        game install directory (default: GameInstallDir of ./tolvex.ini)\n"
    "  --maps DIR           map directory (default: DefaultMapDir of ./tolvex.ini)\n"
    "  --stock DIR          read the three stock lists from DIR only\n"
    "                       (default: the current directory, then the installed data)\n"
    "  --map-list FILE      maps from a map list file\n"
    "  --include RULE       an include rule (repeatable, applied in order)\n"
    "  --include-list FILE  rules from an include list file (applied before --include)\n"
    "  --no-sky --no-sounds --no-textures   leave out custom skies, sounds, textures\n"
    "  --no-bsp --with-map --with-txt       leave out the .bsp; add the .map, the .txt\n"
    "  --extended           the extended search: every file the maps load that the game's\n"
    "                       paks do not hold (models, skins, animations, companions, ...)\n"
    "  --game MOD           with --extended: pack for this game folder, searched before\n"
    "                       baseq2 (default: [Scan] Game= of ./tolvex.ini, else baseq2)\n"
    "  --json               machine-readable output\n"
    "  -h, --help           show this help\n");

struct Flag {
    const char* name;
    bool ScanOptions::*option;
    bool value; // what the option becomes when the flag is given
};
const Flag kFlags[] = {
    {"no-sky", &ScanOptions::sky, false},           {"no-sounds", &ScanOptions::sounds, false},
    {"no-textures", &ScanOptions::textures, false}, {"no-bsp", &ScanOptions::bsp, false},
    {"with-map", &ScanOptions::map, true},          {"with-txt", &ScanOptions::fileId, true},
};

} // namespace

CommandLine::CommandLine(const QString& usage, const QString& commandHelp)
    : m_usage(usage), m_commandHelp(commandHelp) {
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    m_parser.addOptions({
        {{"h", "help"}, QString()},
        {"install", QString(), "DIR"},
        {"maps", QString(), "DIR"},
        {"stock", QString(), "DIR"},
        {"map-list", QString(), "FILE"},
        {"include", QString(), "RULE"},
        {"include-list", QString(), "FILE"},
        {"json", QString()},
        {"extended", QString()},
        {"game", QString(), "MOD"},
    });
    for (const Flag& flag : kFlags)
        m_parser.addOption(QCommandLineOption(QLatin1String(flag.name)));
    m_parser.addPositionalArgument(QStringLiteral("MAP"), QString(), QStringLiteral("[MAP...]"));
}

int CommandLine::parseOrExitStatus(const QStringList& arguments) {
    switch (parse(arguments)) {
    case Outcome::HelpShown:
        return kExitDone;
    case Outcome::BadUsage:
        return kExitUsage;
    case Outcome::Run:
        break;
    }
    return -1;
}

CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
    // The parser takes the first argument for the program's name.
    if (!m_parser.parse(QStringList{QStringLiteral("tolvex-cli")} + arguments)) {
        reportUsageError(m_usage.section(u' ', 0, 0), m_parser.errorText());
        return Outcome::BadUsage;
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        printHelp(stdout);
        return Outcome::HelpShown;
    }
    if (m_parser.isSet(QStringLiteral("game"))) {
        const QString command = m_usage.section(u' ', 0, 0);
        const QString error = gameOptionError(m_parser.value(QStringLiteral("game")));
        if (!error.isEmpty()) {
            reportUsageError(command, error);
            return Outcome::BadUsage;
        }
        if (!m_parser.isSet(QStringLiteral("extended"))) {
            reportUsageError(command, QStringLiteral("--game works with --extended"));
            return Outcome::BadUsage;
        }
    }
    // A typed rule is refused as the include dialog refuses it.
    for (const QString& rule : m_parser.values(QStringLiteral("include"))) {
        if (rule.isEmpty()) {
            printLine(stderr, QStringLiteral("tolvex-cli: an include rule cannot be empty."));
            return Outcome::BadUsage;
        }
        if (rule.endsWith(u'/') || rule.endsWith(u'\\')) {
            StandardErrorSink().showMessage(MessageKind::Information,
                                            QStringLiteral("Incomplete rule."));
            return Outcome::BadUsage;
        }
    }
    return Outcome::Run;
}

void CommandLine::printHelp(FILE* stream) const {
    std::fputs(qPrintable(QStringLiteral("Usage: tolvex-cli %1\n").arg(m_usage)), stream);
    std::fputs(qPrintable(m_commandHelp), stream);
    std::fputs(qPrintable(kCommonHelp), stream);
}

CommonOptions CommandLine::commonOptions() const {
    CommonOptions o;
    const WorkingDirectories settings = settingsDirectories();
    const auto valueOr = [this](const char* option, const QString& setting) {
        const QString name = QLatin1String(option);
        return m_parser.isSet(name) ? m_parser.value(name) : setting;
    };
    o.installDir = valueOr("install", settings.gameInstallDir);
    o.mapDir = valueOr("maps", settings.defaultMapDir);
    o.stockDirGiven = m_parser.isSet(QStringLiteral("stock"));
    o.stockDir = m_parser.value(QStringLiteral("stock"));
    o.mapListFile = m_parser.value(QStringLiteral("map-list"));
    o.includeListFile = m_parser.value(QStringLiteral("include-list"));
    o.includeRules = m_parser.values(QStringLiteral("include"));
    o.maps = m_parser.positionalArguments();
    for (const Flag& flag : kFlags)
        if (m_parser.isSet(QLatin1String(flag.name)))
            o.scan.*(flag.option) = flag.value;
    o.scan.extended = m_parser.isSet(QStringLiteral("extended"));
    o.gameGiven = m_parser.isSet(QStringLiteral("game"));
    if (o.gameGiven)
        o.scan.game = m_parser.value(QStringLiteral("game"));
    o.json = m_parser.isSet(QStringLiteral("json"));
    return o;
}

void StandardErrorSink::showMessage(MessageKind kind, const QString& text) {
    recorded.showMessage(kind, text);
    const MessageLine line = messageLine(kind, text);
    printLine(stderr, line.kind + QStringLiteral(": ") + line.text);
    std::fflush(stderr);
}

WorkingDirectories settingsDirectories() {
    WorkingDirectories directories;
    directories.programDir = QDir::currentPath();
    directories.readFromSettings();
    return directories;
}

namespace {
// Sets the session up from the options, as runOnScannedSession says; false when a list file
// cannot be opened.
bool prepareSession(const CommonOptions& options, PackageSession& session) {
    MessageSink& sink = session.sink();
    session.directories().programDir = QDir::currentPath();
    session.directories().gameInstallDir = options.installDir;
    session.directories().defaultMapDir = options.mapDir;
    session.options() = options.scan;
    if (options.scan.extended && !options.gameGiven)
        session.options().game =
            readGameSetting(session.directories().settingsPath(), session.sink());
    if (options.stockDirGiven)
        session.loadStockListsFrom(options.stockDir);
    else
        session.loadStockLists();

    // A loaded map list takes its sorted place with its repeats; MAP arguments join it as the
    // map picker adds files: at their sorted place, and only when not there in any letter case.
    if (!options.mapListFile.isEmpty()) {
        warnOnOtherExtension(options.mapListFile, kMapListFile, sink);
        if (!session.loadMapList(options.mapListFile))
            return false;
    }
    for (const QString& map : options.maps)
        session.addMapName(map);

    if (!options.includeListFile.isEmpty()) {
        warnOnOtherExtension(options.includeListFile, kIncludeListFile, sink);
        if (!session.loadIncludeList(options.includeListFile))
            return false;
    }
    for (const QString& rule : options.includeRules)
        session.addRule(rule);
    return true;
}
} // namespace

int runOnScannedSession(const CommonOptions& options, bool notingReasons,
                        const std::function<int(PackageSession&, StandardErrorSink&)>& command) {
    StandardErrorSink sink;
    int status = kExitFailed;
    runGuarded(sink, [&] {
        PackageSession session(sink);
        if (!prepareSession(options, session))
            return;
        NoProgress progress;
        session.setNotingReasons(notingReasons);
        session.rescan(progress);
        status = command(session, sink);
    });
    std::fflush(stdout);
    return status;
}

QString gameOptionError(const QString& game) {
    if (isGameFolderName(game))
        return QString();
    return QStringLiteral("--game takes the name of one folder of the install, not '%1'").arg(game);
}

void printLine(FILE* stream, const QString& text) {
    platform::writeText(stream, text + u'\n');
}

void printJsonDocument(FILE* stream, const QJsonDocument& document) {
    platform::writeText(stream, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

int reportUsageError(const QString& command, const QString& text) {
    printLine(stderr, QStringLiteral("tolvex-cli: ") + text);
    printLine(stderr, QStringLiteral("Try 'tolvex-cli %1 --help'.").arg(command));
    return kExitUsage;
}

} // namespace tolvex
