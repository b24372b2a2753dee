// The custom list scan over the real maps in the shared fixtures, with the shipped stock lists.
// Each test lays out a map folder of links to those maps (or of small files of its own), so that
// names, letter case and missing files can be arranged; the extended search's rows use the small
// game install of support/gamefixtures.h.
#include "analysis/gamecontent.h"
#include "analysis/scan.h"
#include "support/gamefixtures.h"
#include "support/hostilefiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tolvex;

namespace {
const QString kSpirit = QStringLiteral("q2/spirit-quake-maps-gpl/");
// The SuperMatt maps: no stated licence, so only ../shared holds them.
const QString kReal = QStringLiteral("q2/real/");

// Messages and progress in the order they happen.
class EventLog : public MessageSink, public ScanProgress {
public:
    void showMessage(MessageKind kind, const QString& text) override {
        events << messageKindTitle(kind) + ": " + text;
    }
    void begin(const QString& caption, const QString& message1, int maximum) override {
        events << QStringLiteral("begin %1|%2|%3").arg(caption, message1).arg(maximum);
    }
    void step(const QString& message2, int position) override {
        events << QStringLiteral("step %1|%2").arg(message2).arg(position);
    }
    void end() override { events << QStringLiteral("end"); }
    QStringList messages() const {
        QStringList out;
        for (const QString& e : events)
            if (!e.startsWith("begin ") && !e.startsWith("step ") && e != "end")
                out << e;
        return out;
    }
    QStringList events;
};

struct Scan {
    QTemporaryDir mapDir;
    StockLists stock;
    MapFindings findings;
    PackageContents contents;
    EventLog log;
    QList<int> removed;
    QString mapFolder;  // where the maps are read; the map folder above when empty
    QString installDir; // the game the extended search asks

