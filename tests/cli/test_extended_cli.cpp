// tolvex-cli with the extended search, run as a user would on the small install of
// support/gamefixtures.h: scan explains every line, pack writes exactly what the map loads that
// the game does not ship, a .pkz relative to the game folder, and --game takes one rule.
#include "support/desktoptest.h"
#include "support/gamefixtures.h"
#include "support/ziptestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Install {
    QTemporaryDir dir;
    GameFixture game{dir.filePath("q2")};
    QString work = dir.filePath("work");

    // Empty stock lists: the game's paks decide.
    Install() {
        QDir().mkpath(work);
        for (const char* list : {"skys.txt", "sounds.txt", "textures.txt"})
            writeFile(dir.filePath("lists/") + list, "");
    }
    ProgramRun cli(const QStringList& arguments) {
        return runProgram(builtCli(),
                          QStringList{arguments.first(), "--install", game.root, "--maps",
                                      game.maps(), "--stock", dir.filePath("lists")} +
                              arguments.mid(1),
                          work);
    }
    QStringList lines(const ProgramRun& run) const {
        return QString::fromLocal8Bit(run.out).split('\n', Qt::SkipEmptyParts);
    }
    // Makes the missing files of the test map exist, so that every file it names is there.
    void completeIt() const {
        writeFile(game.base("sound/custom/gone.wav"), "RIFF");
        writeFile(game.base("models/custom/skin2.pcx"), "pcx");
        writeFile(game.base("textures/custom/modwall.wal"), makeAnimatedWal(""));
    }
};

QStringList withoutRoot(const QStringList& entries, const QString& root) {
    QStringList names;
    for (const QString& entry : entries)
        names << entry.mid(root.size());
    return names;
}
} // namespace

class TestExtendedCli : public QObject {
    Q_OBJECT
private slots:
    // --why explains every line: after the entry and its Exists, why it is there.
    void scanExplainsEveryLine() {
        Install install;
        const ProgramRun run = install.cli({"scan", "--extended", "--why", "--exists", "test.bsp"});
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.status, 0);
        const QStringList lines = install.lines(run);
        QCOMPARE(lines.size(), testMapPackage().size());
        QStringList missing;
        for (const QString& line : lines) {
            const QStringList columns = line.split('\t');
            QCOMPARE(columns.size(), 4);
            QVERIFY2(columns[3].startsWith("test.bsp: "), qPrintable(line));
            if (columns[1] == "No")
                missing << columns[0];
        }
        QCOMPARE(missing,
                 QStringList({"/baseq2/models/custom/skin2.pcx", "/baseq2/sound/custom/gone.wav",
                              "/baseq2/textures/custom/modwall.wal"}));
        QVERIFY(
            lines.contains("/baseq2/models/custom/skin.pcx\tYes\t" +
                           QDir::toNativeSeparators(install.game.base("models/custom/skin.pcx")) +
                           "\ttest.bsp: skin of models/custom/tris.md2"));

