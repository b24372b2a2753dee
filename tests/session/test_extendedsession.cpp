// The session with the extended search: the reasons stay in step with the include list
// commands, the game's paks are read once and again only when they change, the settings file
// keeps the search's switch and game, and a pack for the game folder is written from it.
#include "core/inifile.h"
#include "session/packagesession.h"
#include "session/scansettings.h"
#include "support/gamefixtures.h"
#include "support/ziptestutil.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
struct Session {
    QTemporaryDir dir;
    GameFixture game{dir.filePath("q2")};
    RecordingSink sink;
    PackageSession session{sink};

    Session() {
        session.directories().programDir = dir.path();
        session.directories().gameInstallDir = game.root;
        session.directories().defaultMapDir = game.maps();
        session.options().extended = true;
    }
    QList<int> rescan() {
        NoProgress progress;
        return session.rescan(progress);
    }
};
} // namespace

class TestExtendedSession : public QObject {
    Q_OBJECT
private slots:
    // An include rule's entries carry the rule as their reason from the moment it is added,
    // through a rescan, until it is withdrawn; a file rule too.
    void reasonsFollowTheIncludeList() {
        Session s;
        s.session.addMapName("test.bsp");
        s.rescan();
        const QString nav = "/baseq2/maps/test.nav";
        QCOMPARE(s.session.customList().reasonsOf(nav), QStringList{"test.bsp: companion"});
        s.session.addRule("/baseq2/maps/<MAP>.nav");
        QCOMPARE(s.session.customList().reasonsOf(nav),
                 QStringList({"test.bsp: companion", "include rule /baseq2/maps/<MAP>.nav"}));
        s.session.addFileRule("/baseq2/docs/<map>.txt");
        QCOMPARE(s.session.customList().reasonsOf("/baseq2/docs/<MAP>.txt"),
                 QStringList{"include rule /baseq2/docs/<map>.txt"});
        s.rescan();
        QCOMPARE(s.session.customList().reasonsOf(nav),
                 QStringList({"test.bsp: companion", "include rule /baseq2/maps/<MAP>.nav"}));
        // Withdrawn, the entry leaves the custom list with its reasons; a rescan brings both
        // back as the scan finds them.
        s.session.withdrawRules({0});
        QVERIFY(!s.session.customList().contains(nav));
        QCOMPARE(s.session.customList().reasonsOf(nav), QStringList());
        s.rescan();
        QCOMPARE(s.session.customList().reasonsOf(nav), QStringList{"test.bsp: companion"});

        const QString list = s.dir.filePath("rules.dil");
        writeFile(list, "/baseq2/<MAP>.cfg\r\n");
        QVERIFY(s.session.loadIncludeList(list));
        QCOMPARE(s.session.customList().reasonsOf("/baseq2/test.cfg"),
                 QStringList{"include rule /baseq2/<MAP>.cfg"});
        s.session.freeLists();
        QCOMPARE(s.session.customList().reasonsOf(nav), QStringList());
    }

    // A damaged pak is reported when the paks are read: once for many scans, again once the
    // pak files change.
    void paksAreReadAgainOnlyWhenTheyChange() {
        Session s;
        writeFile(s.game.base("pak1.pak"), "PACK but not one");
        s.session.addMapName("test.bsp");
        s.rescan();
        s.rescan();
        QCOMPARE(s.sink.lines().filter("pak1.pak").size(), 1);
        // It stays among each scan's notes while those paks are used.
        QCOMPARE(s.session.searchNotes().filter("pak1.pak").size(), 1);
        writeFile(s.game.base("pak2.pak"), makePak({}));
        s.rescan();
        QCOMPARE(s.sink.lines().filter("pak1.pak").size(), 2);
        // Another game folder is another game.
        s.session.options().game = "mymod";
        s.rescan();
        QCOMPARE(s.sink.lines().filter("pak1.pak").size(), 3);
        QVERIFY(s.session.customList().contains("/mymod/maps/test.bsp"));
    }