    Scan() {
        RecordingSink loading;
        loadStockListsFrom(sourceDataDir(), stock, loading);
        Q_ASSERT(loading.entries.isEmpty());
    }
    // A map in the map folder under `name`, standing for a real map.
    void link(const QString& name, const QString& path) {
        QVERIFY(placeFixture(path, mapDir.filePath(name)));
    }
    void write(const QString& name, const QByteArray& bytes) {
        writeFile(mapDir.filePath(name), bytes);
    }
    QStringList run(QStringList& mapList, const QStringList& includeList = {},
                    const ScanOptions& options = {}, int workers = 0, StopRequest stop = {}) {
        ScanInput input{mapFolder.isEmpty() ? mapDir.path() : mapFolder,
                        options,
                        stock,
                        includeList,
                        nullptr,
                        workers,
                        true,
                        nullptr,
                        std::move(stop)};
        if (options.extended)
            input.paks = GamePaks::read(installDir, options.game, log);
        removed = ScanMapList(mapList, input, contents, findings, log, log);
        return contents.toStringList();
    }
};

// Everything a scan leaves behind, for comparing two ways of scanning.
struct Outcome {
    QStringList customList;
    QStringList reasons; // of each entry, in the custom list's order
    QStringList events;  // progress and messages, in order
    QList<int> removed;
    QStringList mapList;
    QString sky; // the findings of the map read last
    QStringList textures;
    QStringList sounds;
};

Outcome scanWith(Scan& scan, QStringList maps, const QStringList& rules, const ScanOptions& options,
                 int workers) {
    scan.log.events.clear();
    scan.findings.clear();
    scan.findings.sky = QStringLiteral("left from before");
    Outcome out;
    out.customList = scan.run(maps, rules, options, workers);
    for (const QString& entry : std::as_const(out.customList))
        out.reasons << entry + ": " + scan.contents.reasonsOf(entry).join("; ");
    out.events = scan.log.events;
    out.removed = scan.removed;
    out.mapList = maps;
    out.sky = scan.findings.sky;
    out.textures = scan.findings.textures.toStringList();
    out.sounds = scan.findings.sounds.toStringList();
    return out;
}

void compareOutcomes(const Outcome& parallel, const Outcome& oneByOne) {
    QCOMPARE(parallel.customList, oneByOne.customList);
    QCOMPARE(parallel.reasons, oneByOne.reasons);
    QCOMPARE(parallel.events, oneByOne.events);
    QCOMPARE(parallel.removed, oneByOne.removed);
    QCOMPARE(parallel.mapList, oneByOne.mapList);
    QCOMPARE(parallel.sky, oneByOne.sky);
    QCOMPARE(parallel.textures, oneByOne.textures);
    QCOMPARE(parallel.sounds, oneByOne.sounds);
}

// Links every compiled map and map source below `dir` into the map folder, under names in
// varied letter case, and returns them in that order.
QStringList linkMapsBelow(Scan& scan, const QString& dir) {
    QStringList paths;
    QDirIterator it(dir, {"*.bsp", "*.map"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    QStringList maps;
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        QString name = QStringLiteral("m%1_%2").arg(i).arg(info.fileName());
        if (i % 3 == 1)
            name = name.toUpper();
        scan.link(name, paths[i]);
        maps << name;
    }
    return maps;
}

// Three compiled maps naming the same things in other letter case. In a.bsp the reader meets
// "amb/drip.WAV" before "amb/Drip", but the sorted findings hold "amb/Drip" first, so its form
// names the one entry both give; b.bsp names "amb/Loud.wav" before c.bsp names it otherwise.
void layOutNamesInLetterCase(Scan& scan, QStringList& maps) {
    scan.write("a.bsp", makeBsp({"Town/Wall", "town/WALL", "tex\xe9", "E1U1/+0BTSHOOT1"},
                                "{\n\"sky\" \"\"\n\"sky\" \"Night_\"\n}\n"
                                "\"noise\" \"amb/drip.WAV\"\n\"noise\" \"amb/Drip\"\n"
                                "\"noise\" \"\"\n\"noise\" \"world/AMB3\"\n"));
    scan.write("b.bsp",
               makeBsp({"TOWN/wall", "tex\xe8"}, "\"sky\" \"NIGHT_\"\n\"noise\" \"AMB/DRIP\"\n"
                                                 "\"noise\" \"amb/Loud.wav\"\n"));
    scan.write("c.bsp", makeBsp({"TOWN/wall", "tex\xe9", "tex\xe8", "e1u1/BASEMAP"},
                                "\"sky\" \"night_\"\n\"noise\" \"AMB/DRIP\"\n"
                                "\"noise\" \"amb/LOUD.WAV\"\n\"noise\" \"amb/loud\"\n"));
    maps = QStringList{"a.bsp", "b.bsp", "c.bsp"};
}

// Maps in the game fixture's maps folder beside its test map that name its files again, in other
// letter case and in another order (the animation entered at its last frame), with a damaged
// texture and model, names outside the game folder, a map that is no map and one that is not
// there: what one map meets first decides for the maps after it.
QStringList layOutExtendedMaps(const GameFixture& game) {
    const QByteArray capitals =
        "{\n\"classname\" \"worldspawn\"\n\"sky\" \"DUSK_\"\n}\n"
        "{\n\"classname\" \"target_speaker\"\n\"noise\" \"CUSTOM/HUM\"\n}\n"
        "{\n\"classname\" \"misc_model\"\n\"model\" \"MODELS/CUSTOM/TRIS.MD2\"\n}\n"
        "{\n\"classname\" \"misc_sprite\"\n\"sprite\" \"Sprites/Custom/Glow.sp2\"\n}\n"
        "{\n\"classname\" \"info_notnull\"\n\"texture\" \"textures/custom/FAN1.wal\"\n}\n";
    writeFile(game.base("maps/caps.bsp"),
              makeBsp({"CUSTOM/FAN3", "Custom/Wall", "E1U1/FLOOR", "custom/fan1"}, capitals));
    writeFile(game.base("maps/caps.map"),
              testMapEntities({"CUSTOM/FAN3", "custom/FAN2", "CUSTOM/MODWALL"}));
    writeFile(game.base("textures/custom/broken.wal"), "too short for a header");
    writeFile(game.base("models/custom/bad.md2"), makeMd2({"models/custom/skin.pcx"}, 65535));
    const QByteArray damaged =
        "{\n\"classname\" \"worldspawn\"\n\"sky\" \"../up_\"\n}\n"
        "{\n\"classname\" \"misc_model\"\n\"model\" \"models/custom/bad.md2\"\n}\n"
        "{\n\"classname\" \"target_speaker\"\n\"noise\" \"custom/gone\"\n}\n";
    writeFile(game.base("maps/broken.bsp"),
              makeBsp({"custom/broken", "../outside", "custom/wall"}, damaged));
    writeFile(game.base("maps/broken2.bsp"),
              makeBsp({"custom/Broken", "custom/broken", "../outside"}, damaged));
    writeFile(game.base("maps/notamap.bsp"), QByteArray("PSBI") + QByteArray(200, '\0'));
    QStringList maps{"caps.bsp", "test.bsp",    "broken.bsp", "notamap.bsp", "test.map",
                     "gone.bsp", "broken2.bsp", "caps.map",   "TEST.BSP"};
    // More maps than workers, each one of those again.
    for (int i = 0; i < 3; ++i)
        for (const char* map : {"caps.bsp", "broken.bsp", "test.map"}) {
            const QString name = QStringLiteral("copy%1_%2").arg(i).arg(QLatin1String(map));
            QFile::copy(game.base(QStringLiteral("maps/") + map), game.base("maps/" + name));
            maps << name;
        }
    return maps;
}

QStringList withPrefix(const QStringList& entries, const QString& prefix) {
    QStringList out;
    for (const QString& e : entries)
        if (e.startsWith(prefix))
            out << e;
    return out;
}

QStringList skyEntries(const QString& sky) {
    QStringList out;
    for (const char* suffix : {"bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga", "bk.pcx",
                               "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx"})
        out << "/baseq2/env/" + sky + suffix;
    return out;
}
} // namespace

class TestScan : public QObject {
    Q_OBJECT
private slots:
    // A stock sky adds nothing; a custom sky in a sub-folder adds its twelve images; compiled
    // maps give ".wal" textures that the stock list decides on; sounds without ".wav" get it.
    void compiledMapsWithStockAndCustomContent() {
        Scan scan;
        scan.link("spirit2dm1.bsp", repoFixture(kSpirit + "compiled/spirit2dm1.bsp"));
        scan.link("spirit2dm5.bsp", repoFixture(kSpirit + "compiled/spirit2dm5.bsp"));
        scan.contents.add("/left/from/before");
        QStringList maps{"spirit2dm1.bsp", "spirit2dm5.bsp"};
        QStringList expected = skyEntries("spirit2dm5/grimmnight_");
        expected << "/baseq2/maps/spirit2dm1.bsp"
                 << "/baseq2/maps/spirit2dm5.bsp";
        for (const char* sound :
             {"come_closer", "df_pain", "drone_beep", "fan", "flow", "gong", "join_us", "machine",
              "monster", "we_feel_you", "wind", "wscream"})
            expected << QStringLiteral("/baseq2/sound/spirit2dm5/%1.wav").arg(QLatin1String(sound));
        for (const char* texture :
             {"base1_1",    "base1_3a1",  "base1_666", "base2_2a",  "crate23",
              "floor6b",    "floor7",     "hazard",    "laser04",   "metal1_23",
              "metal1_24",  "metal1_31a", "metal1_40", "metal1_42", "metal1_52",
              "metal2_12a", "metal2_15",  "metal2_44", "metal2_47", "metal2_481",
              "metal5_16",  "metal5_17",  "slight01",  "slight03",  "wlight4"})
            expected
                << QStringLiteral("/baseq2/textures/spirit2dm5/%1.wal").arg(QLatin1String(texture));
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(scan.run(maps), expected);
        QCOMPARE(scan.log.events,
                 QStringList({"begin Scanning Map Files|Scanning file:|2", "step spirit2dm1.bsp|1",
                              "step spirit2dm5.bsp|2", "end"}));
        QCOMPARE(scan.findings.sky, QStringLiteral("spirit2dm5/grimmnight_")); // the last map read
    }

