// tolvex-cli as a black box: the built program run in a folder of its own, its standard output,
// standard error and exit status.
#include "support/desktoptest.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Starts the built command line program as a separate process and judges it by its two output
// streams and its exit status. Each test makes a temporary working folder, so the settings file
// and stock lists found there are the ones the test put in, and no state passes between tests.
// runCli starts the program and turns the result into a Run, which the tests compare with whole
// expected lists, so an extra or misplaced line fails as well as a missing one. The maps are
// fixtures, read in place through --maps or copied into the working folder.
const QString kCompiled = QStringLiteral("q2/spirit-quake-maps-gpl/compiled");

// The result of one run. The line list drops empty lines, so a test that cares about line ends or
// encoding has to look at the raw bytes.
struct Run {
    QStringList out;
    QStringList err;
    int status = -1;
    QByteArray rawOut;
};

// Runs tolvex-cli with the arguments in `workDir` (its ./tolvex.ini and stock lists count).
Run runCli(const QString& workDir, const QStringList& arguments) {
    const ProgramRun program =
        runProgram(builtCli(), arguments, workDir, QProcessEnvironment::systemEnvironment(), 60000);
    // A negative status means there is no exit status to compare. qFatal ends the whole test
    // program here, since a helper that returns a value cannot fail just the current test.
    if (program.status < 0)
        qFatal("tolvex-cli did not finish");
    Run run;
    run.rawOut = program.out;
    // Decoded with the system's 8-bit encoding, which is enough for ASCII names; a test with other
    // letters decodes rawOut itself.
    run.out = QString::fromLocal8Bit(run.rawOut).split('\n', Qt::SkipEmptyParts);
    run.err = program.err;
    run.status = program.status;
    return run;
}

