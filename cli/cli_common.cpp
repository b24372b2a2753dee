/*
 * Carries a command from its arguments to a scanned session. CommandLine declares the shared
 * options, parses the arguments and reports bad usage; after a successful parse, commonOptions()
 * merges the options with the settings file into one CommonOptions. runOnScannedSession() takes
 * that, checks the folders, fills a session with settings, stock lists, maps, rules and exclusions
 * in this order, scans it and hands it to the command. The session's messages go to standard
 * error, which leaves standard output to the command's results.
 */
#include "cli/cli_common.h"

#include "analysis/scanprogress.h"
#include "analysis/stockfrompaks.h"
#include "core/gameinstall.h"
#include "core/platform.h"
#include "lists/listfile.h"
#include "session/packagesession.h"
#include "session/scansettings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tolvex {

namespace {
// Written by hand, because the constructor declares the options without descriptions: a new shared
// option shows up in the help only when it is added here too.
const QString kCommonHelp = QStringLiteral(
    "  --install DIR        game install directory (default: GameInstallDir of ./tolvex.ini)\n"
    "  --maps DIR           map directory (default: DefaultMapDir of ./tolvex.ini)\n"
    "  --stock DIR          read the three stock lists from DIR only\n"
    "                       (default: the current directory, then the installed data)\n"
    "  --map-list FILE      maps from a map list file\n"
    "  --include RULE       an include rule (repeatable, applied in order)\n"
    "  --include-list FILE  rules from an include list file (applied before --include)\n"
    "  --exclude PATTERN    leave the entries PATTERN names out of the package (repeatable): an\n"
    "                       entry as scan prints it, <MAP> as in include rules, * for any\n"
    "                       run of characters within one folder\n"
    "  --exclude-list FILE  patterns from a left-out list file (taken before --exclude)\n"
    "  --no-sky --no-sounds --no-textures   leave out custom skies, sounds, textures\n"
    "  --no-bsp --with-map --with-txt       leave out the .bsp; add the .map, the .txt\n"
    "  --extended           the extended search: every file the maps load that the game's\n"
    "                       paks do not hold (models, skins, animations, companions, ...)\n"
    "  --game MOD           with --extended: pack for this game folder, searched before\n"
    "                       baseq2 (default: [Scan] Game= of ./tolvex.ini, else baseq2)\n"
    "  --json               machine-readable output\n"
    "  -h, --help           show this help\n");

// A switch without a value and the scan option it sets. The switches work in both directions:
// "no-sky" turns its option off, "with-map" turns its option on.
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
    // In this mode "-extended" is read as the separate letters e, x, t and so on;
    // unknownOptionError() relies on that when it looks for the argument at fault.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const QCommandLineOption& option : std::initializer_list<QCommandLineOption>{
             {{"h", "help"}, QString()},
             {"install", QString(), "DIR"},
             {"maps", QString(), "DIR"},
             {"stock", QString(), "DIR"},
             {"map-list", QString(), "FILE"},
             {"include", QString(), "RULE"},
             {"include-list", QString(), "FILE"},
             {"exclude", QString(), "PATTERN"},
             {"exclude-list", QString(), "FILE"},
             {"json", QString()},
             {"extended", QString()},
             {"game", QString(), "MOD"},
         })
        addOption(option);
    // Declared from the table that commonOptions() reads, so a row added to kFlags is both
    // accepted and applied.
    for (const Flag& flag : kFlags)
        addOption(QCommandLineOption(QLatin1String(flag.name)));
    m_parser.addPositionalArgument(QStringLiteral("MAP"), QString(), QStringLiteral("[MAP...]"));
}

// Options have to be added through here and not on the parser itself: the names kept beside it are
// the ones suggested for a mistyped option.
void CommandLine::addOption(const QCommandLineOption& option) {
    m_parser.addOption(option);
    m_optionNames << option.names();
}

// Gives -1 when the command should run; otherwise the result is the status to end the program
// with.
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