    // Sounds that already name ".wav" (any case) stay as found; stock ones are left out.
    void soundsWithAndWithoutWav() {
        Scan scan;
        const QString supermatt = sharedFixture(kReal + "basicsjam1_supermatt.bsp");
        SKIP_WITHOUT_SHARED_FIXTURE(supermatt);
        scan.link("basicsjam1_supermatt.bsp", supermatt);
        scan.write("own.map",
                   "\"noise\" \"x/Loud.WAV\"\n\"noise\" \"x/quiet\"\n\"noise\" \"world/amb3\"\n");
        QStringList maps{"basicsjam1_supermatt.bsp", "own.map"};
        const QStringList sounds = withPrefix(scan.run(maps), "/baseq2/sound/");
        QCOMPARE(sounds,
                 QStringList({"/baseq2/sound/misc/amb22.wav", "/baseq2/sound/misc/lava1.wav",
                              "/baseq2/sound/world/windcave.wav", "/baseq2/sound/x/Loud.WAV",
                              "/baseq2/sound/x/quiet.wav"}));
    }

    // The map entry's letter case goes into the entries, the extension is written in lower case,
    // the file is found whatever its case on disk, and the extension in capitals picks the reader.
    void entryLetterCaseAndExtension_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("mapEntry");
        QTest::newRow("extension in capitals") << "dm9.BSP"
                                               << "dm9.BSP"
                                               << "/baseq2/maps/dm9.bsp";
        QTest::newRow("entry in other case than the file") << "spirit2dm7.bsp"
                                                           << "SPIRIT2DM7.Bsp"
                                                           << "/baseq2/maps/SPIRIT2DM7.bsp";
    }
    void entryLetterCaseAndExtension() {
        QFETCH(QString, fileName);
        QFETCH(QString, entry);
        QFETCH(QString, mapEntry);
        Scan scan;
        scan.link(fileName, repoFixture(kSpirit + "compiled/spirit2dm7.bsp"));
        QStringList maps{entry};
        const QStringList entries = scan.run(maps);
        QCOMPARE(withPrefix(entries, "/baseq2/maps/"), QStringList{mapEntry});
        QStringList sky = skyEntries("spirit2dm7/skybox_");
        sky.sort(Qt::CaseInsensitive);
        QCOMPARE(withPrefix(entries, "/baseq2/env/"), sky);
        QCOMPARE(maps, QStringList{entry});
        QCOMPARE(scan.log.messages(), QStringList{});
    }