        // Several reasons are joined by "; "; --json gives them as a list.
        const ProgramRun both = install.cli({"scan", "--extended", "--why", "test.bsp", "test.map",
                                             "--include", "/baseq2/maps/<MAP>.nav"});
        QVERIFY(install.lines(both).contains(
            "/baseq2/maps/test.nav\ttest.bsp: companion; test.map: companion; include rule "
            "/baseq2/maps/<MAP>.nav"));
        const ProgramRun json =
            install.cli({"scan", "--extended", "--why", "--json", "test.bsp", "test.map"});
        const QJsonArray entries =
            QJsonDocument::fromJson(json.out).object()["customList"].toArray();
        QCOMPARE(entries.size(), testMapPackage().size());
        for (const QJsonValue& entry : entries)
            if (entry["entry"] == "/baseq2/env/dusk_up.png")
                QCOMPARE(entry["reasons"].toArray(),
                         QJsonArray({"test.bsp: entity 0 worldspawn sky",
                                     "test.map: entity 0 worldspawn sky"}));
        // Without --why the output is the one it always was.
        const ProgramRun plain = install.cli({"scan", "--json", "test.bsp"});
        QVERIFY(!plain.out.contains("reasons"));
    }

    // On an install where every file the map names exists, the zip holds exactly the files the
    // map loads that the game's packs do not; a .pkz and a .pak the same, relative to the game
    // folder. A zip's name gets ".zip" only without an extension; a .pkz's or .pak's gets its
    // extension unless it has it.
    void packHoldsExactlyWhatTheMapLoads_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("root");
        QTest::newRow("zip") << QStringList() << "test"
                             << "test.zip"
                             << "/";
        QTest::newRow("zip, a version in the name") << QStringList() << "test_v1.2"
                                                    << "test_v1.2"
                                                    << "/";
        QTest::newRow("pkz") << QStringList{"--pkz"} << "test"
                             << "test.pkz"
                             << "/baseq2/";
        QTest::newRow("pkz, a version in the name") << QStringList{"--pkz"} << "test_v1.2"
                                                    << "test_v1.2.pkz"
                                                    << "/baseq2/";
        QTest::newRow("pkz, named .PKZ") << QStringList{"--pkz"} << "test.PKZ"
                                         << "test.PKZ"
                                         << "/baseq2/";
        QTest::newRow("pak") << QStringList{"--pak"} << "test"
                             << "test.pak"
                             << "/baseq2/";
        QTest::newRow("pak, a version in the name") << QStringList{"--pak"} << "test_v1.2"
                                                    << "test_v1.2.pak"
                                                    << "/baseq2/";
    }
    void packHoldsExactlyWhatTheMapLoads() {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QString, archive);
        QFETCH(QString, root);
        Install install;
        install.completeIt();
        const ProgramRun run =
            install.cli(QStringList{"pack", "--extended", "-o", output, "test.bsp"} + options);
        QCOMPARE(run.status, 0);
        QCOMPARE(QDir(install.work).entryList(QDir::Files), QStringList{archive});
        const QString path = install.work + "/" + archive;
        QStringList names;
        if (archive.endsWith(".pak")) {
            names = pakEntryNames(path);
            QVERIFY(run.err.contains("Warning: The original engine loads only the paks named "
                                     "pak0.pak to pak9.pak; give " +
                                     archive + " one of those names in the game folder."));
        } else {
            names = entryNames(readZip(path));
            QCOMPARE(peerArchiveCheck(path), QString());
        }
        names.sort(Qt::CaseInsensitive);
        QCOMPARE(names, withoutRoot(testMapPackage(), root));
    }

    // One rule for a game folder's name, in scan, pack and stock-lists; --game with the
    // extended search only; a .pkz is not converted.
    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString notAFolder =
            "tolvex-cli: --game takes the name of one folder of the install, not '../x'";
        QTest::newRow("scan") << QStringList{"scan", "--extended", "--game", "../x"} << notAFolder;
        QTest::newRow("pack") << QStringList{"pack", "-o", "p", "--extended", "--game", "../x"}
                              << notAFolder;
        QTest::newRow("stock-lists") << QStringList{"stock-lists", "--game", "../x"} << notAFolder;
        QTest::newRow("a drive") << QStringList{"scan", "--extended", "--game", "c:mod"}
                                 << "tolvex-cli: --game takes the name of one folder of the "
                                    "install, not 'c:mod'";
        QTest::newRow("without --extended")
            << QStringList{"scan", "--game", "mymod"} << "tolvex-cli: --game works with --extended";
        QTest::newRow("pkz and sfx")
            << QStringList{"pack", "-o", "p", "--pkz", "--sfx"}
            << "tolvex-cli: --pkz and --sfx do not go together: a .pkz is dropped into the game "
               "folder as it is";
        const QString pakAlone = "tolvex-cli: --pak goes with neither --sfx nor --pkz: a .pak is "
                                 "dropped into the game folder as it is";
        QTest::newRow("pak and sfx")
            << QStringList{"pack", "-o", "p", "--pak", "--sfx"} << pakAlone;
        QTest::newRow("pak and pkz")
            << QStringList{"pack", "-o", "p", "--pak", "--pkz"} << pakAlone;
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        Install install;
        QStringList all = arguments;
        if (arguments.first() == "stock-lists")
            all << "--install" << install.game.root;
        const ProgramRun run = runProgram(builtCli(), all, install.work);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err.value(0), error);
        QVERIFY(QDir(install.work).entryList(QDir::Files).isEmpty());
    }

    // The classname lists come with the program: a map's classnames are checked against the
    // game it is packed for, and the warning comes with the scan's other messages.
    void classnamesAreCheckedAgainstTheGame_data() {
        QTest::addColumn<QStringList>("game");
        QTest::addColumn<QStringList>("err");
        QTest::newRow("the original game")
            << QStringList()
            << QStringList{"Warning: c.bsp: the original game does not know these classnames, "
                           "which spawn nothing there: The Reckoning, re-release: monster_gekk."};
        QTest::newRow("The Reckoning") << QStringList{"--game", "xatrix"} << QStringList();
    }
    void classnamesAreCheckedAgainstTheGame() {
        QFETCH(QStringList, game);
        QFETCH(QStringList, err);
        Install install;
        QDir().mkpath(install.game.root + "/xatrix");
        writeFile(install.game.base("maps/c.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" "
                              "\"monster_gekk\"\n}\n"));
        const ProgramRun run = install.cli(QStringList{"scan", "--extended", "c.bsp"} + game);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err.filter(QRegularExpression(".")), err);
    }

    // The game folder comes from --game, else from [Scan] Game= of ./tolvex.ini.
    void theGameOfTheSettingsFile() {
        Install install;
        writeFile(install.work + "/tolvex.ini", "[Scan]\r\nGame=mymod\r\n");
        const ProgramRun run = install.cli({"scan", "--extended", "test.bsp"});
        QCOMPARE(run.status, 0);
        QCOMPARE(install.lines(run), modTestMapPackage());
        const ProgramRun given =
            install.cli({"scan", "--extended", "--game", "baseq2", "test.bsp"});
        QCOMPARE(install.lines(given), testMapPackage());
        // The standard scan knows no game folder.
        QCOMPARE(install.lines(install.cli({"scan", "test.bsp"})), standardTestMapPackage());
    }
};

QTEST_GUILESS_MAIN(TestExtendedCli)
#include "test_extended_cli.moc"
