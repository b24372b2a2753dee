// tolvex-cli pack as a user runs it: a demo install, the archive it writes, its messages and exit
// statuses.
#include "support/bspfixtures.h"
#include "support/desktoptest.h"
#include "support/hostilefiles.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

#ifdef Q_OS_WIN
// Holds (or lets go) every thread of a process, as SIGSTOP and SIGCONT do.
bool holdProcess(qint64 pid, bool hold) {
    using Call = LONG(WINAPI*)(HANDLE);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto call = reinterpret_cast<Call>(reinterpret_cast<void*>(
        GetProcAddress(ntdll, hold ? "NtSuspendProcess" : "NtResumeProcess")));
    const HANDLE process = OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, DWORD(pid));
    const bool done = call && process && call(process) == 0;
    if (process)
        CloseHandle(process);
    return done;
}

BOOL WINAPI notForUs(DWORD) {
    return TRUE;
}

// Sends Ctrl+C or Ctrl+Break to a process that runs in a console of its own (startInOwnConsole),
// as a user at that console would.
bool pressInConsoleOf(qint64 pid, DWORD event) {
    FreeConsole();
    if (!AttachConsole(DWORD(pid)))
        return false;
    // The event reaches every process of the console: this one passes it over.
    SetConsoleCtrlHandler(notForUs, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(event, 0);
    FreeConsole();
    return sent;
}

// Starts the program in a console of its own, hidden, so that control events can be sent to it
// alone.
void startInOwnConsole(QProcess& process) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_CONSOLE;
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = SW_HIDE;
    });
}
#else
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
#endif

