// Files from someone else, made to hurt: compiled maps whose lumps lie, a map source with a
// 10 MB line, list files of 100,000 lines and lines of megabytes, settings files with a 1 MB
// value, NUL bytes and no line ends, icons that claim 65,535 images, and devices, FIFOs and files
// past a reader's limit in place of any of them. Each gives its message or its sound result,
// keeps what it should, and needs memory in proportion to the file, not to what the file claims.

#include "support/hostile.h"
#include "support/hostilefiles.h"

#include "analysis/stocklists.h"
#include "core/filebytes.h"
#include "core/inifile.h"
#include "core/sortedlist.h"
#include "core/textfile.h"
#include "formats/bspreader.h"
#include "formats/mapsource.h"
#include "formats/pakfile.h"
#include "lists/includerules.h"
#include "lists/listfile.h"
#include "packaging/sfxconvert.h"
#include "session/packagesession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {

constexpr qint64 kMB = 1 << 20;

constexpr qint64 kTexAt = 160, kEntAt = 236, kEntLength = 64;

// What a reader made of the file at `path` (in `dir`): its messages, or its result.
QString readWith(const QString& reader, const QString& path, const QString& dir) {
    RecordingSink sink;
    if (reader == "map list" || reader == "include list") {
        PackageSession session(sink);
        session.addMapName("kept.bsp");
        const bool loaded =
            reader == "map list" ? session.loadMapList(path) : session.loadIncludeList(path);
        return sink.lines().join('|') + (loaded ? " loaded" : "") +
               (session.mapList() == QStringList{"kept.bsp"} ? "" : " map list changed");
    }
    if (reader == "stock list") {
        writeFile(dir + "/sounds.txt", "world/x.wav\n");
        writeFile(dir + "/textures.txt", "e1u1/wall.wal\n");
        StockLists lists;
        loadStockListsFrom(dir, lists, sink);
        return sink.lines().join('|');
    }
    if (reader == "settings file")
        return IniFile(path).readString("SFX", "Caption", "the default");
    if (reader == "settings write") {
        try {
            IniFile(path).writeString("SFX", "Caption", "new");
        } catch (const UnexpectedError& e) {
            return e.message();
        }
        return "written";
    }
    if (reader == "compiled map" || reader == "map source") {
        MapFindings findings;
        (reader == "compiled map" ? ReadBspMap : ReadMapSource)(path, findings, sink);
        return sink.lines().join('|');
    }
    if (reader == "pak") {
        PakFile pak;
        return pak.open(path) ? "opened" : "refused";
    }
    if (reader == "icon")
        return checkSfxIcon(path);
    if (reader == "picture")
        return readFileUpTo(path, 1 << 20) ? "read" : "refused";
    return "no such reader";
}

} // namespace

class TestHostileReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
#if defined(__SANITIZE_ADDRESS__)
#define TOLVEX_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEX_SANITIZED
#endif
#endif
#if !defined(TOLVEX_SANITIZED) && !defined(Q_OS_WIN)
        // A reader that reads a device for ever would take the machine's memory with it; here it
        // fails the test instead. (The sanitizers reserve far more address space than this.
        // Windows has no such limit of a process's own; the peak's growth still tells.)
        const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
    }

    // Every reader reads only a regular file, and never more than its limit: a device (size 0,
    // no end; on Windows a device name such as COM1), a FIFO (its open waits for a writer; on
    // Windows a named pipe) or a file past the limit gets the reader's usual failure at once,
    // never a hang or memory for what the file would give.
    void devicesFifosAndOversizedFiles_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("expected"); // what readWith says; %1 is the file's path
        struct Reader {
            const char* name;
            qint64 limit; // 0: no size limit of its own (the pak's directory is bounded by it)
            const char* expected;
            const char* expectedWhenTooLarge;
        };
        const Reader readers[] = {
            {"map list", 64 * kMB, "Error: Cannot open file %1", nullptr},
            {"include list", 64 * kMB, "Error: Cannot open file %1", nullptr},
            {"stock list", 16 * kMB, "Warning: File skys.txt access error", nullptr},
            {"settings file", 16 * kMB, "the default", nullptr},
            {"settings write", 16 * kMB, "Unable to write to %1", nullptr},
            {"compiled map", 256 * kMB, "Error: File I/O error.", nullptr},
            {"map source", 128 * kMB, "Error: File I/O error.", nullptr},
            {"pak", 0, "refused", nullptr},
            {"icon", kMB, "The icon %1 cannot be read: it is not a regular file.",
             "The icon %1 cannot go into the self-extractor: the file is far too large for such "
             "an icon. It must hold exactly one 32x32 image of 16 colours."},
            {"picture", kMB, "refused", nullptr},
        };
        for (const Reader& r : readers) {
            for (const char* kind : {"device", "fifo", "too large"}) {
                const bool tooLarge = QByteArray(kind) == "too large";
                if (r.limit == 0 && tooLarge)
                    continue;
                // The stock lists have names of their own, which no device or pipe can take on
                // Windows.
                if (!tooLarge && !hostileFileCanHaveAnyName() && QByteArray(r.name) == "stock list")
                    continue;
                QTest::addRow("%s, %s", r.name, kind)
                    << r.name << kind << r.limit
                    << (tooLarge && r.expectedWhenTooLarge ? r.expectedWhenTooLarge : r.expected);
            }
        }
    }
    void devicesFifosAndOversizedFiles() {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(QString, expected);
        const QHash<QString, QString> files{
            {"map list", "maps.dml"},         {"include list", "rules.dil"},
            {"stock list", "skys.txt"},       {"settings file", "tolvex.ini"},
            {"settings write", "tolvex.ini"}, {"compiled map", "map.bsp"},
            {"map source", "map.map"},        {"pak", "pak0.pak"},
            {"icon", "custom.ico"},           {"picture", "sky.pcx"}};
        QTemporaryDir dir;
        const QString path = makeHostileFile(dir.filePath(files.value(reader)), kind, limit);
        const QFileInfo before(path);
        QString observed;
        bool stuck = false;
        const qint64 growth = peakGrowth([&] {
            FifoWatch watch(path);
            observed = readWith(reader, path, dir.path());
            stuck = watch.sawReader();
        });
        QVERIFY2(!stuck, "the reader opened the FIFO and waited for a writer");
        QCOMPARE(observed,
                 expected.contains("%1") ? expected.arg(QDir::toNativeSeparators(path)) : expected);
        QVERIFY2(growth < 8 * kMB, qPrintable(QString::number(growth)));
        // Nothing was put in the file's place.
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.size(), before.size());
    }

    // A map or a rule longer than a path can be is no map and no rule: left out with a warning
    // that names its line and shows only its start, and never decoded whole.
    void listLinesLongerThanAPath_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("kept");
        for (const char* list : {"map list", "include list"}) {
            QTest::addRow("%s, a path's length", list) << list << qint64(4096) << true;
            QTest::addRow("%s, one byte more", list) << list << qint64(4097) << false;
            QTest::addRow("%s, 16 MB", list) << list << 16 * kMB << false;
        }
    }
    void listLinesLongerThanAPath() {
        QFETCH(QString, list);
        QFETCH(qint64, length);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(list == "map list" ? "long.dml" : "long.dil");
        const QByteArray name = list == "map list" ? "x.bsp" : "/baseq2/x.txt";
        // "aaaa..." up to the length, ending in the entry's own tail.
        writeRepeated(path, "first.bsp\r\n\r\n /baseq2/first.txt\r\n", "a", length - name.size(),
                      name + "\r\nlast.bsp\r\n");
        RecordingSink sink;
        PackageSession session(sink);
        const qint64 growth = peakGrowth([&] {
            QVERIFY(list == "map list" ? session.loadMapList(path) : session.loadIncludeList(path));
        });
        const QString longEntry = QString(length - name.size(), u'a') + QString::fromLatin1(name);
        const QStringList& entries = list == "map list" ? session.mapList() : session.includeList();
        QCOMPARE(entries.contains(longEntry), kept);
        QCOMPARE(entries.size(), kept ? 4 : 3); // the lines around it stay
        if (kept) {
            QCOMPARE(sink.lines(), QStringList());
        } else {
            QCOMPARE(
                sink.lines(),
                QStringList{QStringLiteral("Warning: Line 4 of %1 is longer than a path can be "
                                           "(%2 bytes) and was left out: %3...")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(length)
                                .arg(QString(60, u'a'))});
        }
        QVERIFY2(growth < 3 * length + 8 * kMB, qPrintable(QString::number(growth)));
    }

    void bspLumpsThatLie_data() {
        QTest::addColumn<QByteArray>("bsp");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QStringList>("textures");
        const QStringList ioError{"Error: File I/O error."};
        const QStringList wall{"e1u1/wall.wal"};
        QTest::newRow("sound map")
            << bspWithLumps(kTexAt, 76, kEntAt, kEntLength) << QStringList() << "dusk" << wall;
        QTest::newRow("texinfo claims 2 GB") << bspWithLumps(kTexAt, 0x7FFFFFF0, kEntAt, kEntLength)
                                             << ioError << "" << QStringList();
        QTest::newRow("texinfo length negative")
            << bspWithLumps(kTexAt, -76, kEntAt, kEntLength) << ioError << "" << QStringList();
        QTest::newRow("texinfo past the end")
            << bspWithLumps(4096, 76, kEntAt, kEntLength) << ioError << "" << QStringList();
        QTest::newRow("texinfo offset negative")
            << bspWithLumps(-1, 76, kEntAt, kEntLength) << ioError << "" << QStringList();
        QTest::newRow("entities claim 2 GB")
            << bspWithLumps(kTexAt, 76, kEntAt, 0x7FFFFFFF) << ioError << "" << wall;
        QTest::newRow("entities start past the end")
            << bspWithLumps(kTexAt, 76, 0x7FFFFF00, 16) << ioError << "" << wall;
        QTest::newRow("entities reach past the end by one")
            << bspWithLumps(kTexAt, 76, kEntAt, kEntLength + 1) << ioError << "" << wall;
        QTest::newRow("header cut short")
            << QByteArray("IBSP\x26\0\0\0", 8) << ioError << "" << QStringList();
    }
    void bspLumpsThatLie() {
        QFETCH(QByteArray, bsp);
        QFETCH(QStringList, messages);
        QFETCH(QString, sky);
        QFETCH(QStringList, textures);
        QTemporaryDir dir;
        writeFile(dir.filePath("lie.bsp"), bsp);
        MapFindings findings;
        findings.sky = "left from the map before";
        RecordingSink sink;
        const qint64 growth =
            peakGrowth([&] { ReadBspMap(dir.filePath("lie.bsp"), findings, sink); });
        QCOMPARE(sink.lines(), messages);
        QCOMPARE(findings.sky, sky);
        QCOMPARE(findings.textures.toStringList(), textures);
        QVERIFY2(growth < 16 * kMB, qPrintable(QString::number(growth)));
    }

    void mapSourceWithA10MbLine_data() {
        QTest::addColumn<QByteArray>("longLineStart");
        QTest::addColumn<QStringList>("textures");
        const QStringList floor{"e1u1/floor1_3.tga"};
        QTest::newRow("plain text") << QByteArray("//") << floor;
        QTest::newRow("a key with a value of 10 MB") << QByteArray("\"message\" \"") << floor;
        QTest::newRow("a face with a texture name of 10 MB")
            << QByteArray("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) x")
            << QStringList{"e1u1/floor1_3.tga", "x" + QString(10 * kMB, u'y') + ".tga"};
    }
    void mapSourceWithA10MbLine() {
        QFETCH(QByteArray, longLineStart);
        QFETCH(QStringList, textures);
        QTemporaryDir dir;
        const QString path = dir.filePath("long.map");
        const qint64 length = 10 * kMB;
        writeRepeated(path,
                      "{\r\n\"classname\" \"worldspawn\"\r\n\"sky\" \"unit1_\"\r\n" + longLineStart,
                      "y", length,
                      "\r\n\"noise\" \"world/amb10.wav\"\r\n"
                      "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) e1u1/floor1_3 0 0 0 1 1\r\n}\r\n");
        MapFindings findings;
        RecordingSink sink;
        const qint64 growth = peakGrowth([&] { ReadMapSource(path, findings, sink); });
        QCOMPARE(sink.lines(), QStringList());
        // The lines after the long one are read as well.
        QCOMPARE(findings.sky, QString("unit1_"));
        QCOMPARE(findings.sounds.toStringList(), QStringList{"world/amb10.wav"});
        QCOMPARE(findings.textures.toStringList(), textures);
        // The text, a copy of the line without its CR, and a name found in it as UTF-16 text
        // with its sort key: a few times the file, never more.
        QVERIFY2(growth < 16 * length, qPrintable(QString::number(growth)));
    }

    void listFilesOf100000Lines_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }
    void listFilesOf100000Lines() {
        QFETCH(QByteArray, lineEnd);
        QTemporaryDir dir;
        constexpr int kLines = 100000;
        QByteArray text;
        for (int i = 0; i < kLines; ++i)
            text += " /baseq2/textures/custom/t" + QByteArray::number(i) + ".wal\t" + lineEnd;
        writeFile(dir.filePath("big.dil"), text);

        std::optional<QStringList> lines;
        QStringList rules;
        SortedList custom;
        const qint64 growth = peakGrowth([&] {
            lines = readListFile(dir.filePath("big.dil"));
            QVERIFY(lines);
            for (const QString& line : *lines)
                rules << trimControl(line);
            for (const QString& rule : rules)
                ApplyIncludeRule(rule, {"q2dm1.bsp"}, custom);
        });
        QCOMPARE(lines->size(), kLines);
        QCOMPARE(rules.first(), QString("/baseq2/textures/custom/t0.wal"));
        QCOMPARE(rules.last(), QString("/baseq2/textures/custom/t99999.wal"));
        QCOMPARE(custom.size(), kLines);
        QVERIFY2(growth < 200 * text.size(), qPrintable(QString::number(growth)));

        // Saved and loaded again, nothing changes.
        QVERIFY(writeListFile(dir.filePath("again.dil"), rules));
        QCOMPARE(readListFile(dir.filePath("again.dil")), std::optional<QStringList>(rules));

        // As a map list: every name keeps its base name.
        QStringList maps;
        for (int i = 0; i < kLines; ++i)
            maps << QString("map%1.bsp").arg(i);
        QVERIFY(writeListFile(dir.filePath("big.dml"), maps));
        const std::optional<QStringList> mapLines = readListFile(dir.filePath("big.dml"));
        QCOMPARE(mapLines->size(), kLines);
        QCOMPARE(mapBaseName(mapLines->last()), QString("map99999"));
    }

    void settingsFileWithA1MbValue() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tolvex.ini");
        const QByteArray huge(kMB, 'v');
        writeFile(path, "[SFX]\r\nCaption=" + huge + "\r\nMessage=hello\r\n");
        IniFile ini(path);
        QString caption;
        const qint64 growth = peakGrowth([&] {
            caption = ini.readString("SFX", "Caption", "default");
            ini.writeString("SFX", "CommandLine", "setup.exe");
        });
        QCOMPARE(caption, QString(IniFile::kMaxValueLength, u'v'));
        QCOMPARE(ini.readString("SFX", "Message", "<none>"), QString("hello"));
        QCOMPARE(ini.readString("SFX", "CommandLine", "<none>"), QString("setup.exe"));
        // The long value is kept whole in the file; only reads are cut.
        QCOMPARE(readFile(path),
                 "[SFX]\r\nCaption=" + huge + "\r\nMessage=hello\r\nCommandLine=setup.exe\r\n");
        QVERIFY2(growth < 32 * kMB, qPrintable(QString::number(growth)));
    }

    void settingsFileWithoutLineEnds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("afterWrite");
        QTest::newRow("last line without its end")
            << QByteArray("[SFX]\r\nCaption=abc") << "abc"
            << QByteArray("[SFX]\r\nCaption=abc\r\nMessage=m\r\n");
        QTest::newRow("CR only") << QByteArray("[SFX]\rCaption=abc\r") << "abc"
                                 << QByteArray("[SFX]\r\nCaption=abc\r\nMessage=m\r\n");
        const QByteArray oneLine(kMB, 'x');
        QTest::newRow("1 MB without any line end")
            << oneLine << "<none>" << oneLine + "\r\n[SFX]\r\nMessage=m\r\n";
    }
    void settingsFileWithoutLineEnds() {
        QFETCH(QByteArray, content);
        QFETCH(QString, caption);
        QFETCH(QByteArray, afterWrite);
        QTemporaryDir dir;
        const QString path = dir.filePath("tolvex.ini");
        writeFile(path, content);
        IniFile ini(path);
        QCOMPARE(ini.readString("SFX", "Caption", "<none>"), caption);
        ini.writeString("SFX", "Message", "m");
        QCOMPARE(readFile(path), afterWrite);
    }

    void settingsFileWithNulBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tolvex.ini");
        const QByteArray content("[SFX]\r\nCaption=before\0after\r\nMessage=kept\r\n", 43);
        writeFile(path, content);
        IniFile ini(path);
        // A NUL ends the text, as in every list and settings file.
        QCOMPARE(ini.readString("SFX", "Caption", "<none>"), QString("before"));
        QCOMPARE(ini.readString("SFX", "Message", "<none>"), QString("<none>"));
        ini.writeString("SFX", "CommandLine", "go");
        QCOMPARE(ini.readString("SFX", "CommandLine", "<none>"), QString("go"));
        // Writing a key should not throw away what lies after the NUL.
        QVERIFY(readFile(path).contains("Message=kept"));
    }

    // Found by fuzzing the writer: a value holding a NUL byte, written as it was, hid every line
    // after it from the next read; it is cut at the NUL like at a line break.
    void settingsValueWithANulByte() {
        QTemporaryDir dir;
        const QString path = dir.filePath("tolvex.ini");
        writeFile(path, "[SFX]\r\nCaption=a\r\n[Path]\r\nGameInstallDir=/games/q2\r\n");
        IniFile ini(path);
        ini.writeString("SFX", "Message", QString::fromLatin1("x\0y", 3));
        QCOMPARE(ini.readString("Path", "GameInstallDir", "<none>"), QString("/games/q2"));
    }

    void iconsThatLie_data() {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QString>("reason");
        QByteArray header("\0\0\1\0\xFF\xFF", 6); // 65,535 images claimed
        QTest::newRow("65535 images, none there") << header << "it holds 65535 images.";
        QTest::newRow("65535 images, directory of one")
            << header + QByteArray(16, '\0') << "it holds 65535 images.";
        QByteArray one("\0\0\1\0\1\0", 6);
        QByteArray entry(16, '\0');
        entry[0] = 32;
        entry[1] = 32;
        entry[2] = 16;
        putLe32(entry, 8, 0xFFFFFFF0); // an image of 4 GB
        putLe32(entry, 12, 22);
        QTest::newRow("image claims 4 GB") << one + entry << "its image lies outside the file.";
        putLe32(entry, 8, 40);
        putLe32(entry, 12, 0x7FFFFFFF);
        QTest::newRow("image starts at 2 GB") << one + entry << "its image lies outside the file.";
    }
    void iconsThatLie() {
        QFETCH(QByteArray, icon);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath("lie.ico"), icon);
        QString problem;
        const qint64 growth = peakGrowth([&] { problem = checkSfxIcon(dir.filePath("lie.ico")); });
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        QVERIFY(problem.contains("It must hold exactly one 32x32 image of 16 colours."));
        QVERIFY2(growth < 8 * kMB, qPrintable(QString::number(growth)));
    }
};

QTEST_GUILESS_MAIN(TestHostileReaders)
#include "test_hostile_readers.moc"