// Checks the form first, then help, then the values. So --help beside a bad --game value still
// prints the help, while an unknown option is reported even beside --help.
CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
    // The parser takes the first argument for the program's name.
    if (!m_parser.parse(QStringList{QStringLiteral("tolvex-cli")} + arguments)) {
        const QString unknown = unknownOptionError(arguments);
        // The first word of the usage line serves as the command's name in the hint to ask for
        // help.
        reportUsageError(m_usage.section(u' ', 0, 0),
                         unknown.isEmpty() ? m_parser.errorText() : unknown);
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
        // A rule that ends in a separator names a folder and no file in it, as "models/" does.
        if (rule.endsWith(u'/') || rule.endsWith(u'\\')) {
            // No session exists yet at this point, so a temporary sink prints the message in the
            // usual form.
            StandardErrorSink().showMessage(MessageKind::Information,
                                            QStringLiteral("Incomplete rule."));
            return Outcome::BadUsage;
        }
    }
    for (const QString& pattern : m_parser.values(QStringLiteral("exclude")))
        if (pattern.isEmpty()) {
            printLine(stderr, QStringLiteral("tolvex-cli: an exclusion pattern cannot be empty."));
            return Outcome::BadUsage;
        }
    return Outcome::Run;
}

// An empty result means that the parse failed for another reason, such as a missing value, and
// makes parse() fall back to the parser's own text.
QString CommandLine::unknownOptionError(const QStringList& arguments) const {
    const QStringList unknown = m_parser.unknownOptionNames();
    if (unknown.isEmpty())
        return QString();
    // The first argument that holds an unknown name, as it was typed: "--colour", "--colour=x",
    // or a word after one dash that the parser took for letters ("-extended").
    for (const QString& argument : arguments) {
        // What follows "--" is positional, so the unknown option cannot be there.
        if (argument == QLatin1String("--"))
            break;
        // A lone "-" is an ordinary argument and names no option.
        if (!argument.startsWith(u'-') || argument.size() < 2)
            continue;
        const bool longForm = argument.startsWith(QLatin1String("--"));
        const QString name = argument.mid(longForm ? 2 : 1).section(u'=', 0, 0);
        // After a single dash each letter is an option of its own, so one unknown letter is enough
        // to put the whole word at fault.
        const bool isUnknown = longForm ? unknown.contains(name)
                                        : std::any_of(name.cbegin(), name.cend(), [&](QChar c) {
                                              return unknown.contains(QString(c));
                                          });
        if (!isUnknown)
            continue;
        QStringList longNames;
        // One-letter names are left out because the suggestion is printed with two dashes.
        for (const QString& known : m_optionNames)
            if (known.size() > 1)
                longNames << known;
        // One letter is too little to guess from: "g" alone would already lead to "game" as its
        // beginning.
        const QString nearest = name.size() > 1 ? nearestWord(name, longNames) : QString();
        QString text = QStringLiteral("unknown option '%1'").arg(argument.section(u'=', 0, 0));
        if (!nearest.isEmpty())
            text += QStringLiteral(" (did you mean --%1?)").arg(nearest);
        return text;
    }
    return QString();
}

void CommandLine::printHelp(FILE* stream) const {
    std::fputs(qPrintable(QStringLiteral("Usage: tolvex-cli %1\n").arg(m_usage)), stream);
    std::fputs(qPrintable(m_commandHelp), stream);
    std::fputs(qPrintable(kCommonHelp), stream);
}

// To be called after parse() has succeeded. The origin of each directory is kept beside its path,
// so that installError() and mapDirError() can tell the user which option or setting to change.
CommonOptions CommandLine::commonOptions() const {
    CommonOptions o;
    const WorkingDirectories settings = settingsDirectories();
    // Whether the option was given decides, not its text: an option given with an empty value
    // still hides the setting.
    const auto valueOr = [this](const char* option, const QString& setting) {
        const QString name = QLatin1String(option);
        return m_parser.isSet(name) ? m_parser.value(name) : setting;
    };
    o.installDir = valueOr("install", settings.gameInstallDir);
    o.mapDir = valueOr("maps", settings.defaultMapDir);
    o.installFrom = m_parser.isSet(QStringLiteral("install"))
                        ? QStringLiteral("--install")
                        : QStringLiteral("GameInstallDir of ./tolvex.ini");
    o.mapDirFrom = m_parser.isSet(QStringLiteral("maps"))
                       ? QStringLiteral("--maps")
                       : QStringLiteral("DefaultMapDir of ./tolvex.ini");
    o.settingsFound = QFileInfo::exists(settings.settingsPath());
    // As the directory setup fills an empty map field: the install's own map folder.
    if (o.mapDir.isEmpty() && !o.installDir.isEmpty()) {
        o.mapDir = defaultMapDirOf(o.installDir);
        o.mapDirFrom = QStringLiteral("the install's baseq2/maps");
    }
    o.stockDirGiven = m_parser.isSet(QStringLiteral("stock"));
    o.stockDir = m_parser.value(QStringLiteral("stock"));
    o.mapListFile = m_parser.value(QStringLiteral("map-list"));
    o.includeListFile = m_parser.value(QStringLiteral("include-list"));
    o.includeRules = m_parser.values(QStringLiteral("include"));
    o.exclusionListFile = m_parser.value(QStringLiteral("exclude-list"));
    o.exclusions = m_parser.values(QStringLiteral("exclude"));
    o.maps = m_parser.positionalArguments();
    // A switch that was not given leaves the default of ScanOptions in place.
    for (const Flag& flag : kFlags)
        if (m_parser.isSet(QLatin1String(flag.name)))
            o.scan.*(flag.option) = flag.value;
    o.scan.extended = m_parser.isSet(QStringLiteral("extended"));
    // Kept apart from the name because prepareSession() reads the game from the settings only when
    // the command line gave none.
    o.gameGiven = m_parser.isSet(QStringLiteral("game"));
    if (o.gameGiven)
        o.scan.game = m_parser.value(QStringLiteral("game"));
    o.json = m_parser.isSet(QStringLiteral("json"));
    return o;
}