// The entries for one sky: six sides in two formats, so twelve names. For "unit1_" the list starts
// with /baseq2/env/unit1_bk.pcx and /baseq2/env/unit1_bk.tga.
QStringList skyEntries(const QString& sky) {
    QStringList out;
    for (const char* suffix : {"bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga", "bk.pcx",
                               "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx"})
        out << "/baseq2/env/" + sky + suffix;
    // The loop adds all the tga names before the pcx ones, while the program lists its entries in
    // alphabetical order without regard to case.
    out.sort(Qt::CaseInsensitive);
    return out;
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Letters beyond ASCII, and beyond any 8-bit code page, in the arguments reach the program
    // whole (on Windows its wide command line) and come back whole in its output (UTF-8 where it
    // is not a console).
    void namesBeyondAsciiInArgumentsAndOutput() {
        QTemporaryDir work;
        const QString maps = work.filePath(QString::fromUtf8("\u041a\u0430\u0440\u0442\u044b"));
        const QString map = QString::fromUtf8("Caf\u00e9 \u03a9.bsp");
        QVERIFY(QDir().mkpath(maps));
        // A real map under the new name, so the scan has a readable file to open and standard
        // error can be expected to stay empty.
        QVERIFY(QFile::copy(repoFixture(kCompiled + "/spirit2dm1.bsp"), maps + "/" + map));
        // Sky, sounds and textures are switched off, which leaves the map's own entry as the one
        // line to compare.
        const Run run = runCli(work.path(), {"scan", "--install", work.path(), "--maps", maps,
                                             "--stock", sourceDataDir(), "--no-sky", "--no-sounds",
                                             "--no-textures", "--exists", map});
        QCOMPARE(run.err, QStringList{});
        QCOMPARE(run.status, 0);
        // Decoded as UTF-8 from the raw bytes, because run.out went through the local encoding.
        // The answer is No since the map lies in the map folder, and the install has no
        // baseq2/maps.
        QCOMPARE(QString::fromUtf8(run.rawOut).split('\n', Qt::SkipEmptyParts),
                 QStringList{"/baseq2/maps/" + map + "\tNo\t" +
                             QDir::toNativeSeparators(work.filePath("baseq2/maps/" + map))});
    }

    void scanPrintsTheCustomListInItsOrder() {
        QTemporaryDir work;
        const Run run =
            runCli(work.path(), {"scan", "--install", work.path(), "--maps", repoFixture(kCompiled),
                                 "--stock", sourceDataDir(), "spirit2dm7.bsp"});
        QCOMPARE(run.err, QStringList{});
        QCOMPARE(run.status, 0);
        // With the shipped stock lists in use, what remains is the map's own material: the twelve
        // sky files, then the map, its sounds and its textures.
        QCOMPARE(run.out,
                 skyEntries("spirit2dm7/skybox_") +
                     QStringList({"/baseq2/maps/spirit2dm7.bsp", "/baseq2/sound/spirit2dm7/fan.wav",
                                  "/baseq2/sound/spirit2dm7/flow.wav",
                                  "/baseq2/sound/spirit2dm7/machine.wav",
                                  "/baseq2/sound/spirit2dm7/wind.wav",
                                  "/baseq2/textures/spirit2dm7/dry_grass.wal",
                                  "/baseq2/textures/spirit2dm7/q2rl_blum13_1.wal",
                                  "/baseq2/textures/spirit2dm7/trans.wal"}));
        // Splitting into lines hides whether the last one was ended, so the raw bytes are checked:
        // a line feed at the end and no carriage return anywhere.
        QVERIFY(run.rawOut.endsWith("\n") && !run.rawOut.contains('\r'));
    }

    // Messages go to standard error as "Kind: text", in order; the scan still did its job.
    void messagesOnStandardError() {
        QTemporaryDir work;
        // The file exists but does not hold a readable map. It causes the I/O error below and
        // still stays in the map list.
        writeFile(work.filePath("maps/bad.bsp"), "PSBI and nothing more, but long enough? no");
        QVERIFY(placeFixture(repoFixture(kCompiled + "/spirit2dm1.bsp"),
                             work.filePath("maps/spirit2dm1.bsp")));
        // The stock folder does not exist, one map is missing, one is damaged, and the good one is
        // typed in a different letter case from its file.
        const Run run = runCli(work.path(), {"scan", "--install", work.path(), "--maps", "maps",
                                             "--stock", "nowhere", "gone.bsp", "bad.bsp",
                                             "Spirit2dm1.BSP", "--include", "/baseq2/<MAP>.txt"});
        // The order follows the stages of the work, not the arguments: stock lists first, then the
        // error from the damaged map, then the missing map, although gone.bsp was typed before
        // bad.bsp.
        QCOMPARE(
            run.err,
            QStringList({"Warning: File skys.txt access error",
                         "Warning: File sounds.txt access error",
                         "Warning: File textures.txt access error", "Error: File I/O error.",
                         "Information: gone.bsp  not found and will be removed from map list."}));
        // Warnings, a damaged map and a dropped one do not make the scan a failure.
        QCOMPARE(run.status, 0);
        // Without stock lists the stock sky and the 32 stock textures count as custom; the rule
        // is expanded for the maps that stay, the damaged one too.
        QStringList others = run.out;
        // removeIf returns how many entries it took out, so this checks the number of textures and
        // clears them away for the exact comparison that follows.
        QCOMPARE(
            others.removeIf([](const QString& e) { return e.startsWith("/baseq2/textures/"); }),
            32);
        // The rule gives a line for bad and one for Spirit2dm1, and none for the map that was
        // dropped. The name keeps its typed capital, while the extension comes out in lower case.
        QCOMPARE(others, QStringList{"/baseq2/bad.txt"} + skyEntries("unit1_") +
                             QStringList({"/baseq2/maps/bad.bsp", "/baseq2/maps/Spirit2dm1.bsp",
                                          "/baseq2/Spirit2dm1.txt"}));
    }

    // Defaults come from ./tolvex.ini; the stock lists from the current folder, then the
    // installed data; --exists names the file found whatever its letter case.
    void settingsFileDefaultsAndExists() {
        QTemporaryDir work;
        const QString install = work.filePath("q2");
        // One letter is content enough, because this copy is just looked for by name; the map that
        // gets scanned comes from DefaultMapDir.
        writeFile(install + "/BaseQ2/Maps/Spirit2dm1.BSP", "x");
        writeFile(work.filePath("tolvex.ini"),
                  QStringLiteral("[Path]\r\nGameInstallDir=%1\r\nDefaultMapDir=%2\r\n")
                      .arg(install, repoFixture(kCompiled))
                      .toLocal8Bit());
        // Neither --install, --maps nor --stock is given, so the two folders must come from the
        // settings file and the stock lists from the installed data.
        const Run run = runCli(work.path(), {"scan", "--exists", "--with-txt", "spirit2dm1.bsp"});
        QCOMPARE(run.err, QStringList{});
        // A file that is found is shown with its spelling on disk, BaseQ2/Maps; one that is not
        // found is shown with the path built from the entry. No sky or texture appears, so the
        // stock lists were in use.
        QCOMPARE(
            run.out,
            QStringList({"/baseq2/maps/spirit2dm1.bsp\tYes\t" +
                             QDir::toNativeSeparators(install + "/BaseQ2/Maps/Spirit2dm1.BSP"),
                         "/baseq2/txt/spirit2dm1.txt\tNo\t" +
                             QDir::toNativeSeparators(install + "/baseq2/txt/spirit2dm1.txt")}));
    }

    // Map list and include list files as the window loads them; MAP arguments join the map list
    // as the picker adds them; --include rules come after the include list file's.
    void listFilesAndJson() {
        QTemporaryDir work;
        // Blanks and a tab round a name, an empty line and mixed line ends, all of which have to
        // vanish on loading.
        writeFile(work.filePath("maps.dml"),
                  " spirit2dm5.bsp\t\r\n\r\nspirit2dm1.bsp\nmissing.bsp\r\n");
        writeFile(work.filePath("rules.txt"), "  /baseq2/maps/<MAP>.cfg \r\n\r\n/readme.txt\r\n");
        // The arguments repeat things on purpose: SPIRIT2DM1.bsp is in the map list file,
        // spirit2dm4.bsp comes twice in different case, and /readme.TXT repeats a rule of the
        // include file. The placeholder is also given in lower case.
        const Run run =
            runCli(work.path(), {"scan",          "--json",         "--install",
                                 work.path(),     "--maps",         repoFixture(kCompiled),
                                 "--stock",       sourceDataDir(),  "--map-list",
                                 "maps.dml",      "--include-list", "rules.txt",
                                 "--include",     "/z/<map>.x",     "--include",
                                 "/readme.TXT",   "--no-sky",       "--no-sounds",
                                 "--no-textures", "SPIRIT2DM1.bsp", "spirit2dm4.bsp",
                                 "Spirit2dm4.bsp"});
        QCOMPARE(run.status, 0);
        // The warning's text holds a line break.
        QCOMPARE(run.err,
                 QStringList(
                     {"Warning: Loading a file with its extension name other than default 'dil'",
                      "is not suggested. You have been warned!",
                      "Information: missing.bsp  not found and will be removed from map list."}));
        // Text that is not valid JSON gives an empty object here, and the list comparisons below
        // then fail.
        const QJsonObject json = QJsonDocument::fromJson(run.rawOut).object();
        QStringList mapList, customList;
        for (const QJsonValue& v : json["mapList"].toArray())
            mapList << v.toString();
        // The custom list holds objects; just the entry of each is compared.
        for (const QJsonValue& v : json["customList"].toArray())
            customList << v.toObject()["entry"].toString();
        // Sorted and without repeats, in the spelling that came first. The missing map has moved
        // to removedMaps.
        QCOMPARE(mapList, QStringList({"spirit2dm1.bsp", "spirit2dm4.bsp", "spirit2dm5.bsp"}));
        QCOMPARE(json["removedMaps"].toArray(), QJsonArray{"missing.bsp"});
        // Three maps give a .bsp, a .cfg and a .x entry each, and the rule without a placeholder
        // adds one line, not one per map: 3 * 3 + 1 = 10.
        QCOMPARE(
            customList,
            QStringList({"/baseq2/maps/spirit2dm1.bsp", "/baseq2/maps/spirit2dm1.cfg",
                         "/baseq2/maps/spirit2dm4.bsp", "/baseq2/maps/spirit2dm4.cfg",
                         "/baseq2/maps/spirit2dm5.bsp", "/baseq2/maps/spirit2dm5.cfg",
                         "/readme.txt", "/z/spirit2dm1.x", "/z/spirit2dm4.x", "/z/spirit2dm5.x"}));
        // Two messages, although standard error showed three lines: the line break belongs to the
        // warning's text.
        QCOMPARE(json["messages"].toArray().size(), 2);
    }

    // With --no-bsp the map itself is left out, but the .map and .txt names derived from it are
    // still listed.
    void includeOptionsOnly() {
        QTemporaryDir work;
        const Run run =
            runCli(work.path(), {"scan", "--install", work.path(), "--maps", repoFixture(kCompiled),
                                 "--stock", sourceDataDir(), "--no-bsp", "--with-map", "--with-txt",
                                 "--no-sky", "--no-sounds", "--no-textures", "spirit2dm5.bsp"});
        QCOMPARE(run.out,
                 QStringList({"/baseq2/maps/spirit2dm5.map", "/baseq2/txt/spirit2dm5.txt"}));
    }

    // What went wrong, said first: a list file, no usable install or map folder (each saying
    // how to give it), a command or option mistyped (as typed, with the nearest one offered).
    void failuresAndUsage_data() {
        // Status 1 stands for a file or folder that cannot be used, status 2 for a command line
        // that is wrong in itself.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstError");
        QTest::newRow("map list file missing")
            << QStringList{"scan",          "--install",  ".",       "--stock",
                           sourceDataDir(), "--map-list", "none.dml"}
            << 1 << "Error: Cannot open file none.dml";
        QTest::newRow("no install given")
            << QStringList{"scan", "x.bsp"} << 1
            << "Error: No game install directory: there is no tolvex.ini in the current "
               "directory, and no --install DIR was given. Give the folder that holds quake2.exe "
               "or baseq2 with --install DIR, or set it in Tolvex's Option > Directories... "
               "started here.";
        QTest::newRow("install not there")
            << QStringList{"pack", "-o", "p.zip", "--install", "nowhere", "x.bsp"} << 1
            << "Error: The game install directory \"nowhere\" (--install) does not exist. Give "
               "the folder that holds quake2.exe or baseq2 with --install DIR.";
        // The install folder exists but is empty, so the map folder assumed from it, baseq2/maps,
        // is the first thing missing.
        QTest::newRow("map folder not there")
            << QStringList{"scan", "--install", ".", "x.bsp"} << 1
            << "Error: The map directory \"" + QDir::toNativeSeparators("./baseq2/maps") +
                   "\" (the install's baseq2/maps) does not exist. Give the folder that holds the "
                   "maps with --maps DIR.";
        QTest::newRow("no command")
            << QStringList{} << 2 << "Usage: tolvex-cli COMMAND [OPTIONS] [MAP...]";
        // Nothing close to "zap" exists, so no suggestion follows; the next row is near enough to
        // scan to get one.
        QTest::newRow("unknown command")
            << QStringList{"zap"} << 2 << "tolvex-cli: unknown command 'zap'";
        QTest::newRow("mistyped command")
            << QStringList{"scna"} << 2
            << "tolvex-cli: unknown command 'scna' (did you mean scan?)";
        // The message names the option without its value: the text from the equals sign on is cut
        // off.
        QTest::newRow("unknown option")
            << QStringList{"scan", "--colour=red"} << 2 << "tolvex-cli: unknown option '--colour'";
        QTest::newRow("mistyped option")
            << QStringList{"scan", "--extnded"} << 2
            << "tolvex-cli: unknown option '--extnded' (did you mean --extended?)";
        QTest::newRow("letters swapped")
            << QStringList{"pack", "-o", "p.zip", "--strcit"} << 2
            << "tolvex-cli: unknown option '--strcit' (did you mean --strict?)";
        QTest::newRow("a long option after one dash")
            << QStringList{"scan", "-extended"} << 2
            << "tolvex-cli: unknown option '-extended' (did you mean --extended?)";
        QTest::newRow("option without value")
            << QStringList{"scan", "--maps"} << 2 << "tolvex-cli: Missing value after '--maps'.";
        QTest::newRow("rule ending in a separator")
            << QStringList{"scan", "--include", "/baseq2/"} << 2 << "Information: Incomplete rule.";
    }
    void failuresAndUsage() {
        QFETCH(QStringList, arguments);
        QTemporaryDir work;
        const Run run = runCli(work.path(), arguments);
        // QTEST compares with the column of that name in the current row, which is why status and
        // firstError are not fetched above.
        QTEST(run.status, "status");
        // Has to come before first(), which must not be called on an empty list.
        QVERIFY(!run.err.isEmpty());
        QTEST(run.err.first(), "firstError");
        // Standard output stays empty on failure, even when the usage text is shown, so a script
        // reading it gets no stray lines.
        QCOMPARE(run.out, QStringList{});
    }

    void help() {
        QTemporaryDir work;
        // One line per command, saying what it does.
        const Run top = runCli(work.path(), {"--help"});
        QCOMPARE(top.status, 0);
        // The first line is the usage line, and empty lines were dropped in splitting, so the
        // command table is items 1 to 5.
        QCOMPARE(top.out.mid(1, 5),
                 QStringList({"Commands:",
                              "  scan         print the package contents of the maps, one entry a "
                              "line",
                              "  pack         write the package into a zip (a self-extracting "
                              "program, a Quake 2 pack)",
                              "  stock-lists  write the stock lists from the game's own pak files",
                              "  demo         write a small demo install to try Tolvex on"}));

        const Run run = runCli(work.path(), {"scan", "--help"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.first(), QStringLiteral("Usage: tolvex-cli scan [OPTIONS] [MAP...]"));
        QVERIFY(run.out.join('\n').contains("--include-list FILE"));
        // Help that was asked for goes to standard output with status 0, unlike the usage shown
        // for a missing command, which goes to standard error with status 2.
        QCOMPARE(run.err, QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