// The temporaries a run writes beside `archive`.
QStringList partsBeside(const QString& archive) {
    const QFileInfo info(archive);
    return QDir(info.path())
        .entryList({info.fileName() + ".part-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// The archive library's own temporary inside ours ("PART.XXXXXX", on Windows "PART.%08x").
const QRegularExpression kAddsOwnTemporary("-[0-9a-f]{8}\\.(?:[A-Za-z0-9]{6}|[0-9a-f]{8})$");

// The archive's names for the demo's two maps with the default options, in the package's order.
QStringList demoArchiveNames() {
    QStringList names;
    for (const char* face : {"bk", "dn", "ft", "lf", "rt", "up"})
        for (const char* type : {"pcx", "tga"})
            names << QStringLiteral("baseq2/env/demodusk%1.%2").arg(face, type);
    return names + QStringList{"baseq2/maps/demo_tower.bsp",
                               "baseq2/maps/demo_yard.bsp",
                               "baseq2/sound/tolvex/fountain.wav",
                               "baseq2/sound/tolvex/tower_wind.wav",
                               "baseq2/textures/tolvex/tower_glass.wal",
                               "baseq2/textures/tolvex/yard_floor.wal",
                               "baseq2/textures/tolvex/yard_wall.wal"};
}

bool hasStub() {
    return QFileInfo(QStringLiteral(TOLVEX_BINARY_DIR "/share/tolvex/ZipSFX.bin")).isFile();
}

} // namespace

class TestPackCli : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_install;

    void prepare(QProcess& process, const QString& workingDir = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("home/share"));
        // The temporary directory as the system names it: TMPDIR, or TMP on Windows.
        env.insert("TMPDIR", m_dir.filePath("tmp"));
        env.insert("TMP", QDir::toNativeSeparators(m_dir.filePath("tmp")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
    }
    Run finished(QProcess& process, int timeout = 120000) {
        if (!process.waitForFinished(timeout)) {
            process.kill(); // hung: the test fails on the exit code below
            process.waitForFinished();
            return {-1, QString(), QStringLiteral("hung")};
        }
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return {code, QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    Run cli(const QStringList& arguments, const QString& workingDir = QString(),
            int timeout = 120000) {
        QProcess process;
        prepare(process, workingDir);
        process.start(builtCli(), arguments);
        return finished(process, timeout);
    }
#ifndef Q_OS_WIN
    // tolvex-cli under a file-size limit of `blocks` blocks of 512 bytes (as sh's ulimit counts).
    Run cliWithFileSizeLimit(int blocks, const QStringList& arguments,
                             const QString& workingDir = QString()) {
        QProcess process;
        prepare(process, workingDir);
        process.start("sh", QStringList{"-c", "ulimit -f \"$1\" || exit 99; shift; exec \"$@\"",
                                        "sh", QString::number(blocks), builtCli()} +
                                arguments);
        return finished(process);
    }
#endif
    // Starts a pack of the big package into `archive` and stops it (SIGSTOP; on Windows all its
    // threads held) as soon as `ready` holds, so that what is on disk then can be looked at and
    // signals come at a known point. No core file is written when a signal ends it so; on
    // Windows it runs in a console of its own, which control events can be sent to.
    bool startAndHoldWhen(QProcess& process, const QString& archive,
                          const std::function<bool()>& ready) {
        prepare(process);
#ifdef Q_OS_WIN
        startInOwnConsole(process);
        process.start(builtCli(), bigPackArguments(archive));
#else
        process.start("sh", QStringList{"-c", "ulimit -c 0; exec \"$@\"", "sh", builtCli()} +
                                bigPackArguments(archive));
#endif
        if (!process.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            // Also the pause between looks; a run that ended first was too quick to hold.
            if (process.waitForFinished(1) || clock.elapsed() > 60000)
                return false;
        }
#ifdef Q_OS_WIN
        return holdProcess(process.processId(), true);
#else
        return ::kill(pid_t(process.processId()), SIGSTOP) == 0;
#endif
    }
    QStringList bigPackArguments(const QString& archive) const {
        return packArguments(archive) << "--include"
                                      << "/baseq2/big.dat";
    }
    QStringList packArguments(const QString& output) const {
        return {"pack", "--install", m_install,        "--maps",       m_install + "/baseq2/maps",
                "-o",   output,      "demo_tower.bsp", "demo_yard.bsp"};
    }

private slots:
    void initTestCase() {
        m_install = m_dir.filePath("q2");
        QDir().mkpath(m_dir.filePath("tmp"));
        const Run demo = cli({"demo", m_install});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
        // A file that takes the add a while (random bytes deflate slowly), for the runs that
        // are stopped or killed half-way.
        QByteArray noise(24 << 20, Qt::Uninitialized);
        QRandomGenerator generator(13);
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        writeFile(m_install + "/baseq2/big.dat", noise);
    }

    void packWritesTheZip() {
        writeFile(m_dir.filePath("tmp/File_Id.diz"), "about the demo");
        QStringList arguments = packArguments(m_dir.filePath("out/demo"));
        arguments << "--with-txt";
        QDir().mkpath(m_dir.filePath("out"));
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString("Information: Files have been succssfully zipped.\n"));
        QCOMPARE(run.out, QString()); // no progress when not on a terminal
        const QList<ZipEntry> entries = readZip(m_dir.filePath("out/demo.zip"));
        QCOMPARE(entryNames(entries),
                 demoArchiveNames() + QStringList({"baseq2/txt/demo_tower.txt",
                                                   "baseq2/txt/demo_yard.txt", "File_Id.diz"}));
        for (const ZipEntry& entry : entries) {
            if (entry.name == "File_Id.diz")
                continue;
            QCOMPARE(entry.data, readFile(m_install + "/" + entry.name));
            QCOMPARE(entry.method, entry.name.endsWith(".png", Qt::CaseInsensitive)
                                       ? ZIP_CM_STORE
                                       : ZIP_CM_DEFLATE);
        }
        QCOMPARE(peerArchiveCheck(m_dir.filePath("out/demo.zip")), QString());
    }

    void packWithSfxWritesTheProgram() {
        QDir().mkpath(m_dir.filePath("sfx"));
        const Run run = cli(packArguments(m_dir.filePath("sfx/demo.zip")) << "--sfx"
                                                                          << "--json");
        if (hasStub()) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.out.contains("\"ok\": true"));
            QCOMPARE(filesIn(m_dir.filePath("sfx")), QStringList{"demo.exe"});
            QCOMPARE(peerArchiveCheck(m_dir.filePath("sfx/demo.exe")), QString());
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(filesIn(m_dir.filePath("sfx")), QStringList{"demo.zip"});
        }
    }

    // Names from a map reach the terminal with their control characters escaped: a "noise" that
    // would clear the screen and set the window's title, in the standard scan's missing file and
    // in the extended search's warning, and a classname in the reasons of --why; the same for a
    // map list entry and an include rule, and for the entries scan prints one a line.
    void namesFromAMapAreEscapedOnTheTerminal() {
        const QString maps = m_dir.filePath("pwned/baseq2/maps");
        QDir().mkpath(maps);
        writeFile(maps + "/pwned.map",
                  "{\n\"classname\" \"worldspawn\"\n\"noise\" \"\x1b[2J\x1b]0;pwned\x07\"\n}\n"
                  "{\n\"classname\" \"\x1b[31mred\"\n\"noise\" \"world/red\"\n}\n");
        const QStringList common{"--install", m_dir.filePath("pwned"), "--maps", maps};
        const Run pack = cli(QStringList{"pack"} + common +
                             QStringList{"-o", m_dir.filePath("pwned/out.zip"), "pwned.map"});
        const Run scan = cli(QStringList{"scan"} + common +
                             QStringList{"--extended", "--why", "--with-map", "--include",
                                         "/baseq2/\x1b[2J.txt", "pwned.map", "gone\x1b[2J.bsp"});
        QCOMPARE(scan.exitCode, 0);
        // Only the line ends and the columns' tabs are the program's own.
        for (const QString& said : {pack.err, scan.err, scan.out})
            QVERIFY2(!said.contains(QRegularExpression("[\\x00-\\x08\\x0b-\\x1f\\x7f]")),
                     qPrintable(said));
        const QString sound = "/baseq2/sound/\\x1B[2J\\x1B]0;pwned\\x07.wav";
        QVERIFY2(
            pack.err.contains("Warning: Not found in the game install directory: " + sound + "\n"),
            qPrintable(pack.err));
        QVERIFY2(pack.err.contains("\n" + sound + "\n"), qPrintable(pack.err));
        QVERIFY2(scan.err.contains("Warning: pwned.map: \"sound/\\x1B[2J\\x1B]0;pwned\\x07.wav\" "
                                   "(entity 0 worldspawn noise) points outside the game folder "
                                   "and is left out.\n"),
                 qPrintable(scan.err));
        QVERIFY2(scan.out.contains("\tpwned.map: entity 1 \\x1B[31mred noise\n"),
                 qPrintable(scan.out));
        QVERIFY2(scan.out.contains("\tinclude rule /baseq2/\\x1B[2J.txt\n"), qPrintable(scan.out));
        QVERIFY2(scan.err.contains("Information: gone\\x1B[2J.bsp  not found and will be removed "
                                   "from map list.\n"),
                 qPrintable(scan.err));
    }

    // Each file the archive lacks is a warning line of its own, before the closing message; with
    // --strict nothing is written and an existing archive stays as it was.
    void missingFilesAreWarnedAboutAndStrictWritesNothing() {
        QDir().mkpath(m_dir.filePath("gaps"));
        QStringList arguments = packArguments(m_dir.filePath("gaps/demo.zip"));
        arguments << "--include"
                  << "/baseq2/maps/<MAP>_readme.txt";
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"Warning: Not found in the game install directory: "
                              "/baseq2/maps/demo_tower_readme.txt",
                              "Warning: Not found in the game install directory: "
                              "/baseq2/maps/demo_yard_readme.txt",
                              "Information: Files have been succssfully zipped."}));
        QCOMPARE(lines.mid(3), QStringList({"2 files of the package contents were not found in the "
                                            "game install directory and left out:",
                                            "/baseq2/maps/demo_tower_readme.txt",
                                            "/baseq2/maps/demo_yard_readme.txt"}));
        QCOMPARE(entryNames(readZip(m_dir.filePath("gaps/demo.zip"))), demoArchiveNames());

        const QByteArray before = readFile(m_dir.filePath("gaps/demo.zip"));
        const Run strict = cli(QStringList(arguments) << "--strict"
                                                      << "--json");
        QCOMPARE(strict.exitCode, 1);
        QCOMPARE(
            strict.err.split('\n', Qt::SkipEmptyParts),
            QStringList({"Warning: Not found in the game install directory: "
                         "/baseq2/maps/demo_tower_readme.txt",
                         "Warning: Not found in the game install directory: "
                         "/baseq2/maps/demo_yard_readme.txt",
                         "Error: Nothing was packed: 2 files of the package contents were "
                         "not found in the game install directory:",
                         "/baseq2/maps/demo_tower_readme.txt", "/baseq2/maps/demo_yard_readme.txt",
                         QDir::toNativeSeparators(m_dir.filePath("gaps/demo.zip")) +
                             " was left as it was."}));
        QCOMPARE(QJsonDocument::fromJson(strict.out.toUtf8()).object()["missing"].toArray(),
                 QJsonArray(
                     {"/baseq2/maps/demo_tower_readme.txt", "/baseq2/maps/demo_yard_readme.txt"}));
        QCOMPARE(readFile(m_dir.filePath("gaps/demo.zip")), before);
        QCOMPARE(filesIn(m_dir.filePath("gaps")), QStringList{"demo.zip"});

        // A complete package passes --strict.
        QDir().mkpath(m_dir.filePath("whole"));
        const Run whole = cli(packArguments(m_dir.filePath("whole/demo.zip")) << "--strict");
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.err, QString("Information: Files have been succssfully zipped.\n"));
    }

    // A folder or a FIFO where the package wants a file is said to be no regular file, not
    // "not found"; --strict counts it as missing from the archive.
    void entriesThatAreNoRegularFilesSaySo() {
        const QString fifo = m_install + "/baseq2/sound/odd.wav";
        makeNonRegularFile(fifo);
        const auto removed = qScopeGuard([fifo] { QFile::remove(fifo) || QDir().rmdir(fifo); });
        QDir().mkpath(m_dir.filePath("odd"));
        QStringList arguments = packArguments(m_dir.filePath("odd/demo.zip"));
        arguments << "--include"
                  << "/baseq2/maps"
                  << "--include"
                  << "/baseq2/sound/odd.wav"
                  << "--json";
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err.split('\n').mid(0, 3),
                 QStringList({"Warning: /baseq2/maps is not a regular file in the game install "
                              "directory.",
                              "Warning: /baseq2/sound/odd.wav is not a regular file in the game "
                              "install directory.",
                              "Information: Files have been succssfully zipped."}));
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json["notRegular"].toArray(),
                 QJsonArray({"/baseq2/maps", "/baseq2/sound/odd.wav"}));
        QCOMPARE(json["missing"].toArray(), QJsonArray());
        QCOMPARE(entryNames(readZip(m_dir.filePath("odd/demo.zip"))), demoArchiveNames());
        const Run strict = cli(QStringList(arguments) << "--strict");
        QCOMPARE(strict.exitCode, 1);
        QVERIFY2(strict.err.contains("Error: Nothing was packed: 2 files of the package contents "
                                     "are not regular files in the game install directory:"),
                 qPrintable(strict.err));
    }

    // --exclude (and a left-out list) leave entries out by choice: scan does not print them,
    // --why and --json list them saying so, pack leaves them out and counts them apart from the
    // files not found.
    void exclusionsLeaveEntriesOut() {
        const QStringList exclude{"--exclude", "/baseq2/env/*.tga", "--exclude",
                                  "baseq2\\maps\\<map>.bsp"};
        QStringList scan = packArguments(QString()).mid(0, 5);
        scan[0] = "scan";
        scan << "demo_yard.bsp";
        const Run plain = cli(scan + exclude);
        QCOMPARE(plain.exitCode, 0);
        QStringList expected;
        for (const char* face : {"bk", "dn", "ft", "lf", "rt", "up"})
            expected << QStringLiteral("/baseq2/env/demodusk%1.pcx").arg(face);
        expected << "/baseq2/sound/tolvex/fountain.wav"
                 << "/baseq2/textures/tolvex/yard_floor.wal"
                 << "/baseq2/textures/tolvex/yard_wall.wal";
        QCOMPARE(plain.out.split('\n', Qt::SkipEmptyParts), expected);
        const Run why = cli(scan + exclude + QStringList{"--why"});
        QVERIFY(why.out.contains("/baseq2/maps/demo_yard.bsp\tdemo_yard.bsp: compiled map; left "
                                 "out by choice (baseq2\\maps\\<map>.bsp)\n"));
        const Run json = cli(scan + exclude + QStringList{"--json"});
        int excluded = 0;
        for (const QJsonValue& entry :
             QJsonDocument::fromJson(json.out.toUtf8()).object()["customList"].toArray())
            excluded += entry["excluded"].toBool();
        QCOMPARE(excluded, 7);

        QDir().mkpath(m_dir.filePath("left"));
        writeFile(m_dir.filePath("left/tga.dxl"), "/baseq2/env/*.tga\r\n");
        QStringList arguments = packArguments(m_dir.filePath("left/demo.zip"));
        arguments << "--exclude-list" << m_dir.filePath("left/tga.dxl") << "--include"
                  << "/baseq2/gone.txt"
                  << "--json";
        const Run pack = cli(arguments);
        QCOMPARE(pack.exitCode, 0);
        QVERIFY2(pack.err.endsWith("\n\n6 files of the package contents were left out by "
                                   "choice.\n"),
                 qPrintable(pack.err));
        QCOMPARE(QJsonDocument::fromJson(pack.out.toUtf8()).object()["excluded"].toArray().size(),
                 6);
        QStringList names = demoArchiveNames();
        names.removeIf([](const QString& name) { return name.endsWith(".tga"); });
        QCOMPARE(entryNames(readZip(m_dir.filePath("left/demo.zip"))), names);

        const Run empty = cli(QStringList(arguments) << "--exclude"
                                                     << "");
        QCOMPARE(empty.exitCode, 2);
        QCOMPARE(empty.err, QString("tolvex-cli: an exclusion pattern cannot be empty.\n"));
    }

    // A map that cannot be read makes --strict fail as a missing file does; without it the
    // package is packed and the closing message and --json name the map. A map marked QBSP,
    // the layout of today's large maps, is read.
    void mapsThatCannotBeReadFailStrictAndAreNamed_data() {
        QTest::addColumn<QByteArray>("ident");
        QTest::addColumn<bool>("read");
        QTest::newRow("a mark no game loads") << QByteArray("PSBI") << false;
        QTest::newRow("the extended-limits mark") << QByteArray("QBSP") << true;
    }
    void mapsThatCannotBeReadFailStrictAndAreNamed() {
        QFETCH(QByteArray, ident);
        QFETCH(bool, read);
        QTemporaryDir work;
        const QString install = work.filePath("q2");
        QCOMPARE(cli({"demo", install}).exitCode, 0);
        const QString maps = install + "/baseq2/maps";
        writeFile(maps + "/big.bsp",
                  makeBsp({"tolvex/yard_wall"},
                          "{\n\"classname\" \"worldspawn\"\n\"noise\" \"tolvex/fountain\"\n}\n",
                          {ident}));
        const QString archive = work.filePath("pack.zip");
        const QStringList arguments{"pack", "--install", install,   "--maps",        maps,
                                    "-o",   archive,     "big.bsp", "demo_yard.bsp", "--json"};
        const Run strict = cli(QStringList(arguments) << "--strict");
        QCOMPARE(strict.exitCode, read ? 0 : 1);
        QCOMPARE(QFileInfo::exists(archive), read);
        if (read) {
            QVERIFY(entryNames(readZip(archive)).contains("baseq2/textures/tolvex/yard_wall.wal"));
            QVERIFY(QFile::remove(archive));
        } else {
            QCOMPARE(strict.err.split('\n', Qt::SkipEmptyParts),
                     QStringList({"Error: Invalid BSP file.",
                                  "Error: Nothing was packed: not every map could be read.",
                                  "No archive was written.", "",
                                  "These maps could not be read to their end, so the package may "
                                  "lack files they need:",
                                  "big.bsp"})
                         .filter(QRegularExpression(".")));
        }
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo::exists(archive));
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json["unreadable"].toArray(), read ? QJsonArray() : QJsonArray{"big.bsp"});
        QCOMPARE(json["message"].toString().endsWith("\nbig.bsp"), !read);
    }

    void failuresExitWithOne() {
        writeFile(m_dir.filePath("blocked"), "a file where the folder should be");
        const Run blocked = cli(packArguments(m_dir.filePath("blocked/demo.zip")));
        QCOMPARE(blocked.exitCode, 1);
        QVERIFY2(blocked.err.startsWith("Error: ") &&
                     blocked.err.contains("No archive was written."),
                 qPrintable(blocked.err));

        const Run empty = cli({"pack", "--install", m_install, "--maps", m_install + "/baseq2/maps",
                               "-o", m_dir.filePath("out/none.zip")});
        QCOMPARE(empty.exitCode, 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("out/none.zip")));

        const Run usage = cli({"pack", "--install", m_install});
        QCOMPARE(usage.exitCode, 2);
    }

    // An output that names a folder, has no base name, or is an option taken as -o's value is
    // bad usage: nothing is packed, no hidden ".zip" is written anywhere.
    void outputThatNamesNoFileIsBadUsage_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        const QString folder = "-o names a folder, not a file: ";
        QTest::newRow("a folder with a slash") << "usage/" << folder + "usage/";
        QTest::newRow("a folder without one") << "usage" << folder + "usage";
        QTest::newRow("the current folder") << "." << folder + ".";
        QTest::newRow("a dot in a folder") << "usage/." << folder + "usage/.";
        QTest::newRow("the folder above") << "usage/.." << folder + "usage/..";
        QTest::newRow("the root") << "/" << folder + "/";
        QTest::newRow("only an extension") << "usage/.zip"
                                           << "-o needs a file name with a base name: usage/.zip";
        QTest::newRow("an option as the name") << "--sfx"
                                               << "-o needs a file name, not the option --sfx";
        QTest::newRow("empty") << ""
                               << "";
    }
    void outputThatNamesNoFileIsBadUsage() {
        QFETCH(QString, output);
        QFETCH(QString, reason);
        QTemporaryDir work;
        QDir().mkpath(work.filePath("usage"));
        // The root would get a file if this failed: it is given no package to pack at all.
        const QStringList arguments =
            output == "/" ? QStringList{"pack", "--install", m_install, "-o", output}
                          : packArguments(output);
        const Run run = cli(arguments, work.path());
        QCOMPARE(run.exitCode, 2);
        if (!reason.isEmpty())
            QVERIFY2(run.err.startsWith(
                         "tolvex-cli: " +
                         QString(reason).replace(output, QDir::toNativeSeparators(output)) + "\n"),
                     qPrintable(run.err));
        QCOMPARE(filesIn(work.path()), QStringList());
        QCOMPARE(filesIn(work.filePath("usage")), QStringList());
    }

    // A FIFO (on Windows a named pipe) named as a list file or as the icon is never opened: the
    // run ends at once with the usual message instead of waiting for a writer for ever.
    void aFifoInPlaceOfAFileDoesNotHang_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("map list") << "--map-list"
                                  << "Error: Cannot open file %1\n";
        QTest::newRow("include list") << "--include-list"
                                      << "Error: Cannot open file %1\n";
        QTest::newRow("icon") << "Icon="
                              << "Error: The conversion to a self-extracting program failed: The "
                                 "icon %1 cannot be read: it is not a regular file.\nThe zip "
                                 "archive %2 was kept.\n";
    }
    void aFifoInPlaceOfAFileDoesNotHang() {
        QFETCH(QString, option);
        QFETCH(QString, message);
        if (option == "Icon=" && !hasStub())
            QSKIP("this build has no self-extractor stub, whose absence is reported first");
        QTemporaryDir work;
        const QString fifo = makeHostileFile(work.filePath("fifo"), "fifo", 0);
        const QString archive = work.filePath("out.zip");
        QStringList arguments = packArguments(archive);
        if (option == "Icon=") {
            writeFile(work.filePath("tolvex.ini"),
                      ("[SFX]\r\nIcon=" + fifo + "\r\n").toLocal8Bit());
            arguments << "--sfx";
        } else {
            arguments << option << fifo;
        }
        FifoWatch watch(fifo);
        const Run run = cli(arguments, work.path(), 20000);
        QVERIFY2(!watch.sawReader(), "the run opened the FIFO");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(message.replace("%1", QDir::toNativeSeparators(fifo))
                                      .replace("%2", QDir::toNativeSeparators(archive))),
                 qPrintable(run.err));
        QCOMPARE(QFileInfo::exists(archive), option == "Icon=");
    }

    // A file whose name is not valid UTF-8 cannot be named through Qt; a rule that means it is
    // never a silent "No": scan and pack both say which folder holds which name.
    void namesThatAreNotUtf8AreSaid_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a list file's bytes") << "list";
        QTest::newRow("typed as Latin-1 reads it") << "typed";
    }
    void namesThatAreNotUtf8AreSaid() {
        QFETCH(QString, how);
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16; the one kind text cannot carry (a lone surrogate) "
              "cannot be made under wine");