// Each message is recorded as well as printed, so the command that receives this sink can still
// look at what was reported.
void StandardErrorSink::showMessage(MessageKind kind, const QString& text) {
    recorded.showMessage(kind, text);
    const MessageLine line = messageLine(kind, text);
    printLine(stderr, line.kind + QStringLiteral(": ") + line.text);
    std::fflush(stderr);
}

WorkingDirectories settingsDirectories() {
    WorkingDirectories directories;
    // Set before the settings are read, so that they come from the tolvex.ini of the current
    // directory.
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
    // Has to follow the copying of the options, which would overwrite the game read here. A plain
    // search does not read the setting at all.
    if (options.scan.extended && !options.gameGiven)
        session.options().game =
            readGameSetting(session.directories().settingsPath(), session.sink());
    if (options.stockDirGiven)
        session.loadStockListsFrom(options.stockDir);
    else
        session.loadStockLists();

    // A list file given is loaded as the window loads it, after the same warning.
    const auto loaded = [&](const QString& file, const ListFileKind& kind,
                            bool (PackageSession::*load)(const QString&)) {
        // No file named counts as success, so the callers need not test for it.
        if (file.isEmpty())
            return true;
        warnOnOtherExtension(file, kind, sink);
        return (session.*load)(file);
    };
    // A loaded map list takes its sorted place with its repeats; MAP arguments join it as the
    // map picker adds files: at their sorted place, and only when not there in any letter case.
    if (!loaded(options.mapListFile, kMapListFile, &PackageSession::loadMapList))
        return false;
    for (const QString& map : options.maps)
        session.addMapName(map);
    if (!loaded(options.includeListFile, kIncludeListFile, &PackageSession::loadIncludeList))
        return false;
    for (const QString& rule : options.includeRules)
        session.addRule(rule);
    if (!loaded(options.exclusionListFile, kExclusionListFile, &PackageSession::loadExclusionList))
        return false;
    for (const QString& pattern : options.exclusions)
        session.addExclusion(pattern);
    return true;
}
} // namespace

int runOnScannedSession(const CommonOptions& options, bool notingReasons,
                        const std::function<int(PackageSession&, StandardErrorSink&)>& command) {
    StandardErrorSink sink;
    // Only the command's own result replaces this value, so every early return below ends as a
    // failure.
    int status = kExitFailed;
    runGuarded(sink, [&] {
        // Without a usable install nothing of the rest means anything: said first.
        if (const QString error = installError(options); !error.isEmpty()) {
            sink.showMessage(MessageKind::Error, error);
            return;
        }
        PackageSession session(sink);
        if (!prepareSession(options, session))
            return;
        // A wrong map directory matters only when there are maps to look for. The test comes after
        // the session is prepared because a map list file may have added some.
        if (const QString error = mapDirError(options);
            !error.isEmpty() && !session.mapList().isEmpty()) {
            sink.showMessage(MessageKind::Error, error);
            return;
        }
        NoProgress progress;
        // Set before the scan so that it already holds for this one.
        session.setNotingReasons(notingReasons);
        session.rescan(progress);
        status = command(session, sink);
    });
    std::fflush(stdout);
    return status;
}

namespace {
// " does not exist" or " is not a folder".
QString notAFolder(const QString& path) {
    // Asked only about paths already known not to be folders, so one that exists must be something
    // else, such as a file.
    return QFileInfo::exists(path) ? QStringLiteral("is not a folder")
                                   : QStringLiteral("does not exist");
}
} // namespace

