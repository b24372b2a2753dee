// The extended search through the scan: on a small install built here (support/gamefixtures.h)
// it finds every file the test map loads that the game's packs do not hold, with the reason for
// each; the user's game decides what is stock, a mod's folder comes first, bad files give one
// warning each and the search goes on. Then the real maps of the fixtures.
#include "analysis/extendedsearch.h"
#include "analysis/gameclassnames.h"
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
    std::shared_ptr<const GameClassnames> classnames; // none: classnames are not checked
    QStringList unreadable;

    ExtendedScan() { options.extended = true; }

    QStringList run(QStringList maps, const QStringList& includes = {}) {
        NoProgress progress;
        const ScanInput input{
            mapDir, options, stock,      includes, GamePaks::read(game.root, options.game, sink),
            0,      true,    classnames, {}};
        ScanMapList(maps, input, contents, findings, sink, progress, &unreadable);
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

// Entity text: worldspawn with these fields, then the other entities given.
QByteArray worldspawn(const QByteArray& fields, const QByteArray& others = {}) {
    return "{\n\"classname\" \"worldspawn\"\n" + fields + "}\n" + others;
}

// An entity of this classname with these fields.
QByteArray entity(const QByteArray& classname, const QByteArray& fields) {
    return "{\n\"classname\" \"" + classname + "\"\n" + fields + "}\n";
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
        QTest::addColumn<QByteArray>("ident"); // of the compiled map, when not the usual one
        QTest::newRow("compiled map") << "test.bsp" << QByteArray();
        QTest::newRow("extended-limits compiled map") << "test.bsp" << QByteArray("QBSP");
        QTest::newRow("map source") << "test.map" << QByteArray();
    }
    void findsWhatTheClientLoads() {
        QFETCH(QString, map);
        QFETCH(QByteArray, ident);
        ExtendedScan scan;
        if (!ident.isEmpty())
            writeFile(scan.game.base("maps/test.bsp"),
                      makeBsp(testMapTexinfo(), testMapEntities() + '\0', {ident}));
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
            << QStringList{"test.bsp: face texture (texinfo)",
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
    // name is stock, the pak's frame is missing, the zip's sound too.
    void withoutPaksTheStockListsDecide() {
        ExtendedScan scan;
        QVERIFY(QFile::remove(scan.game.base("pak0.pak")));
        QVERIFY(QFile::remove(scan.game.base("extra.pk3")));
        scan.stock.texture.setEntries({"e1u1/floor.wal"});
        scan.stock.sound.setEntries({"world/wind.wav"});
        QStringList expected = testMapPackage();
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
            << QStringList(); // the compiled map names the frames in its own records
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

    // A compiled map's animation frames are its own texinfo records, written by the compiler;
    // the game never reads the animation name of a .wal, so only a map source follows it.
    void onlyAMapSourceFollowsTheAnimationOfItsTextures_data() {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("frames"); // beyond fan1 and its replacement
        QTest::newRow("compiled map") << "anim.bsp" << QStringList();
        QTest::newRow("map source")
            << "anim.map" << QStringList{"/baseq2/textures/custom/fan3.wal"};
    }
    void onlyAMapSourceFollowsTheAnimationOfItsTextures() {
        QFETCH(QString, map);
        QFETCH(QStringList, frames);
        ExtendedScan scan;
        const QByteArray world = "{\n\"classname\" \"worldspawn\"\n";
        writeFile(scan.game.base("maps/anim.bsp"), makeBsp({"custom/fan1"}, world + "}\n"));
        writeFile(scan.game.base("maps/anim.map"),
                  world + "{\n( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) custom/fan1 0 0 0 1 1\n}\n}\n");
        QCOMPARE(scan.run({map}),
                 ExtendedScan::sorted(QStringList{"/baseq2/maps/anim.bsp",
                                                  "/baseq2/textures/custom/fan1.wal",
                                                  "/baseq2/textures/custom/fan1.tga"} +
                                      frames));
        // Whatever the bytes of a compiled map's .wal name, nothing follows from them.
        writeFile(scan.game.base("textures/custom/fan1.wal"), makeAnimatedWal("\x01junk\x7f"));
        QCOMPARE(scan.run({"anim.bsp"}),
                 QStringList({"/baseq2/maps/anim.bsp", "/baseq2/textures/custom/fan1.tga",
                              "/baseq2/textures/custom/fan1.wal"}));
        QCOMPARE(scan.warnings(), QStringList());
    }

    // A target_speaker's noise becomes a file as the game makes it: ".wav" is added unless the
    // name holds ".wav" in small letters, so a sound named as .ogg or .WAV is asked for under a
    // name nobody made, and one warning for the map says so. Other entities' noises stand as
    // they are.
    void noisesAreAskedForAsTheGameAsksForThem_data() {
        QTest::addColumn<QByteArray>("classname");
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("warned");
        QTest::newRow("speaker, .ogg") << QByteArray("target_speaker") << QByteArray("amb/x.ogg")
                                       << "/baseq2/sound/amb/x.ogg.wav" << true;
        QTest::newRow("speaker, .WAV") << QByteArray("target_speaker") << QByteArray("amb/x.WAV")
                                       << "/baseq2/sound/amb/x.WAV.wav" << true;
        QTest::newRow("speaker, no extension")
            << QByteArray("target_speaker") << QByteArray("amb/x") << "/baseq2/sound/amb/x.wav"
            << false;
        QTest::newRow("speaker, .wav") << QByteArray("target_speaker") << QByteArray("amb/x.wav")
                                       << "/baseq2/sound/amb/x.wav" << false;
        QTest::newRow("speaker, .wav inside the name")
            << QByteArray("target_speaker") << QByteArray("amb.wav/x") << "/baseq2/sound/amb.wav/x"
            << false;
        QTest::newRow("another entity's noise as it stands")
            << QByteArray("target_secret") << QByteArray("amb/x.ogg") << "/baseq2/sound/amb/x.ogg"
            << false;
    }
    void noisesAreAskedForAsTheGameAsksForThem() {
        QFETCH(QByteArray, classname);
        QFETCH(QByteArray, noise);
        QFETCH(QString, entry);
        QFETCH(bool, warned);
        ExtendedScan scan;
        writeFile(scan.game.base("maps/n.bsp"),
                  makeBsp({}, worldspawn({}, entity(classname, "\"noise\" \"" + noise + "\"\n"))));
        QCOMPARE(scan.run({"n.bsp"}), QStringList({"/baseq2/maps/n.bsp", entry}));
        QCOMPARE(scan.warnings(),
                 warned ? QStringList{"Warning: n.bsp: the game will not play these sounds: a "
                                      "target_speaker's noise that does not hold \".wav\" in small "
                                      "letters is asked for with \".wav\" added: \"" +
                                      QString(noise) + "\" as " + entry.mid(8) + "."}
                        : QStringList());
    }

    // A warning of what fails in the game comes once for each map and kind, naming everything of
    // that kind the map holds, through the scan's messages like the search's other warnings.
    void aMapsWarningOfAKindComesOnce() {
        ExtendedScan scan;
        const QByteArray speakers = entity("target_speaker", "\"noise\" \"b.ogg\"\n") +
                                    entity("target_speaker", "\"noise\" \"a.ogg\"\n") +
                                    entity("target_speaker", "\"noise\" \"a.ogg\"\n");
        writeFile(scan.game.base("maps/one.bsp"), makeBsp({}, worldspawn({}, speakers)));
        writeFile(scan.game.base("maps/two.map"), worldspawn({}, speakers));
        scan.run({"one.bsp", "two.map"});
        const QString text =
            ": the game will not play these sounds: a target_speaker's noise that does not hold "
            "\".wav\" in small letters is asked for with \".wav\" added: \"a.ogg\" as "
            "sound/a.ogg.wav, \"b.ogg\" as sound/b.ogg.wav.";
        QCOMPARE(scan.warnings(),
                 QStringList({"Warning: one.bsp" + text, "Warning: two.map" + text}));
    }

    // Music: worldspawn's track number beyond the game's own tracks 2 to 11, or the music the
    // re-release names, is the map's own and travels when the map brings it; the game's own
    // tracks never do, and music that is not there is nothing to list.
    void musicTheMapBringsTravels_data() {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<QString>("loose"); // a file of the install, below baseq2
        QTest::addColumn<QStringList>("music");
        QTest::newRow("a track of the map's own")
            << worldspawn("\"sounds\" \"12\"\n") << "music/track12.ogg"
            << QStringList{"/baseq2/music/track12.ogg"};
        QTest::newRow("a track of the game's own")
            << worldspawn("\"sounds\" \"5\"\n") << "music/track05.ogg" << QStringList();
        QTest::newRow("the last track of the game's own")
            << worldspawn("\"sounds\" \"11\"\n") << "music/track11.ogg" << QStringList();
        QTest::newRow("a track that is not there")
            << worldspawn("\"sounds\" \"12\"\n") << "music/track13.ogg" << QStringList();
        QTest::newRow("the re-release's music by name")
            << worldspawn("\"music\" \"mymap/theme\"\n") << "music/mymap/theme.ogg"
            << QStringList{"/baseq2/music/mymap/theme.ogg"};
        QTest::newRow("the re-release's music naming a game's track")
            << worldspawn("\"music\" \"track03\"\n") << "music/track03.ogg" << QStringList();
        QTest::newRow("another entity's sounds are no music")
            << worldspawn({}, entity("func_door", "\"sounds\" \"12\"\n")) << "music/track12.ogg"
            << QStringList();
    }
    void musicTheMapBringsTravels() {
        QFETCH(QByteArray, entities);
        QFETCH(QString, loose);
        QFETCH(QStringList, music);
        ExtendedScan scan;
        writeFile(scan.game.base(loose), "OggS");
        writeFile(scan.game.base("maps/m.bsp"), makeBsp({}, entities));
        QCOMPARE(scan.run({"m.bsp"}),
                 ExtendedScan::sorted(QStringList{"/baseq2/maps/m.bsp"} + music));
        if (!music.isEmpty())
            QCOMPARE(scan.contents.reasonsOf(music.first()).first().left(24),
                     QStringLiteral("m.bsp: entity 0 worldspa"));
        QCOMPARE(scan.warnings(), QStringList());
    }

    // A target_sky's sky is a second sky of the map, found as worldspawn's is.
    void aTargetSkyIsASecondSky() {
        ExtendedScan scan;
        for (const char* face : {"rt", "bk", "lf", "ft", "up", "dn"})
            writeFile(scan.game.base(QStringLiteral("env/night_%1.pcx").arg(face)), "pcx");
        writeFile(scan.game.base("maps/s.bsp"),
                  makeBsp({}, worldspawn({}, entity("target_sky", "\"sky\" \"night_\"\n"))));
        QStringList expected{"/baseq2/maps/s.bsp"};
        for (const char* face : {"rt", "bk", "lf", "ft", "up", "dn"})
            expected << QStringLiteral("/baseq2/env/night_%1.pcx").arg(face);
        QCOMPARE(scan.run({"s.bsp"}), ExtendedScan::sorted(expected));
        QCOMPARE(scan.contents.reasonsOf("/baseq2/env/night_up.pcx"),
                 QStringList{"s.bsp: entity 1 target_sky sky"});
    }

    // A sky some of whose six faces are there in no format shows holes; one whose faces are not
    // there as .pcx shows wrong in the software renderer. Each is said once for the sky.
    void skiesThatFailInTheGameAreNamed_data() {
        QTest::addColumn<QStringList>("files"); // of the sky night_, below env/
        QTest::addColumn<QStringList>("warnings");
        QStringList tga, pcx, fourFaces, tgaAndPng;
        for (const char* face : {"rt", "bk", "lf", "ft", "up", "dn"}) {
            tga << QStringLiteral("night_%1.tga").arg(face);
            pcx << QStringLiteral("night_%1.pcx").arg(face);
            tgaAndPng << QStringLiteral("night_%1.%2")
                             .arg(face, face == QLatin1String("up") ? "png" : "tga");
            if (face != QLatin1String("up") && face != QLatin1String("dn"))
                fourFaces << QStringLiteral("night_%1.tga").arg(face)
                          << QStringLiteral("night_%1.pcx").arg(face);
        }
        const QString software = "Warning: s.bsp: the sky night_ has its faces as %1 only: the "
                                 "software renderer needs them as .pcx and shows it wrong.";
        QTest::newRow("every face as .pcx") << pcx << QStringList();
        QTest::newRow("every face as .tga and .pcx") << tga + pcx << QStringList();
        QTest::newRow("every face as .tga only") << tga << QStringList{software.arg(".tga")};
        QTest::newRow("faces as .tga and .png only")
            << tgaAndPng << QStringList{software.arg(".tga and .png")};
        QTest::newRow("two faces in no format")
            << fourFaces
            << QStringList{"Warning: s.bsp: the sky night_ lacks 2 of its six faces in every "
                           "format (up, dn): the game shows holes there."};
        QTest::newRow("one face only, as .tga")
            << QStringList{"night_bk.tga"}
            << QStringList{"Warning: s.bsp: the sky night_ lacks 5 of its six faces in every "
                           "format (rt, lf, ft, up, dn): the game shows holes there.",
                           software.arg(".tga")};
        QTest::newRow("nothing of the sky") << QStringList() << QStringList();
    }
    void skiesThatFailInTheGameAreNamed() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, warnings);
        ExtendedScan scan;
        for (const QString& file : files)
            writeFile(scan.game.base("env/" + file), "picture");
        // The sky twice, in worldspawn and a target_sky: said once all the same.
        writeFile(scan.game.base("maps/s.bsp"),
                  makeBsp({}, worldspawn("\"sky\" \"night_\"\n",
                                         entity("target_sky", "\"sky\" \"night_\"\n"))));
        scan.run({"s.bsp"});
        QCOMPARE(scan.warnings(), warnings);
    }

    // The classnames of a map that the game it is packed for does not know spawn nothing
    // there: named once for the map, with the games that know them. A map source's
    // compile-time entities are no classnames of a game.
    void classnamesTheGameDoesNotKnowAreNamed_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("classnames");
        QTest::addColumn<QString>("warning");
        const QString unknown = "Warning: %1: %2 does not know these classnames, which spawn "
                                "nothing there: %3.";
        QTest::newRow("all known")
            << "baseq2"
            << "c.bsp" << QStringList{"monster_soldier", "info_player_start"} << "";
        QTest::newRow("the original game")
            << "baseq2"
            << "c.bsp"
            << QStringList{"monster_soldier", "monster_shambler", "monster_army", "monster_gekk",
                           "monster_shambler"}
            << unknown.arg("c.bsp", "the original game",
                           "re-release only: monster_shambler; The Reckoning, re-release: "
                           "monster_gekk; no Quake 2 game: monster_army");
        QTest::newRow("a mission pack's own game")
            << "xatrix"
            << "c.bsp" << QStringList{"monster_gekk", "monster_stalker"}
            << unknown.arg("c.bsp", "The Reckoning", "Ground Zero, re-release: monster_stalker");
        QTest::newRow("a mod runs the original game")
            << "mymod"
            << "c.bsp" << QStringList{"monster_gekk"}
            << unknown.arg("c.bsp", "the original game", "The Reckoning, re-release: monster_gekk");
        QTest::newRow("letter case counts, as in the game")
            << "baseq2"
            << "c.bsp" << QStringList{"Monster_Soldier"}
            << unknown.arg("c.bsp", "the original game", "no Quake 2 game: Monster_Soldier");
        QTest::newRow("a source's compile-time entities")
            << "baseq2"
            << "c.map"
            << QStringList{"func_detail", "func_detail_wall", "misc_external_map", "func_group",
                           "_tb_group"}
            << "";
        QStringList madeUp, named;
        for (int i = 0; i < 25; ++i)
            madeUp << QStringLiteral("monster_fake%1").arg(i, 2, 10, QLatin1Char('0'));
        named = madeUp.mid(0, 20);
        QTest::newRow("a few of many named")
            << "baseq2"
            << "c.bsp" << madeUp
            << unknown.arg("c.bsp", "the original game",
                           "no Quake 2 game: " + named.join(", ") + " and 5 more");
        QTest::newRow("compile-time entities left in a compiled map")
            << "baseq2"
            << "c.bsp" << QStringList{"func_detail"}
            << unknown.arg("c.bsp", "the original game", "no Quake 2 game: func_detail");
    }
    void classnamesTheGameDoesNotKnowAreNamed() {
        QFETCH(QString, game);
        QFETCH(QString, map);
        QFETCH(QStringList, classnames);
        QFETCH(QString, warning);
        ExtendedScan scan;
        RecordingSink loading;
        scan.classnames = GameClassnames::load(sourceDataDir(), loading);
        QCOMPARE(loading.lines(), QStringList());
        scan.options.game = game;
        QByteArray others;
        for (const QString& classname : classnames)
            others += entity(classname.toLatin1(), {});
        const QByteArray entities = worldspawn({}, others);
        writeFile(scan.game.base("maps/" + map),
                  map.endsWith(".bsp") ? makeBsp({}, entities) : entities);
        scan.run({map});
        QCOMPARE(scan.warnings().filter("classnames"),
                 warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // What the original engine cannot hold: more brush models or sounds than its slots, a
    // texture name without an end, a path longer than it takes. Each is named, with the count
    // and the limit.
    void whatTheOriginalEngineCannotHoldIsNamed_data() {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QStringList>("warnings");
        const auto withModels = [](int records) {
            // The models lump may lie anywhere in the file, the header too.
            return makeBsp({}, worldspawn({}), withLumps([records](QList<BspLump>& l) {
                               l[13] = {0, 48 * records};
                           })) +
                   QByteArray(48 * records, '\0');
        };
        const auto withSounds = [](int count) {
            QByteArray speakers;
            for (int i = 0; i < count; ++i)
                speakers += entity("target_speaker",
                                   QStringLiteral("\"noise\" \"s/%1\"\n").arg(i).toLatin1());
            return makeBsp({}, worldspawn({}, speakers));
        };
        QTest::newRow("the world and 254 brush models") << withModels(255) << QStringList();
        QTest::newRow("the world and 255 brush models")
            << withModels(256)
            << QStringList{"Warning: e.bsp has 255 brush models: with the world they need 256 of "
                           "the 255 model slots the original engine has (MAX_MODELS 256), so it "
                           "fails to load there."};
        QTest::newRow("255 sounds") << withSounds(255) << QStringList();
        QTest::newRow("256 sounds")
            << withSounds(256)
            << QStringList{"Warning: e.bsp: its entities name 256 sounds, more than the 255 sound "
                           "slots the original engine has (MAX_SOUNDS 256), so some of them never "
                           "play there."};
        QTest::newRow("a texture name without an end")
            << makeBsp({"custom/a_name_of_thirty-two_bytes", "custom/short"}, worldspawn({}))
            << QStringList{"Warning: e.bsp: these texture names fill all 32 bytes of their "
                           "texinfo field without an end, so the engine reads past the field and "
                           "no file can satisfy them: custom/a_name_of_thirty-two_byte."};
        const QByteArray longName = "a/" + QByteArray(52, 'n'); // sound/NAME.wav: 64 characters
        QTest::newRow("a path of 64 characters")
            << makeBsp({},
                       worldspawn({}, entity("target_speaker", "\"noise\" \"" + longName + "\"\n")))
            << QStringList{"Warning: e.bsp: these game paths are longer than the 63 characters "
                           "the engine takes (MAX_QPATH 64), so it never loads them: sound/" +
                           QString(longName) + ".wav."};
        QTest::newRow("a path of 63 characters")
            << makeBsp({}, worldspawn({}, entity("target_speaker",
                                                 "\"noise\" \"" + longName.chopped(1) + "\"\n")))
            << QStringList();
    }
    void whatTheOriginalEngineCannotHoldIsNamed() {
        QFETCH(QByteArray, map);
        QFETCH(QStringList, warnings);
        ExtendedScan scan;
        writeFile(scan.game.base("maps/e.bsp"), map);
        scan.run({"e.bsp"});
        QCOMPARE(scan.warnings(), warnings);
    }

    // Today's companions: the entity file a client loads in place of the map's entities, the
    // skeletal replacement beside a custom model, an MD3 model with the skins its meshes name.
    void todaysCompanionsTravel() {
        ExtendedScan scan;
        for (const char* name :
             {"maps/test@1a2b.ent", "maps/TEST@FFFF.ENT", "maps/test@1a2b3.ent",
              "maps/test@zzzz.ent", "maps/testing@1a2b.ent", "models/custom/md5/tris.md5mesh",
              "models/custom/md5/tris.md5anim", "models/custom/md5/skin.pcx",
              "models/custom/md5/other.md5mesh", "models/m3/body.tga"})
            writeFile(scan.game.base(name), "data");
        writeFile(scan.game.base("models/m3/x.md3"),
                  makeMd3({{"models/m3/body.tga", "models/m3/gone.tga"}}));
        QByteArray entities = testMapEntities();
        entities += entity("misc_explobox", "\"model\" \"models/m3/x.md3\"\n");
        writeFile(scan.game.base("maps/test.bsp"), makeBsp(testMapTexinfo(), entities + '\0'));
        QCOMPARE(scan.run({"test.bsp"}),
                 ExtendedScan::sorted(
                     testMapPackage() +
                     QStringList{"/baseq2/maps/test@1a2b.ent", "/baseq2/maps/TEST@FFFF.ENT",
                                 "/baseq2/models/custom/md5/tris.md5mesh",
                                 "/baseq2/models/custom/md5/tris.md5anim",
                                 "/baseq2/models/custom/md5/skin.pcx", "/baseq2/models/m3/x.md3",
                                 "/baseq2/models/m3/body.tga", "/baseq2/models/m3/gone.tga"}));
        QCOMPARE(scan.contents.reasonsOf("/baseq2/maps/test@1a2b.ent"),
                 QStringList{"test.bsp: entity override"});
        QCOMPARE(scan.contents.reasonsOf("/baseq2/models/custom/md5/skin.pcx"),
                 QStringList{"test.bsp: md5 replacement of models/custom/tris.md2"});
        QCOMPARE(scan.contents.reasonsOf("/baseq2/models/m3/gone.tga"),
                 QStringList{"test.bsp: skin of models/m3/x.md3"});
        QCOMPARE(scan.warnings(), QStringList());
    }

    // A map that could not be read to its end is named: its package may lack what the rest
    // of it needs.
    void mapsThatCouldNotBeReadAreNamed_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("standard scan") << false << QStringList{"cut.bsp", "mark.bsp"};
        QTest::newRow("extended search")
            << true << QStringList{"cut.bsp", "damaged.map", "mark.bsp"};
    }
    void mapsThatCouldNotBeReadAreNamed() {
        QFETCH(bool, extended);
        QFETCH(QStringList, unreadable);
        ExtendedScan scan;
        scan.options.extended = extended;
        writeFile(scan.game.base("maps/mark.bsp"), makeBsp({}, worldspawn({}), {"PSBI"}));
        writeFile(scan.game.base("maps/cut.bsp"), makeBsp({"a/b"}, worldspawn({})).left(100));
        writeFile(scan.game.base("maps/damaged.map"), "{\n\"classname\" \"worldspawn\"\n");
        scan.run({"cut.bsp", "damaged.map", "mark.bsp", "test.bsp", "gone.bsp"});
        QCOMPARE(scan.unreadable, unreadable);
    }

    // An animation that never comes round ends after 256 distinct frames, with a warning.
    void aLongAnimationIsBounded() {
        ExtendedScan scan;
        for (int i = 0; i < 300; ++i)
            writeFile(scan.game.base(QStringLiteral("textures/long/f%1.wal").arg(i)),
                      makeAnimatedWal(QStringLiteral("long/f%1").arg(i + 1).toLatin1()));
        writeFile(scan.game.base("maps/long.map"),
                  "{\n\"classname\" \"worldspawn\"\n{\n"
                  "( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) long/f0 0 0 0 1 1"
                  "\n}\n}\n");
        QStringList expected{"/baseq2/maps/long.bsp"};
        for (int i = 0; i <= 256; ++i)
            expected << QStringLiteral("/baseq2/textures/long/f%1.wal").arg(i);
        QCOMPARE(scan.run({"long.map"}), ExtendedScan::sorted(expected));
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
        // Control characters: named with them escaped, so that none reaches a terminal.
        QTest::newRow("noise with terminal controls")
            << QByteArray("\"noise\" \"\x1b[2J\x1b]0;pwned\x07.wav\"")
            << "\"sound/\\x1B[2J\\x1B]0;pwned\\x07.wav\" (entity 0 worldspawn noise)";
        QTest::newRow("model with a line end")
            << QByteArray("\"model\" \"models/x\nWarning: forged/tris.md2\"")
            << "\"models/x\\nWarning: forged/tris.md2\" (entity 0 worldspawn model)";
        QTest::newRow("key with terminal controls")
            << QByteArray("\"\x1b[31mkey\" \"../x.pcx\"")
            << "\"../x.pcx\" (entity 0 worldspawn \\x1B[31mkey)";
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

    // The names a texture, a model or a sprite gives for its next frame, skins or frames are
    // the file's own texts too: with control characters they are left out, named escaped.
    void controlCharactersInHeadersAreEscaped_data() {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("gone"); // what the map no longer gets
        QTest::addColumn<QString>("warning");
        // Only a map source follows the animation names of its textures.
        QTest::newRow("animation name")
            << "test.map"
            << "textures/custom/wall.wal" << makeAnimatedWal("custom/\x1b[2Jx") << QStringList()
            << "\"textures/custom/\\x1B[2Jx.wal\" (the animation of textures/custom/wall.wal)";
        QTest::newRow("skin")
            << "test.bsp"
            << "models/custom/tris.md2"
            << makeMd2({"models/custom/skin.pcx", "models/\x1b]0;pwned\x07.pcx"})
            << QStringList{"/baseq2/models/custom/skin2.pcx"}
            << "\"models/\\x1B]0;pwned\\x07.pcx\" (skin of models/custom/tris.md2)";
        QTest::newRow("frame") << "test.bsp"
                               << "sprites/custom/glow.sp2" << makeSp2({"sprites/\r\n.pcx"})
                               << QStringList{"/baseq2/sprites/custom/glow1.pcx"}
                               << "\"sprites/\\r\\n.pcx\" (frame of sprites/custom/glow.sp2)";
    }
    void controlCharactersInHeadersAreEscaped() {
        QFETCH(QString, map);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, gone);
        QFETCH(QString, warning);
        QStringList expected = ExtendedScan().run({map});
        for (const QString& entry : gone)
            expected.removeOne(entry);
        ExtendedScan scan;
        writeFile(scan.game.base(file), bytes);
        QCOMPARE(scan.run({map}), expected);
        QCOMPARE(scan.warnings(), QStringList{"Warning: " + map + ": " + warning +
                                              " points outside the game folder and is left out."});
    }

    // Damaged entity text: the entities before the fault are searched, and one warning says
    // where it is.
    void damagedEntitiesAreSearchedUpToTheFault() {
        ExtendedScan scan;
        writeFile(scan.game.base("maps/cut.map"),
                  "{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk_\"\n}\n{\n\"noise\" "
                  "\"custom/hum\"\n\"message\" \"never closed\n");
        QCOMPARE(scan.run({"cut.map"}),
                 QStringList({"/baseq2/env/dusk_bk.pcx", "/baseq2/env/dusk_bk.tga",
                              "/baseq2/env/dusk_dn.pcx", "/baseq2/env/dusk_dn.tga",
                              "/baseq2/env/dusk_ft.pcx", "/baseq2/env/dusk_ft.tga",
                              "/baseq2/env/dusk_lf.pcx", "/baseq2/env/dusk_lf.tga",
                              "/baseq2/env/dusk_rt.pcx", "/baseq2/env/dusk_rt.tga",
                              "/baseq2/env/dusk_up.pcx", "/baseq2/env/dusk_up.png",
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
        LongValues longValues;
        const MapSearch found = searcher.search(readFile(scan.game.base("maps/test.bsp")),
                                                "test.bsp", "test", longValues);
        QVERIFY(longValues.isEmpty());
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
