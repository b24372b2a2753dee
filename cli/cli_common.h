#pragma once
// What every tolvex-cli command shares: the common options, the work lists they build, the
// message printer and the exit statuses.

#include "analysis/scanoptions.h"
#include "core/messages.h"
#include "session/directories.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace tolvex {

class PackageSession;

// Exit statuses: the command did its job (messages may have been printed, as the window would
// have shown them); it could not (nothing claimed as done); bad usage.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The options every command takes, after the defaults of ./tolvex.ini are filled in.
struct CommonOptions {
    QString installDir; // --install, else GameInstallDir
    QString mapDir;     // --maps, else DefaultMapDir, else the install's baseq2/maps
    // Where each came from, for a message that says what to change: "--install", ...
    QString installFrom, mapDirFrom;
    bool settingsFound = false; // ./tolvex.ini is there
    QString stockDir;           // --stock: the stock lists from this folder only
    bool stockDirGiven = false;
    QString mapListFile;       // --map-list
    QString includeListFile;   // --include-list
    QStringList includeRules;  // --include, in order
    QString exclusionListFile; // --exclude-list
    QStringList exclusions;    // --exclude, in order
    QStringList maps;          // the MAP arguments
    ScanOptions scan;          // the six option flags, --extended and --game
    bool gameGiven = false;    // --game; else [Scan] Game= of ./tolvex.ini
    bool json = false;         // --json
};

// The command line of one command: the common options, plus those a command adds itself.
class CommandLine {
public:
    // `usage` is the command's synopsis ("scan [OPTIONS] [MAP...]"), `commandHelp` the lines of
    // its own options, both shown by --help.
    CommandLine(const QString& usage, const QString& commandHelp);

    // For a command's own options, before parse().
    QCommandLineParser& parser() { return m_parser; }
    void addOption(const QCommandLineOption& option);

    enum class Outcome { Run, HelpShown, BadUsage };
    // Parses the arguments after the command name. Prints the help to standard output, or the
    // usage error to standard error.
    Outcome parse(const QStringList& arguments);
    // parse(), and the exit status when the command ends there: kExitDone after the help,
    // kExitUsage after a usage error; -1 when it is to run.
    int parseOrExitStatus(const QStringList& arguments);

    // The common options, defaults taken from the settings file in the current directory.
    CommonOptions commonOptions() const;

    void printHelp(FILE* stream) const;

private:
    // The usage error of an option the parser does not know: as it was typed, with the known
    // option nearest to it.
    QString unknownOptionError(const QStringList& arguments) const;

    QCommandLineParser m_parser;
    QString m_usage;
    QString m_commandHelp;
    QStringList m_optionNames; // every name the parser knows, without dashes
};

// Prints every message as "Kind: text" to standard error at once, and keeps them in order.
class StandardErrorSink : public MessageSink {
public:
    void showMessage(MessageKind kind, const QString& text) override;
    RecordingSink recorded;
};

// The directories of ./tolvex.ini: the current directory is the program directory, and the
// settings file gives the defaults of --install and --maps.
WorkingDirectories settingsDirectories();

// What scan and pack begin with: a session set up from the options as the window sets it up
// from its lists (the directories and scan options, the stock lists, the list files, and the MAP
// arguments taken into the map list as the map picker would), then scanned, noting the reasons
// when asked. Messages go to standard error. `command` goes on with the session and gives the
// exit status; kExitFailed when a list file cannot be opened or an unexpected error ends the run.
int runOnScannedSession(const CommonOptions& options, bool notingReasons,
                        const std::function<int(PackageSession&, StandardErrorSink&)>& command);

// Why `game` cannot be the game folder of --game (empty when it can): one rule for every command.
QString gameOptionError(const QString& game);

// Why scan and pack cannot run without a usable install (empty when they can): none given (by
// --install or ./tolvex.ini), or one that is not a folder; the text says how to give it.
QString installError(const CommonOptions& options);
// The same for the map directory, when there are maps to read in it.
QString mapDirError(const CommonOptions& options);

// The known word nearest to a mistyped one: one it begins, else one a few letters away (a
// letter left out, added, changed or two swapped); empty when none is near.
QString nearestWord(const QString& typed, const QStringList& known);

// One line of text to a stream, as the terminal shows it (platform::writeText).
void printLine(FILE* stream, const QString& text);
// A JSON document, indented, the same way.
void printJsonDocument(FILE* stream, const QJsonDocument& document);

// Prints "tolvex-cli: TEXT" and where the command's help is to standard error; gives kExitUsage.
int reportUsageError(const QString& command, const QString& text);

// The commands, each defined in its own file; the dispatcher in main.cpp lists them.
int runScanCommand(const QStringList& arguments);
int runPackCommand(const QStringList& arguments);
int runStockListsCommand(const QStringList& arguments);
int runDemoCommand(const QStringList& arguments);

} // namespace tolvex