QString installError(const CommonOptions& options) {
    // An empty path gets a text of its own: there is no folder to show, so the message tells
    // whether the settings file is absent or just lacks the entry.
    if (options.installDir.isEmpty())
        return QStringLiteral("No game install directory: %1, and no --install DIR was given. "
                              "Give the folder that holds quake2.exe or baseq2 with --install "
                              "DIR, or set it in Tolvex's Option > Directories... started here.")
            .arg(options.settingsFound
                     ? QStringLiteral("./tolvex.ini has no GameInstallDir")
                     : QStringLiteral("there is no tolvex.ini in the current directory"));
    // Only whether the path is a folder is tested here, not what the folder holds.
    if (!QFileInfo(options.installDir).isDir())
        return QStringLiteral("The game install directory \"%1\" (%2) %3. Give the folder that "
                              "holds quake2.exe or baseq2 with --install DIR.")
            .arg(QDir::toNativeSeparators(options.installDir), options.installFrom,
                 notAFolder(options.installDir));
    return QString();
}

QString mapDirError(const CommonOptions& options) {
    if (QFileInfo(options.mapDir).isDir())
        return QString();
    return QStringLiteral("The map directory \"%1\" (%2) %3. Give the folder that holds the "
                          "maps with --maps DIR.")
        .arg(QDir::toNativeSeparators(options.mapDir), options.mapDirFrom,
             notAFolder(options.mapDir));
}

// Finds the known word the user most likely meant, or gives an empty string. A single word that
// begins with the typed text wins at once, so "ext" gives "extended". Otherwise the edit distance
// decides: "no-s" begins both "no-sky" and "no-sounds", and as the nearer is two letters away
// where one is allowed, nothing is suggested. The typed word is lowered but the known ones are
// not, so they have to be in lower case.
QString nearestWord(const QString& typed, const QStringList& known) {
    const QString word = typed.toLower();
    QStringList begun;
    for (const QString& candidate : known)
        if (candidate.startsWith(word))
            begun << candidate;
    if (begun.size() == 1)
        return begun.first();
    // Letters added, left out, changed, or two side by side swapped, each counting one.
    const auto distance = [](const QString& a, const QString& b) {
        const qsizetype n = a.size(), m = b.size();
        // d[i][j] is the distance between the first i letters of a and the first j of b; the extra
        // row and column stand for the empty beginnings.
        std::vector<std::vector<int>> d(std::size_t(n + 1), std::vector<int>(std::size_t(m + 1)));
        // Getting from i letters to none takes i removals, and the first row counts additions
        // likewise.
        for (qsizetype i = 0; i <= n; ++i)
            d[i][0] = int(i);
        for (qsizetype j = 0; j <= m; ++j)
            d[0][j] = int(j);
        for (qsizetype i = 1; i <= n; ++i)
            for (qsizetype j = 1; j <= m; ++j) {
                const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                // The cheapest of leaving a letter out, adding one, and keeping or changing one.
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two swapped neighbours count one instead of two: for "gmae" and "game" the cell
                // at 3, 3 becomes d[1][1] + 1 = 1. Without this step the distance would be 2,
                // above the limit for four letters, and "game" would not be suggested.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[n][m];
    };
    // Longer words may differ more: one change up to five letters, two for six to eight, three
    // from nine on.
    const int allowed = std::clamp(int(word.size()) / 3, 1, 3);
    QString nearest;
    // Starting one above the limit makes the comparison below refuse words that are too far off.
    // As it is strict, the first of several equally near words stays.
    int best = allowed + 1;
    for (const QString& candidate : known) {
        const int d = distance(word, candidate);
        if (d < best) {
            best = d;
            nearest = candidate;
        }
    }
    return nearest;
}

// An empty result means the name can be used. A value such as "../other" is refused, since the
// name must stand for a folder directly inside the install.
QString gameOptionError(const QString& game) {
    if (isGameFolderName(game))
        return QString();
    return QStringLiteral("--game takes the name of one folder of the install, not '%1'").arg(game);
}

void printLine(FILE* stream, const QString& text) {
    platform::writeText(stream, text + u'\n');
}

void printJsonDocument(FILE* stream, const QJsonDocument& document) {
    // The indented form already ends with a line feed, so none is added here, unlike in
    // printLine().
    platform::writeText(stream, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

// Returns the usage status so that a caller can report the error and leave in one statement.
int reportUsageError(const QString& command, const QString& text) {
    printLine(stderr, QStringLiteral("tolvex-cli: ") + text);
    printLine(stderr, QStringLiteral("Try 'tolvex-cli %1 --help'.").arg(command));
    return kExitUsage;
}

} // namespace tolvex