    // Kept apart (as the window keeps them), the notes of the paks and of the maps reach the
    // sink no more; the readers' messages still do.
    void notesKeptApartLeaveTheSink() {
        Session s;
        s.session.setKeepingNotesApart(true);
        writeFile(s.game.base("pak1.pak"), "PACK but not one");
        writeFile(s.game.base("maps/bad.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n\"model\" \"../x.md2\"\n}\n"));
        writeFile(s.game.base("maps/broken.bsp"), "IBSP");
        s.session.addMapName("bad.bsp");
        s.session.addMapName("broken.bsp");
        s.rescan();
        QCOMPARE(s.sink.lines(), QStringList{"Error: File I/O error."});
        const QStringList notes = s.session.searchNotes();
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes[0].startsWith("Damaged pak file "));
        QCOMPARE(notes[1], QString("bad.bsp: \"../x.md2\" (entity 0 worldspawn model) points "
                                   "outside the game folder and is left out."));
        s.rescan();
        QCOMPARE(s.session.searchNotes(), notes);
        // The standard scan has none.
        s.session.options().extended = false;
        s.rescan();
        QCOMPARE(s.session.searchNotes(), QStringList());
    }

    void settingsFileKeepsTheSwitchAndTheGame_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("none") << QByteArray() << false << "baseq2" << QStringList();
        QTest::newRow("on, a mod") << QByteArray("[Scan]\r\nExtended=1\r\nGame=mymod\r\n") << true
                                   << "mymod" << QStringList();
        QTest::newRow("other values are off, empty game is baseq2")
            << QByteArray("[Scan]\r\nExtended=yes\r\nGame=\r\n") << false << "baseq2"
            << QStringList();
        QTest::newRow("a game that is no folder name")
            << QByteArray("[scan]\r\nextended=1\r\ngame=../elsewhere\r\n") << true << "baseq2"
            << QStringList{"Warning: [Scan] Game=../elsewhere in tolvex.ini is not the name of "
                           "one folder of the install; baseq2 is used."};
        QTest::newRow("a game with terminal controls")
            << QByteArray("[Scan]\r\nGame=\x1b]0;pwned\x07\r\n") << false << "baseq2"
            << QStringList{"Warning: [Scan] Game=\\x1B]0;pwned\\x07 in tolvex.ini is not the "
                           "name of one folder of the install; baseq2 is used."};
    }
    void settingsFileKeepsTheSwitchAndTheGame() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, extended);
        QFETCH(QString, game);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        const QString path = settingsFilePath(dir.path());
        if (!ini.isNull())
            writeFile(path, ini);
        ScanOptions options;
        RecordingSink sink;
        readScanSettings(path, options, sink);
        QCOMPARE(options.extended, extended);
        QCOMPARE(options.game, game);
        QCOMPARE(sink.lines(), messages);

        writeExtendedSetting(path, !extended);
        readScanSettings(path, options, sink);
        QCOMPARE(options.extended, !extended);
        QCOMPARE(options.game, game);
    }

    // A game folder has one spelling in the package, the one on disk, whatever letter case the
    // game was given in: the map's own files go where the rest goes.
    void oneSpellingOfTheGameFolder_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("folder"); // of the map's files and the mod's own
        QTest::newRow("the base game in capitals") << "BASEQ2"
                                                   << "baseq2";
        QTest::newRow("a mod in capitals") << "MYMOD"
                                           << "mymod";
    }
    void oneSpellingOfTheGameFolder() {
        QFETCH(QString, game);
        QFETCH(QString, folder);
        Session s;
        s.session.options().game = game;
        s.session.addMapName("test.bsp");
        s.rescan();
        QCOMPARE(s.sink.lines(), QStringList());
        QStringList expected = folder == "mymod" ? modTestMapPackage() : testMapPackage();
        QCOMPARE(s.session.customList().toStringList(), expected);
    }

    // The session packs for the game folder of its options: for a mod, what the mod holds and
    // what baseq2 holds loose, relative to the game folder.
    void aPackForTheGameFolder() {
        Session s;
        s.session.options().game = "mymod";
        s.session.directories().defaultMapDir = s.game.mod("maps");
        writeFile(s.game.mod("maps/test.bsp"), readFile(s.game.base("maps/test.bsp")));
        s.session.addMapName("test.bsp");
        s.rescan();
        const QString archive = s.dir.filePath("test.pkz");
        PackRequest request;
        request.archivePath = archive;
        request.gameRelative = true;
        const PackOutcome outcome = s.session.pack(request);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // Every file of the package that is there, the mod's and baseq2's alike, relative to the
        // game folder.
        QStringList expected;
        for (const QString& entry : testMapPackage())
            if (!entry.endsWith("/wall.wal") && !entry.endsWith("/gone.wav") &&
                !entry.endsWith("/skin2.pcx"))
                expected << entry.mid(QStringLiteral("/baseq2/").size());
        QStringList names = entryNames(readZip(archive));
        names.sort(Qt::CaseInsensitive);
        QCOMPARE(names, expected);
    }
};

QTEST_GUILESS_MAIN(TestExtendedSession)
#include "test_extendedsession.moc"