#else
        QTemporaryDir work;
        const QString folder = m_install + "/baseq2/odd";
        QDir().mkpath(folder);
        const QByteArray latin1Name = QFile::encodeName(folder) + "/caf\xE9.txt";
        const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QStringList rule;
        if (how == "list") {
            writeFile(work.filePath("rules.dil"), "/baseq2/odd/caf\xE9.txt\r\n");
            rule << "--include-list" << work.filePath("rules.dil");
        } else {
            rule << "--include" << QString::fromUtf8("/baseq2/odd/caf\u00e9.txt");
        }
        const QString warning = "Warning: The folder " + folder +
                                " holds a file whose name is not valid UTF-8: caf\\xE9.txt. It "
                                "cannot be named here, so it counts as missing; rename it to use "
                                "it.\n";
        const Run scan =
            cli(QStringList{"scan", "--install", m_install, "--exists"} + rule, work.path());
        QCOMPARE(scan.exitCode, 0);
        QVERIFY2(scan.err.endsWith(warning), qPrintable(scan.err));
        QVERIFY(scan.out.contains("caf") && scan.out.contains("\tNo\t"));
        const Run pack = cli(packArguments(work.filePath("out.zip")) + rule, work.path());
        QCOMPARE(pack.exitCode, 0);
        QVERIFY2(pack.err.startsWith(warning), qPrintable(pack.err));
        QVERIFY(::unlink(latin1Name.constData()) == 0);