    // A map source adds its ".bsp" by default, not its ".map"; its textures get ".tga".
    void mapSourceAndTheIncludeOptions_data() {
        QTest::addColumn<bool>("withMapAndTxt");
        QTest::addColumn<QStringList>("mapFiles");
        QTest::newRow("defaults") << false << QStringList{"/baseq2/maps/ctf1.bsp"};
        QTest::newRow(".map and .txt, no .bsp")
            << true << QStringList{"/baseq2/maps/ctf1.map", "/baseq2/txt/ctf1.txt"};
    }
    void mapSourceAndTheIncludeOptions() {
        QFETCH(bool, withMapAndTxt);
        QFETCH(QStringList, mapFiles);
        Scan scan;
        scan.link("ctf1.map", repoFixture(kSpirit + "maps/spirit2dm2ld.map"));
        ScanOptions options;
        if (withMapAndTxt) {
            options.bsp = false;
            options.map = true;
            options.fileId = true;
        }
        QStringList maps{"ctf1.map"};
        const QStringList entries = scan.run(maps, {}, options);
        QCOMPARE(withPrefix(entries, "/baseq2/maps/") + withPrefix(entries, "/baseq2/txt/"),
                 mapFiles);
        // A map source's textures are .tga names, which the shipped list of .wal files never
        // holds.
        QCOMPARE(withPrefix(entries, "/baseq2/textures/"),
                 QStringList({"/baseq2/textures/e1u1/bluwter.tga", "/baseq2/textures/e1u1/clip.tga",
                              "/baseq2/textures/e1u1/hint.tga", "/baseq2/textures/e1u1/trigger.tga",
                              "/baseq2/textures/spirit2dm2/white.tga",
                              "/baseq2/textures/spirit2dm2ld/floor.tga",
                              "/baseq2/textures/spirit2dm2ld/floor_detail.tga",
                              "/baseq2/textures/spirit2dm2ld/wall.tga",
                              "/baseq2/textures/spirit2dm2ld/wall_detail.tga",
                              "/baseq2/textures/spirit2dm2ld/white.tga"}));
        QCOMPARE(withPrefix(entries, "/baseq2/env/"), [] {
            QStringList s = skyEntries("spirit2dm2/phobos");
            s.sort();
            return s;
        }());
    }

    // The first map in map list order decides the letter case of an entry both maps name.
    void firstMapDecidesLetterCase_data() {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("texture");
        QTest::newRow("upper case first")
            << QStringList{"q2_e1m1.map", "awoken.map"} << "/baseq2/textures/TRIGGER.tga";
        QTest::newRow("lower case first")
            << QStringList{"awoken.map", "q2_e1m1.map"} << "/baseq2/textures/trigger.tga";
    }
    void firstMapDecidesLetterCase() {
        QFETCH(QStringList, maps);
        QFETCH(QString, texture);
        Scan scan;
        for (const QString& map : maps) {
            const QString path = sharedFixture(kReal + map);
            SKIP_WITHOUT_SHARED_FIXTURE(path);
            scan.link(map, path);
        }
        QCOMPARE(scan.run(maps).filter("/trigger.tga", Qt::CaseInsensitive), QStringList{texture});
    }

