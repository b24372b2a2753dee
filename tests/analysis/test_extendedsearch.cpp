// The extended search through the scan: on a small install built here (support/gamefixtures.h)
// it finds every file the test map loads that the game's packs do not hold, with the reason for
// each; the user's game decides what is stock, a mod's folder comes first, bad files give one
// warning each and the search goes on. Then the real maps of the fixtures.
#include "analysis/extendedsearch.h"
#include "analysis/gamecontent.h"
#include "analysis/scan.h"
#include "support/gamefixtures.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
const QString kSpirit = QStringLiteral("q2/spirit-quake-maps-gpl/");

struct ExtendedScan {
    QTemporaryDir dir;
    GameFixture game{dir.path()};
    QString mapDir = game.maps();
    StockLists stock;
    MapFindings findings;
    PackageContents contents;
    RecordingSink sink;
    ScanOptions options;

    ExtendedScan() { options.extended = true; }

    QStringList run(QStringList maps, const QStringList& includes = {}) {
        NoProgress progress;
        const ScanInput input{
            mapDir, options, stock, includes, GamePaks::read(game.root, options.game, sink),
            0,      true};
        ScanMapList(maps, input, contents, findings, sink, progress);
        return sorted(contents.toStringList());
    }
    QStringList warnings() const {
        QStringList out;
        for (const RecordingSink::Entry& e : sink.entries)
            out << messageKindTitle(e.kind) + ": " + e.text;
        return out;
    }
    static QStringList sorted(QStringList list) {
        list.sort(Qt::CaseInsensitive);
        return list;
    }
};

// The test map's package without the entries that are no longer found.
QStringList testMapPackageWithout(const QStringList& gone) {
    QStringList entries = testMapPackage();
    for (const QString& entry : gone)
        entries.removeOne(entry);
    return entries;
}

QStringList replaced(QStringList entries, const QString& from, const QString& to) {
    for (QString& e : entries)
        if (e == from)
            e = to;
    return ExtendedScan::sorted(entries);
}
} // namespace

class TestExtendedSearch : public QObject {
    Q_OBJECT
private slots:
    // The compiled map and its source load the same files: the sky in each format there is, the
    // textures as .wal with the frames of their animation (the middle one read from the pak) and
    // their replacement .tga, the sounds, the model with both skins and a skin's replacement, the
    // sprite with its frame, the map's companions. Stock files, the editor's keys, brush models
    // and values that name no file are left out; missing files are listed.
    void findsWhatTheClientLoads_data() {
        QTest::addColumn<QString>("map");
        QTest::newRow("compiled map") << "test.bsp";
        QTest::newRow("map source") << "test.map";
    }
    void findsWhatTheClientLoads() {
        QFETCH(QString, map);
        ExtendedScan scan;
        QCOMPARE(scan.run({map}), testMapPackage());
        QCOMPARE(scan.warnings(), QStringList());
    }

