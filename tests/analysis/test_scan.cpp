// The custom list scan over the real maps in the shared fixtures, with the shipped stock lists.
// Each test lays out a map folder of links to those maps (or of small files of its own), so that
// names, letter case and missing files can be arranged.
#include "analysis/scan.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    SortedList customList;
    EventLog log;
    QList<int> removed;

    Scan() {
        RecordingSink loading;
        loadStockListsFrom(QFileInfo(sourceDataFile("skys.txt")).absolutePath(), stock, loading);
        Q_ASSERT(loading.entries.isEmpty());
    }
    // A map in the map folder under `name`, standing for a real map.
    void link(const QString& name, const QString& path) {
        QVERIFY(QFile::link(path, mapDir.filePath(name)));
    }
    void write(const QString& name, const QByteArray& bytes) {
        writeFile(mapDir.filePath(name), bytes);
    }
    QStringList run(QStringList& mapList, const QStringList& includeList = {},
                    const ScanOptions& options = {}) {
        removed = ScanMapList(mapList, includeList, mapDir.path(), options, stock, findings,
                              customList, log, log);
        return customList.toStringList();
    }
};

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
        scan.customList.add("/left/from/before");
        QStringList maps{"spirit2dm1.bsp", "spirit2dm5.bsp"};
        const QStringList entries = scan.run(maps);

        QCOMPARE(withPrefix(entries, "/baseq2/maps/"),
                 QStringList({"/baseq2/maps/spirit2dm1.bsp", "/baseq2/maps/spirit2dm5.bsp"}));
        QStringList sky = skyEntries("spirit2dm5/grimmnight_");
        sky.sort();
        QCOMPARE(withPrefix(entries, "/baseq2/env/"), sky);
        const QStringList textures = withPrefix(entries, "/baseq2/textures/");
        QCOMPARE(textures.size(), 25);
        for (const QString& t : textures)
            QVERIFY2(t.endsWith(".wal") && !scan.stock.texture.contains(t.mid(17).toLower()),
                     qPrintable(t));
        const QStringList sounds = withPrefix(entries, "/baseq2/sound/");
        QCOMPARE(sounds.size(), 12);
        QVERIFY(sounds.contains("/baseq2/sound/spirit2dm5/gong.wav"));
        QCOMPARE(entries.size(), 2 + 12 + 25 + 12);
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
        QCOMPARE(withPrefix(entries, "/baseq2/env/").size(), 12);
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
        const QStringList textures = withPrefix(entries, "/baseq2/textures/");
        QCOMPARE(textures.size(), 10);
        for (const QString& t : textures)
            QVERIFY2(t.endsWith(".tga"), qPrintable(t));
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
        const QStringList entries = scan.run(maps);
        QVERIFY(entries.contains(texture));
        QCOMPARE(entries.filter("/trigger.tga", Qt::CaseInsensitive).size(), 1);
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

    // Missing maps (a folder does not count) are named in one message after the progress
    // closes, then exactly they leave the map list; the rules expand over the maps that stay.
    void missingMapsAreReportedAndRemoved() {
        Scan scan;
        scan.link("kept.bsp", repoFixture(kSpirit + "compiled/spirit2dm1.bsp"));
        QVERIFY(QDir(scan.mapDir.path()).mkdir("second.bsp"));
        QStringList maps{"first.bsp", "kept.bsp", "second.bsp"};
        const QStringList entries =
            scan.run(maps, {"/baseq2/maps/Readme_<Map>.txt", "/docs\\fixed.txt"});
        QCOMPARE(scan.log.events.mid(4),
                 QStringList({"end", "Information: first.bsp second.bsp  not found and will be "
                                     "removed from map list."}));
        QCOMPARE(maps, QStringList{"kept.bsp"});
        QCOMPARE(scan.removed, QList<int>({0, 2}));
        QCOMPARE(entries, QStringList({"/baseq2/maps/kept.bsp", "/baseq2/maps/Readme_kept.txt",
                                       "/docs\\fixed.txt"}));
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