    // With the three "Check For" options off every map is still read (so a bad one is still
    // reported) but only the map files enter.
    void checkForOptionsOffStillReadEveryMap() {
        Scan scan;
        scan.link("spirit2dm5.bsp", repoFixture(kSpirit + "compiled/spirit2dm5.bsp"));
        scan.write("bad.bsp", QByteArray("PSBI") + QByteArray(200, '\0'));
        scan.write("notes.txt", "\"sky\" \"never\"\n");
        ScanOptions options;
        options.sky = options.sounds = options.textures = false;
        QStringList maps{"bad.bsp", "notes.txt", "spirit2dm5.bsp"};
        QCOMPARE(scan.run(maps, {}, options),
                 QStringList({"/baseq2/maps/bad.bsp", "/baseq2/maps/notes.bsp",
                              "/baseq2/maps/spirit2dm5.bsp"}));
        QCOMPARE(scan.log.messages(), QStringList{"Error: Invalid BSP file."});
        QCOMPARE(scan.findings.textures.size(), 44); // spirit2dm5 was read all the same
    }

    // The extension is the text from the last "." unless a "\\" or ":" follows it; an entry
    // without one is found and adds its map files, but is not read.
    void extensionRule() {
        Scan scan;
        scan.write("v1.2/dm1", "\"sky\" \"unread\"\n");
        scan.write("plain", "\"sky\" \"unread\"\n");
        ScanOptions options;
        options.map = true;
        QStringList maps{"plain", "v1.2\\dm1"};
        QCOMPARE(scan.run(maps, {}, options),
                 QStringList({"/baseq2/maps/plain.bsp", "/baseq2/maps/plain.map",
                              "/baseq2/maps/v1.2\\dm1.bsp", "/baseq2/maps/v1.2\\dm1.map"}));
        QCOMPARE(scan.log.messages(), QStringList{});
    }

    // Missing maps are named in one message after the progress closes, a folder or a FIFO by a
    // map's name in another that says so; then exactly they leave the map list; the rules
    // expand over the maps that stay.
    void missingMapsAreReportedAndRemoved() {
        Scan scan;
        scan.link("kept.bsp", repoFixture(kSpirit + "compiled/spirit2dm1.bsp"));
        QVERIFY(QDir(scan.mapDir.path()).mkdir("second.bsp"));
        const QString fifo = scan.mapDir.filePath("Third.bsp");
        makeNonRegularFile(fifo);
        QStringList maps{"first.bsp", "kept.bsp", "second.bsp", "third.bsp", "zero.bsp"};
        const QStringList entries =
            scan.run(maps, {"/baseq2/maps/Readme_<Map>.txt", "/docs\\fixed.txt"});
        QCOMPARE(scan.log.events.mid(6),
                 QStringList({"end",
                              "Information: first.bsp zero.bsp  not found and will be removed "
                              "from map list.",
                              "Information: second.bsp third.bsp are not regular files and will "
                              "be removed from map list."}));
        QCOMPARE(maps, QStringList{"kept.bsp"});
        QCOMPARE(scan.removed, QList<int>({0, 2, 3, 4}));
        QCOMPARE(entries, QStringList({"/baseq2/maps/kept.bsp", "/baseq2/maps/Readme_kept.txt",
                                       "/docs\\fixed.txt"}));
    }