    // Each entry says why it is there; an entry that two maps need, or that a rule adds too,
    // says so for each.
    void everyEntryKeepsItsReasons_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("texture") << "/baseq2/textures/custom/wall.wal"
                                 << QStringList{"test.bsp: face texture (texinfo)",
                                                "test.map: face line 10"};
        QTest::newRow("animation frame")
            << "/baseq2/textures/custom/fan3.wal"
            << QStringList{"test.bsp: animation after textures/custom/fan2.wal",
                           "test.map: animation after textures/custom/fan2.wal"};
        QTest::newRow("replacement")
            << "/baseq2/textures/custom/fan1.tga"
            << QStringList{"test.bsp: replacement of textures/custom/fan1.wal",
                           "test.map: replacement of textures/custom/fan1.wal"};
        QTest::newRow("sky") << "/baseq2/env/dusk_up.png"
                             << QStringList{"test.bsp: entity 0 worldspawn sky",
                                            "test.map: entity 0 worldspawn sky"};
        QTest::newRow("sound") << "/baseq2/sound/custom/gone.wav"
                               << QStringList{"test.bsp: entity 5 target_speaker noise",
                                              "test.map: entity 5 target_speaker noise"};
        QTest::newRow("skin") << "/baseq2/models/custom/skin2.pcx"
                              << QStringList{"test.bsp: skin of models/custom/tris.md2",
                                             "test.map: skin of models/custom/tris.md2"};
        QTest::newRow("sprite frame") << "/baseq2/sprites/custom/glow1.pcx"
                                      << QStringList{"test.bsp: frame of sprites/custom/glow.sp2",
                                                     "test.map: frame of sprites/custom/glow.sp2"};
        QTest::newRow("companion") << "/baseq2/maps/test.nav"
                                   << QStringList{"test.bsp: companion", "test.map: companion",
                                                  "include rule /baseq2/maps/<MAP>.nav"};
        QTest::newRow("map file") << "/baseq2/maps/test.bsp"
                                  << QStringList{"test.bsp: compiled map",
                                                 "test.map: compiled map"};
        QTest::newRow("rule only")
            << "/baseq2/readme.txt" << QStringList{"include rule /baseq2/readme.txt"};
    }
    void everyEntryKeepsItsReasons() {
        QFETCH(QString, entry);
        QFETCH(QStringList, reasons);
        ExtendedScan scan;
        scan.run({"test.bsp", "test.map"}, {"/baseq2/maps/<MAP>.nav", "/baseq2/readme.txt"});
        QCOMPARE(scan.contents.reasonsOf(entry), reasons);
    }

    // A mod: entries below /mymod/, the mod's pak and folder searched before baseq2's. The wall
    // ships in the mod's pak, the mod's own texture is found in its folder, what only baseq2
    // holds loose keeps its folder, and missing files are listed below the mod.
    void aModFolderComesFirst() {
        ExtendedScan scan;
        scan.options.game = "mymod";
        QStringList expected = testMapPackage();
        expected.removeOne("/baseq2/textures/custom/wall.wal");
        expected = replaced(expected, "/baseq2/maps/test.bsp", "/mymod/maps/test.bsp");
        expected = replaced(expected, "/baseq2/textures/custom/modwall.wal",
                            "/mymod/textures/custom/modwall.wal");
        expected =
            replaced(expected, "/baseq2/sound/custom/gone.wav", "/mymod/sound/custom/gone.wav");
        expected =
            replaced(expected, "/baseq2/models/custom/skin2.pcx", "/mymod/models/custom/skin2.pcx");
        QCOMPARE(scan.run({"test.bsp"}), expected);
        QCOMPARE(scan.warnings(), QStringList());
    }

    // Without one readable pak the shipped lists decide, as in the standard scan: what they
    // name is stock, the pak's frame is missing (and ends the animation), the zip's sound too.
    void withoutPaksTheStockListsDecide() {
        ExtendedScan scan;
        QVERIFY(QFile::remove(scan.game.base("pak0.pak")));
        QVERIFY(QFile::remove(scan.game.base("extra.pk3")));
        scan.stock.texture.setEntries({"e1u1/floor.wal"});
        scan.stock.sound.setEntries({"world/wind.wav"});
        QStringList expected = testMapPackage();
        expected.removeOne("/baseq2/textures/custom/fan3.wal");
        expected << "/baseq2/textures/custom/fan2.wal"
                 << "/baseq2/sound/world/zipped.wav"
                 // the stock model is not known to the lists: it is missing, its skins unread
                 << "/baseq2/models/items/stock/tris.md2";
        QCOMPARE(scan.run({"test.bsp"}), ExtendedScan::sorted(expected));
        QCOMPARE(scan.warnings(),
                 QStringList{"Warning: No pak file of the game could be read in \"" +
                             QDir::toNativeSeparators(scan.game.root) +
                             "\"; the stock lists decide what ships with the game."});
    }

    // The options leave out their kinds: no sky, textures or sounds when unticked; models and
    // companions come whatever they say.
    void optionsLeaveOutTheirKinds() {
        ExtendedScan scan;
        scan.options.sky = scan.options.textures = scan.options.sounds = false;
        QStringList expected;
        for (const QString& entry : testMapPackage())
            if (!entry.contains("/env/") && !entry.contains("/textures/") &&
                !entry.contains("/sound/"))
                expected << entry;
        QCOMPARE(scan.run({"test.bsp"}), expected);
    }

    // Damaged files give one warning each, naming the file, and the search goes on with the
    // rest; a file met by two maps is reported once.
    void badFilesGiveOneWarningEach_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("gone"); // the entries no longer found
        const QStringList skins{"/baseq2/models/custom/skin.pcx", "/baseq2/models/custom/skin.tga",
                                "/baseq2/models/custom/skin2.pcx"};
        QTest::newRow("short texture")
            << "textures/custom/fan1.wal" << QByteArray("too short for a header")
            << "The texture %1/baseq2/textures/custom/fan1.wal is damaged: it is shorter than a "
               "texture's header; its animation is not followed."
            << QStringList{"/baseq2/textures/custom/fan3.wal"};
        QTest::newRow("65535 skins")
            << "models/custom/tris.md2" << makeMd2({"models/custom/skin.pcx"}, 65535)
            << "The model %1/baseq2/models/custom/tris.md2 is damaged (65535 skins claimed, the "
               "game loads at most 32); its skins are not looked for."
            << skins;
        QTest::newRow("skins past the end")
            << "models/custom/tris.md2" << makeMd2({"models/custom/skin.pcx"}).left(100)
            << "The model %1/baseq2/models/custom/tris.md2 is damaged (the skin names lie outside "
               "the file); its skins are not looked for."
            << skins;
        QTest::newRow("model of another version")
            << "models/custom/tris.md2" << makeMd2({"models/custom/skin.pcx"}, -1, 7)
            << "The model %1/baseq2/models/custom/tris.md2 is damaged (model version 7, not 8); "
               "its skins are not looked for."
            << skins;
        QTest::newRow("cut sprite")
            << "sprites/custom/glow.sp2" << makeSp2({"sprites/custom/glow1.pcx"}).left(50)
            << "The sprite %1/baseq2/sprites/custom/glow.sp2 is damaged (the frames run past the "
               "end of the file); its frames are not looked for."
            << QStringList{"/baseq2/sprites/custom/glow1.pcx"};
        QTest::newRow("damaged pak")
            << "pak0.pak" << QByteArray("PACK\x0c\0\0\0\xff\xff\0\0", 12)
            << "Damaged pak file %1/baseq2/pak0.pak left out: the directory lies outside the pak"
            << QStringList(); // nothing: the pak's files are simply no longer stock
        QTest::newRow("damaged zip pack")
            << "extra.pk3" << QByteArray("PK not really a zip")
            << "Damaged pack file %1/baseq2/extra.pk3 left out: Not a zip archive" << QStringList();
    }
    void badFilesGiveOneWarningEach() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warning);
        QFETCH(QStringList, gone);
        ExtendedScan scan;
        writeFile(scan.game.base(file), bytes);
        const QStringList entries = scan.run({"test.bsp", "test.map"});
        // The warnings name their files with the system's separators.
        const QString expected = QDir::toNativeSeparators(warning.arg(scan.game.root));
        QCOMPARE(scan.warnings().filter(expected), QStringList{"Warning: " + expected});
        QCOMPARE(scan.warnings().size(), 1);
        if (file.endsWith(".pak") || file.endsWith(".pk3"))
            return; // the rest is the game's files counted custom or missing
        // The search went on: only what the damaged file would have named is missing.
        QCOMPARE(entries, testMapPackageWithout(gone));
    }

    // An animation that never comes round ends after 256 distinct frames, with a warning.
    void aLongAnimationIsBounded() {
        ExtendedScan scan;
        for (int i = 0; i < 300; ++i)
            writeFile(scan.game.base(QStringLiteral("textures/long/f%1.wal").arg(i)),
                      makeAnimatedWal(QStringLiteral("long/f%1").arg(i + 1).toLatin1()));
        writeFile(scan.game.base("maps/long.bsp"),
                  makeBsp({"long/f0"}, "{\n\"classname\" \"worldspawn\"\n}\n"));
        QStringList expected{"/baseq2/maps/long.bsp"};
        for (int i = 0; i <= 256; ++i)
            expected << QStringLiteral("/baseq2/textures/long/f%1.wal").arg(i);
        QCOMPARE(scan.run({"long.bsp"}), ExtendedScan::sorted(expected));
        QCOMPARE(scan.warnings(),
                 QStringList{"Warning: The animation of textures/long/f0.wal runs past 256 "
                             "frames; it is followed no further."});
    }

    // Nothing outside the game folder is ever named: such values are left out with a warning.
    void namesOutsideTheGameFolderAreLeftOut_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("warning");
        QTest::newRow("dot dot") << QByteArray("\"model\" \"../../secret/tris.md2\"")
                                 << "\"../../secret/tris.md2\" (entity 0 worldspawn model)";
        QTest::newRow("root") << QByteArray("\"message\" \"/etc/passwd.pcx\"")
                              << "\"/etc/passwd.pcx\" (entity 0 worldspawn message)";
        QTest::newRow("drive") << QByteArray("\"noise\" \"c:\\x.wav\"")
                               << "\"sound/c:\\x.wav\" (entity 0 worldspawn noise)";
        QTest::newRow("sky") << QByteArray("\"sky\" \"../../up_\"")
                             << "\"env/../../up_\" (entity 0 worldspawn sky)";
        QTest::newRow("texture") << QByteArray("\"texture\" \"../../x.wal\"")
                                 << "\"textures/../../x.wal\" (entity 0 worldspawn texture)";
    }
    void namesOutsideTheGameFolderAreLeftOut() {
        QFETCH(QByteArray, field);
        QFETCH(QString, warning);
        ExtendedScan scan;
        writeFile(scan.game.base("maps/bad.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n" + field + "\n}\n"));
        QCOMPARE(scan.run({"bad.bsp"}), QStringList{"/baseq2/maps/bad.bsp"});
        QCOMPARE(scan.warnings(), QStringList{"Warning: bad.bsp: " + warning +
                                              " points outside the game folder and is left out."});
    }

    // A skin named outside the game folder is left out as well, naming the model.
    void aSkinOutsideTheGameFolderIsLeftOut() {
        ExtendedScan scan;
        writeFile(scan.game.base("models/custom/tris.md2"),
                  makeMd2({"../../../home/skin.pcx", "models/custom/skin.pcx"}));
        QCOMPARE(scan.run({"test.bsp"}),
                 testMapPackageWithout({"/baseq2/models/custom/skin2.pcx"}));
        QCOMPARE(scan.warnings(),
                 QStringList{"Warning: test.bsp: \"../../../home/skin.pcx\" (skin of "
                             "models/custom/tris.md2) points outside the game folder and is "
                             "left out."});
    }

    // Damaged entity text: the entities before the fault are searched, and one warning says
    // where it is.
    void damagedEntitiesAreSearchedUpToTheFault() {
        ExtendedScan scan;
        writeFile(scan.game.base("maps/cut.map"),
                  "{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk_\"\n}\n{\n\"noise\" "
                  "\"custom/hum\"\n\"message\" \"never closed\n");
        QCOMPARE(scan.run({"cut.map"}),
                 QStringList({"/baseq2/env/dusk_bk.tga", "/baseq2/env/dusk_dn.tga",
                              "/baseq2/env/dusk_ft.tga", "/baseq2/env/dusk_lf.tga",
                              "/baseq2/env/dusk_rt.tga", "/baseq2/env/dusk_up.png",
                              "/baseq2/env/dusk_up.tga", "/baseq2/maps/cut.bsp"}));
        QCOMPARE(scan.warnings(),
                 QStringList{"Warning: cut.map: the entities are damaged at line 7 (a quoted "
                             "text is not closed); the 1 entities before it are searched."});
    }

    // A sky of which nothing is there gives the twelve names of the standard scan, missing.
    void aSkyWithoutFilesGivesTheTwelveNames() {
        ExtendedScan scan;
        writeFile(scan.game.base("maps/night.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n\"sky\" \"night_\"\n}\n"));
        QStringList expected{"/baseq2/maps/night.bsp"};
        for (const char* suffix : {"bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga",
                                   "bk.pcx", "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx"})
            expected << QStringLiteral("/baseq2/env/night_") + suffix;
        QCOMPARE(scan.run({"night.bsp"}), ExtendedScan::sorted(expected));
        // A sky the game's pak holds in one face is stock.
        writeFile(scan.game.base("maps/night.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n\"sky\" \"stock_\"\n}\n"));
        QCOMPARE(scan.run({"night.bsp"}), QStringList{"/baseq2/maps/night.bsp"});
    }

    // Searched on its own, without the reader's walk of its texinfo records (as a map larger
    // than the reader reads is), a compiled map gives what it gives through the scan.
    void theSearchWalksTheRecordsItselfWhereNotGiven() {
        ExtendedScan scan;
        const QStringList throughTheScan = scan.run({"test.bsp"});
        RecordingSink reading;
        const auto paks = GamePaks::read(scan.game.root, scan.options.game, reading);
        const GameContent game(*paks);
        ExtendedSearch search(scan.options, game, scan.stock, false);
        MapSearcher searcher(search);
        const MapSearch found =
            searcher.search(readFile(scan.game.base("maps/test.bsp")), "test.bsp", "test");
        QStringList entries{"/baseq2/maps/test.bsp"};
        for (const MapSearch::Finding& finding : found.findings)
            entries << *finding.entry;
        entries.removeDuplicates();
        QCOMPARE(ExtendedScan::sorted(entries), throughTheScan);
    }

    // The paks are read once for the scan; one read serves several scans while they stay.
    void paksReadOnceServeTheScans() {
        ExtendedScan scan;
        RecordingSink reading;
        const auto paks = GamePaks::read(scan.game.root, "mymod", reading);
        QVERIFY(reading.entries.isEmpty());
        QVERIFY(paks->isCurrent(scan.game.root, "mymod"));
        QVERIFY(!paks->isCurrent(scan.game.root, "baseq2"));
        QVERIFY(paks->holds(1, "Textures/Custom/FAN2.wal"));
        QCOMPARE(paks->read(1, "textures/custom/fan2.wal", 1 << 20),
                 makeAnimatedWal("custom/fan3"));
        QCOMPARE(paks->read(1, "textures/custom/fan2.wal", 10), std::nullopt);
        QCOMPARE(paks->read(1, "sound/world/zipped.wav", 100), QByteArray("RIFF"));
        writeFile(scan.game.mod("pak1.pak"), makePak({}));
        QVERIFY(!paks->isCurrent(scan.game.root, "mymod"));
    }

    // The real maps with the shipped stock lists and no game: a map source's textures come as
    // the .wal files the compiled map names, so the stock ones are known again, and the source
    // and its compiled map ask for the same files.
    void realMapSourceAndItsCompiledMapAgree_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("spirit2dm5") << "spirit2dm5";
        QTest::newRow("spirit2dm7") << "spirit2dm7";
    }
    void realMapSourceAndItsCompiledMapAgree() {
        QFETCH(QString, name);
        const QString source = sharedFixture(kSpirit + "maps/" + name + ".map");
        SKIP_WITHOUT_SHARED_FIXTURE(source);
        ExtendedScan scan;
        RecordingSink loading;
        loadStockListsFrom(sourceDataDir(), scan.stock, loading);
        scan.mapDir = scan.dir.filePath("realmaps");
        QDir().mkpath(scan.mapDir);
        QVERIFY(placeFixture(source, scan.mapDir + "/" + name + ".map"));
        QVERIFY(placeFixture(repoFixture(kSpirit + "compiled/" + name + ".bsp"),
                             scan.mapDir + "/" + name + ".bsp"));
        QFile::remove(scan.game.base("pak0.pak"));
        QFile::remove(scan.game.base("extra.pk3"));
        const QStringList fromSource = scan.run({name + ".map"});
        const QStringList fromCompiled = scan.run({name + ".bsp"});
        QCOMPARE(fromSource, fromCompiled);
        QVERIFY(fromSource.filter(".tga").filter("/textures/").isEmpty());
        for (const QString& entry : fromSource.filter("/textures/"))
            QVERIFY2(!scan.stock.texture.contains(entry.mid(17).toLower()), qPrintable(entry));
    }

    // A TrenchBroom layer named "sky" is a value, not the sky: the standard scan takes it for a
    // sky "me", the extended search does not.
    void aLayerNamedSkyIsNoSky() {
        const QString map = sharedFixture("q2/real/awoken.map");
        SKIP_WITHOUT_SHARED_FIXTURE(map);
        ExtendedScan scan;
        scan.mapDir = QFileInfo(map).absolutePath();
        RecordingSink loading;
        loadStockListsFrom(sourceDataDir(), scan.stock, loading);
        scan.options.extended = false;
        QVERIFY(!scan.run({"awoken.map"}).filter("/baseq2/env/me").isEmpty());
        scan.options.extended = true;
        QCOMPARE(scan.run({"awoken.map"}).filter("/env/"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestExtendedSearch)
#include "test_extendedsearch.moc"