#endif
    }

    // SIGTERM, SIGINT and SIGHUP (a closed terminal) end a run as Cancel does: the old archive
    // as it was, no partial file. On Windows: Ctrl+C and Ctrl+Break at the run's console.
    void stopSignalsEndARunAsCancelDoes_data() {
        QTest::addColumn<int>("signal");
#ifdef Q_OS_WIN
        QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT);
        QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
#else
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
    }
    void stopSignalsEndARunAsCancelDoes() {
        QFETCH(int, signal);
#ifdef Q_OS_WIN
        if (signal == CTRL_BREAK_EVENT &&
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
            QSKIP("wine sends no Ctrl+Break to a console (only Ctrl+C)");
#endif
        const QString archive = m_dir.filePath("stopped/pack.zip");
        writeFile(archive, "the old archive");
        QProcess process;
        QVERIFY(
            startAndHoldWhen(process, archive, [&] { return !partsBeside(archive).isEmpty(); }));
#ifdef Q_OS_WIN
        QVERIFY(holdProcess(process.processId(), false));
        QVERIFY(pressInConsoleOf(process.processId(), DWORD(signal)));
#else
        const pid_t pid = pid_t(process.processId());
        QCOMPARE(::kill(pid, signal), 0);
        QCOMPARE(::kill(pid, SIGCONT), 0);
#endif
        const Run run = finished(process);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "Information: Packing was cancelled.\n" +
                              QDir::toNativeSeparators(archive) + " was left as it was.\n");
        QCOMPARE(readFile(archive), QByteArray("the old archive"));
        QCOMPARE(filesIn(m_dir.filePath("stopped")), QStringList{"pack.zip"});
    }

    // A second stop signal, or SIGQUIT, ends the run at once, as the signal does; the run's own
    // temporaries (the add's inside ours too) go first. The signals come together while the
    // run is held, so the second one finds the first one's stop under way.
    //
    // On Windows a second Ctrl+C ends the run at once too, but a temporary that the archive
    // library holds open cannot be removed before the process ends: the next pack in that
    // folder, to any archive, removes it as the temporary of a process that is gone.
    void aSecondSignalEndsTheRunAtOnceWithoutItsTemporaries_data() {
        QTest::addColumn<QList<int>>("stops");
#ifdef Q_OS_WIN
        QTest::newRow("Ctrl+C twice") << QList<int>{CTRL_C_EVENT, CTRL_C_EVENT};
#else
        QTest::newRow("SIGINT, then SIGTERM") << QList<int>{SIGINT, SIGTERM};
        QTest::newRow("SIGHUP, then SIGINT") << QList<int>{SIGHUP, SIGINT};
        QTest::newRow("SIGQUIT") << QList<int>{SIGQUIT};
#endif
    }
    void aSecondSignalEndsTheRunAtOnceWithoutItsTemporaries() {
        QFETCH(QList<int>, stops);
        const QString archive = m_dir.filePath("twice/pack.zip");
        writeFile(archive, "the old archive");
        QProcess process;
        QVERIFY(startAndHoldWhen(process, archive, [&] {
            const QStringList parts = partsBeside(archive);
            return !parts.filter(kAddsOwnTemporary).isEmpty();
        }));
#ifdef Q_OS_WIN
        QVERIFY(holdProcess(process.processId(), false));
        for (int stop : stops)
            QVERIFY(pressInConsoleOf(process.processId(), DWORD(stop)));
        QVERIFY(process.waitForFinished(60000));
        const Run other = cli(packArguments(m_dir.filePath("twice/other.zip")));
        QCOMPARE(other.exitCode, 0);
        QCOMPARE(filesIn(m_dir.filePath("twice")), QStringList({"other.zip", "pack.zip"}));
#else
        const pid_t pid = pid_t(process.processId());
        for (int signal : stops)
            QCOMPARE(::kill(pid, signal), 0);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(filesIn(m_dir.filePath("twice")), QStringList{"pack.zip"});
#endif
        QCOMPARE(readFile(archive), QByteArray("the old archive"));
    }

    // A run killed half-way leaves its temporaries; the next run to the same archive removes
    // them. Even while it is written, the new archive is no more open than the old one.
    void temporariesOfAKilledRunGoWithTheNextRun() {
        const QString archive = m_dir.filePath("killed/pack.zip");
        writeFile(archive, "the old archive");
#ifndef Q_OS_WIN
        QVERIFY(::chmod(QFile::encodeName(archive).constData(), 0600) == 0);
#endif
        QProcess process;
        // The add's own temporary inside ours ("pack.zip.part-....XXXXXX") is being written.
        QVERIFY(startAndHoldWhen(process, archive, [&] {
            const QStringList parts = partsBeside(archive);
            return !parts.filter(kAddsOwnTemporary).isEmpty();
        }));
#ifdef Q_OS_WIN
        process.kill(); // TerminateProcess: nothing of the program runs any more
#else
        for (const QString& part : partsBeside(archive))
            QVERIFY2((modeOf(m_dir.filePath("killed/" + part)) & ~mode_t(0600)) == 0,
                     qPrintable(part));
        QCOMPARE(::kill(pid_t(process.processId()), SIGKILL), 0);
#endif
        process.waitForFinished();
        QVERIFY(!partsBeside(archive).isEmpty());

        const Run again = cli(packArguments(archive));
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(filesIn(m_dir.filePath("killed")), QStringList{"pack.zip"});
#ifndef Q_OS_WIN
        QCOMPARE(modeOf(archive), mode_t(0600));
#endif
        QCOMPARE(entryNames(readZip(archive)), demoArchiveNames());
    }

    // Past a file-size limit (SIGXFSZ, a full disk alike) a write fails with the system's
    // reason and the run reports it as any failure, naming the file the user asked for; nothing
    // partial is left, an old archive stays as it was.
    void aFileSizeLimitIsAFailureNotAKill_data() {
        QTest::addColumn<bool>("sfx");
        QTest::addColumn<QString>("name");
        QTest::newRow("the zip") << false << "pack.zip";
        QTest::newRow("the program") << true << "pack.zip";
        QTest::newRow("a pak") << false << "pak0.pak";
    }
    void aFileSizeLimitIsAFailureNotAKill() {
        QFETCH(bool, sfx);
        QFETCH(QString, name);
#ifdef Q_OS_WIN
        QSKIP("Windows has no file-size limit of a process (ulimit -f) to make a write fail");
#else
        if (sfx && !hasStub())
            QSKIP("this build has no self-extractor stub");
        QTemporaryDir work;
        const QString archive = work.filePath(name);
        // 32 KB: the zip of the two demo maps (15 KB) fits, a program (the stub alone is larger)
        // or the big package does not.
        QStringList arguments = sfx ? packArguments(archive) << "--sfx" : bigPackArguments(archive);
        if (name.endsWith(".pak"))
            arguments << "--pak";
        if (!sfx)
            writeFile(archive, "the old archive");
        const Run run = cliWithFileSizeLimit(64, arguments, work.path());
        QCOMPARE(run.exitCode, 1);
        if (sfx) {
            const QString program = work.filePath("pack.exe");
            QCOMPARE(run.err,
                     "Error: The conversion to a self-extracting program failed: The program " +
                         program + " cannot be written: File too large.\nThe zip archive " +
                         archive + " was kept.\n");
            QCOMPARE(filesIn(work.path()), QStringList{"pack.zip"});
        } else {
            QCOMPARE(run.err, "Error: Cannot write the archive " + archive +
                                  (name.endsWith(".pak") ? ": File too large\n"
                                                         : ": Write error: File too large\n") +
                                  archive + " was left as it was.\n");
            QCOMPARE(readFile(archive), QByteArray("the old archive"));
            QCOMPARE(filesIn(work.path()), QStringList{name});
        }
#endif
    }
};

QTEST_GUILESS_MAIN(TestPackCli)
#include "test_pack_cli.moc"