    // The maps are read by several workers at once and what they found is applied in map-list
    // order: every row gives what reading them one by one gives, down to the letter case of each
    // entry, every message in its place between the progress steps, the maps taken off and the
    // findings of the map read last.
    void parallelScanEqualsOneByOne_data() {
        QTest::addColumn<QString>("maps");
        QTest::addColumn<bool>("otherOptions");
        QTest::newRow("repository maps") << "repository" << false;
        QTest::newRow("repository maps, other options") << "repository" << true;
        QTest::newRow("shared maps") << "shared" << false;
        QTest::newRow("names in letter case") << "names" << false;
        QTest::newRow("last map missing") << "last missing" << false;
        QTest::newRow("extended search") << "extended" << false;
        QTest::newRow("extended search, other options") << "extended" << true;
        QTest::newRow("extended search, a mod") << "extended mymod" << false;
        QTest::newRow("extended search without paks") << "extended without paks" << false;
        QTest::newRow("extended search, last map missing") << "extended last missing" << false;
    }
    void parallelScanEqualsOneByOne() {
        QFETCH(QString, maps);
        QFETCH(bool, otherOptions);
        Scan scan;
        QStringList mapList;
        if (maps == "repository" || maps == "shared") {
            const QString dir = maps == "shared" ? sharedFixture("q2") : repoFixture("q2");
            SKIP_WITHOUT_SHARED_FIXTURE(dir);
            mapList = linkMapsBelow(scan, dir);
            // Damaged and missing maps among them, so that messages fall between the steps.
            scan.write("bad.bsp", QByteArray("PSBI") + QByteArray(200, '\0'));
            scan.write("short.bsp", makeBsp({"cut/off"}, "\"sky\" \"short_\"\n").left(200));
            scan.write("notes.txt", "\"sky\" \"never\"\n");
            QVERIFY(QDir(scan.mapDir.path()).mkdir("folder.bsp"));
            mapList.insert(3, "bad.bsp");
            mapList.insert(5, "gone.bsp");
            mapList.insert(7, "short.bsp");
            mapList.insert(9, "folder.bsp");
            mapList.insert(11, "notes.txt");
        } else if (maps.startsWith("extended")) {
            const GameFixture game(scan.mapDir.filePath("game"));
            scan.mapFolder = game.maps();
            scan.installDir = game.root;
            mapList = layOutExtendedMaps(game);
            if (maps.endsWith("without paks")) {
                QVERIFY(QFile::remove(game.base("pak0.pak")));
                QVERIFY(QFile::remove(game.base("extra.pk3")));
            }
            if (maps.endsWith("last missing"))
                mapList << "gone.map";
        } else {
            layOutNamesInLetterCase(scan, mapList);
            if (maps == "last missing")
                mapList << "gone.map";
        }
        ScanOptions options;
        options.extended = maps.startsWith("extended");
        if (maps.endsWith("mymod"))
            options.game = "mymod";
        if (otherOptions) {
            options.map = options.fileId = true;
            options.sky = options.sounds = false;
        }
        const QStringList rules{"/baseq2/maps/<map>.cfg", "/baseq2/Readme.txt"};
        const Outcome oneByOne = scanWith(scan, mapList, rules, options, 1);
        QVERIFY(oneByOne.customList.size() > 10);
        if (options.extended) {
            QVERIFY(oneByOne.events.filter("Warning: ").size() > 3);
            // The findings of the map read last are the readers' own, search or not.
            ScanOptions standard = options;
            standard.extended = false;
            const Outcome withoutSearch = scanWith(scan, mapList, rules, standard, 1);
            QVERIFY(!oneByOne.textures.isEmpty());
            QCOMPARE(oneByOne.sky, withoutSearch.sky);
            QCOMPARE(oneByOne.textures, withoutSearch.textures);
            QCOMPARE(oneByOne.sounds, withoutSearch.sounds);
        }
        for (int workers : {2, 4, 16}) {
            const Outcome parallel = scanWith(scan, mapList, rules, options, workers);
            compareOutcomes(parallel, oneByOne);
        }
    }

    // The rules of letter case, whichever way the maps are read: the first map names an entry's
    // letter case; within a map the findings' sorted order does, also where a sound named with
    // and without ".wav" gives one entry; names the local encoding cannot tell apart are one;
    // a stock name in other letter case is stock; an empty sky value leaves the sky to a later
    // line, an empty "noise" value is the sound ".wav".
    void letterCaseRulesEitherWay_data() {
        QTest::addColumn<int>("workers");
        QTest::newRow("one by one") << 1;
        QTest::newRow("parallel") << 8;
    }
    void letterCaseRulesEitherWay() {
        QFETCH(int, workers);
        Scan scan;
        QStringList maps;
        layOutNamesInLetterCase(scan, maps);
        // In UTF-8 both odd bytes are U+FFFD, one name; the ANSI code page of Windows reads
        // them as two letters, which the lists order as the locale does.
        SortedList oddNames;
        oddNames.add(QString::fromLocal8Bit("tex\xe9") + ".wal");
        oddNames.add(QString::fromLocal8Bit("tex\xe8") + ".wal");
        const QStringList odd = oddNames.toStringList();
        SortedList entries;
        for (const QString& entry :
             QStringList{"/baseq2/maps/a.bsp", "/baseq2/maps/b.bsp", "/baseq2/maps/c.bsp",
                         "/baseq2/sound/.wav", "/baseq2/sound/amb/Drip.wav",
                         "/baseq2/sound/amb/Loud.wav", "/baseq2/textures/Town/Wall.wal"} +
                 skyEntries("Night_"))
            entries.add(entry);
        for (const QString& name : odd)
            entries.add("/baseq2/textures/" + name);
        const QStringList expected = entries.toStringList();
        QCOMPARE(scan.run(maps, {}, {}, workers), expected);
        QCOMPARE(scan.log.messages(), QStringList{});
        QCOMPARE(scan.findings.sky, QStringLiteral("night_"));
        QCOMPARE(scan.findings.textures.toStringList(),
                 QStringList{"e1u1/BASEMAP.wal"} + odd + QStringList{"TOWN/wall.wal"});
        QCOMPARE(scan.findings.sounds.toStringList(),
                 QStringList({"AMB/DRIP", "amb/loud", "amb/LOUD.WAV"}));
    }

    // A stop (a stop signal) asked before the scan reads a map, or while it reads a large one,
    // ends the scan as a cancelled command ends: nothing is claimed, so the custom list is empty,
    // no missing map is reported or taken off the map list, the findings stay as they were and
    // the rules are not applied. Whatever the number of workers, and with the search on too.
    void aStopEndsTheScanAsCancelDoes_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("asksBeforeStop");
        QTest::addColumn<int>("workers");
        for (const bool extended : {false, true})
            for (const int asks : {0, 3})
                for (const int workers : {1, 4})
                    QTest::addRow("%s, %s, %d worker(s)", extended ? "extended" : "standard",
                                  asks == 0 ? "before reading" : "while reading", workers)
                        << extended << asks << workers;
    }
    void aStopEndsTheScanAsCancelDoes() {
        QFETCH(bool, extended);
        QFETCH(int, asksBeforeStop);
        QFETCH(int, workers);
        Scan scan;
        QString mapFolder = scan.mapDir.path();
        std::optional<GameFixture> game;
        if (extended) {
            game.emplace(scan.mapDir.filePath("game"));
            mapFolder = scan.mapFolder = game->maps();
            scan.installDir = game->root;
        }
        // 16 MB of speakers playing a hundred sounds.
        QByteArray big = "{\n\"classname\" \"worldspawn\"\n\"sky\" \"night_\"\n}\n";
        for (int i = 0; big.size() < (16 << 20); ++i)
            big += "{\n\"classname\" \"target_speaker\"\n\"noise\" \"big/s" +
                   QByteArray::number(i % 100) + "\"\n}\n";
        writeFile(mapFolder + "/big.map", big);
        writeFile(mapFolder + "/small.bsp", makeBsp({"small/wall"}, "\"sky\" \"small_\"\n"));
        QStringList maps{"big.map", "gone.bsp", "small.bsp"};
        const QStringList before = maps;
        scan.findings.sky = "left from before";
        ScanOptions options;
        options.extended = extended;
        CountingStop stop(asksBeforeStop);
        scan.run(maps, {"/baseq2/readme.txt"}, options, workers, stop.request());
        QVERIFY(stop.asks > asksBeforeStop);
        QCOMPARE(scan.contents.toStringList(), QStringList());
        QCOMPARE(maps, before);
        QCOMPARE(scan.removed, QList<int>());
        QCOMPARE(scan.log.messages(), QStringList());
        QCOMPARE(scan.log.events.last(), QStringLiteral("end"));
        QCOMPARE(scan.findings.sky, QStringLiteral("left from before"));
        // Unstopped, the same scan gives the big map's sounds.
        scan.run(maps, {}, options, workers);
        QVERIFY(scan.contents.size() > 100);
    }

    // An empty map list: only the rules without placeholder, no message.
    void emptyMapListWithRules() {
        Scan scan;
        QStringList maps;
        QCOMPARE(scan.run(maps, {"/baseq2/<MAP>.txt", "/baseq2/readme.txt", "/BASEQ2/README.TXT"}),
                 QStringList{"/baseq2/readme.txt"});
        QCOMPARE(scan.log.events,
                 QStringList({"begin Scanning Map Files|Scanning file:|0", "end"}));
    }
};

QTEST_GUILESS_MAIN(TestScan)
#include "test_scan.moc"
