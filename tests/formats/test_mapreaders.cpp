// The two map readers over small files built here, one table per reader: each row is a case the
// reading rules single out (the "sky" and "noise" positions, line ends, name cuts, damaged files).
#include "formats/bspreader.h"
#include "formats/mapsource.h"
#include "support/bspfixtures.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// One reading flattened into plain lists, so the path readers and the byte readers can be compared
// field by field, messages included.
struct Read {
    QString sky;
    QStringList textures;
    QStringList sounds;
    QStringList messages;
};

// Writes the bytes to a temporary file because these readers take a path. The results are copied
// into the Read before the directory goes out of scope and is deleted with the file.
Read readWith(void (*reader)(const QString&, MapFindings&, MessageSink&), const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("map");
    writeFile(path, bytes);
    MapFindings findings;
    RecordingSink sink;
    reader(path, findings, sink);
    return {findings.sky, findings.textures.toStringList(), findings.sounds.toStringList(),
            sink.lines()};
}

// The same reading over the bytes of the whole file, read before and handed over.
using BytesReader = void (*)(const FileRead&, MapNameSink&, MessageSink&);
// The findings come in by value, so a caller can seed them as if an earlier map had been read and
// keep its own copy unchanged. They are read back while the collector is still alive, so the names
// must have reached them by the time the reader returns.
Read readBytesWith(BytesReader reader, const FileRead& file, MapFindings findings = {}) {
    MapFindingsCollector names(findings);
    RecordingSink sink;
    reader(file, names, sink);
    return {findings.sky, findings.textures.toStringList(), findings.sounds.toStringList(),
            sink.lines()};
}
// Stands for a read that succeeded to the end. Failing statuses are set by hand in
// failedWholeFileReads.
FileRead wholeFile(const QByteArray& bytes) {
    FileRead file;
    file.status = FileReadStatus::Ok;
    file.bytes = bytes;
    return file;
}
bool operator==(const Read& a, const Read& b) {
    return a.sky == b.sky && a.textures == b.textures && a.sounds == b.sounds &&
           a.messages == b.messages;
}

const QString kIoError = QStringLiteral("Error: File I/O error.");
} // namespace

class TestMapReaders : public QObject {
    Q_OBJECT
private slots:
    // Expected lists are in sorted order, not file order. Textures carry an added ".wal", while
    // sounds stay as written. In the lump edits, l[0] is the entity text and l[5] the texinfo
    // records of 76 bytes each.
    void bsp_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QStringList>("textures");
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<QStringList>("messages");
        // The line feed is needed: entity text after the last one is not examined, so without it
        // the sky would not be found.
        const QByteArray skyLine = "\"sky\" \"space1\"\n";

        QTest::newRow("any version is read")
            << makeBsp({"e1u1/floor1_3"}, "{\n\"classname\" \"worldspawn\"\n" + skyLine + "}\n",
                       {"IBSP", 1234})
            << "space1" << QStringList{"e1u1/floor1_3.wal"} << QStringList{} << QStringList{};
        QTest::newRow("extended-limits mark QBSP read as IBSP")
            << makeBsp({"e1u1/floor1_3"}, "{\n\"classname\" \"worldspawn\"\n" + skyLine + "}\n",
                       {"QBSP"})
            << "space1" << QStringList{"e1u1/floor1_3.wal"} << QStringList{} << QStringList{};
        // Compilers put extra lumps (lightgrid, normals) in a "BSPX" block after the last lump.
        QTest::newRow("a BSPX block after the last lump")
            << makeBsp({"e1u1/floor1_3"}, skyLine) + QByteArray("BSPX\1\0\0\0LMSHIFT", 15) +
                   QByteArray(25, '\0')
            << "space1" << QStringList{"e1u1/floor1_3.wal"} << QStringList{} << QStringList{};
        // The map is otherwise good, so the empty results show that a bad ident stops the reading
        // before textures or entities are taken.
        QTest::newRow("wrong ident")
            << makeBsp({"e1u1/floor1_3"}, skyLine, {"PSBI"}) << "" << QStringList{} << QStringList{}
            << QStringList{"Error: Invalid BSP file."};
        QTest::newRow("a mark in lower case is no mark")
            << makeBsp({"e1u1/floor1_3"}, skyLine, {"qbsp"}) << "" << QStringList{} << QStringList{}
            << QStringList{"Error: Invalid BSP file."};
        // The first 32 characters end at "long_textu" (21 for the folder, 1 for the slash, 10
        // more) and fill the field, leaving no room for a NUL. The extension is added after the
        // cut.
        QTest::newRow("32-byte name without NUL taken whole")
            << makeBsp({"long_folder_name_test/long_textu_and_more"}, "") << ""
            << QStringList{"long_folder_name_test/long_textu.wal"} << QStringList{}
            << QStringList{};
        // The first spelling met, "Wall", is kept for all three forms, and "a/b" moves ahead of it
        // although it was stored last.
        QTest::newRow("repeats and other letter case give the first form")
            << makeBsp({"e1u1/Wall", "e1u1/wall", "E1U1/WALL", "a/b"}, "") << ""
            << QStringList{"a/b.wal", "e1u1/Wall.wal"} << QStringList{} << QStringList{};
        // 2 * 76 + 75 is 227 bytes, one short of three records. The third name is left out without
        // a message, since the shortened lump still lies inside the file.
        QTest::newRow("filelen not a multiple of 76: whole records only")
            << makeBsp({"a/one", "a/two", "a/three"}, "",
                       withLumps([](QList<BspLump>& l) { l[5].filelen = 2 * 76 + 75; }))
            << "" << QStringList{"a/one.wal", "a/two.wal"} << QStringList{} << QStringList{};
        // An empty value does not count as a sky, so the search goes on to "first". After that,
        // later values are ignored.
        QTest::newRow("first non-empty sky wins")
            << makeBsp({}, "\"sky\" \"\"\n\"sky\" \"first\"\n\"sky\" \"second\"\n") << "first"
            << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("noise with CR LF stops at the quote")
            << makeBsp({}, "\"noise\" \"world/amb1\"\r\n\"noise\" \"misc/Drip.WAV\"\r\n") << ""
            << QStringList{} << QStringList{"misc/Drip.WAV", "world/amb1"} << QStringList{};
        QTest::newRow("text after the last LF is never examined")
            << makeBsp({}, "\"noise\" \"a/kept\"\n\"sky\" \"lost\"") << "" << QStringList{}
            << QStringList{"a/kept"} << QStringList{};
        // With no quote to stop at, the value runs up to the line feed and keeps the carriage
        // return. The map source reader drops it instead.
        QTest::newRow("sky without closing quote: rest of the line")
            << makeBsp({}, "\"sky\" \"open sky\r\n") << "open sky\r" << QStringList{}
            << QStringList{} << QStringList{};
        // The key is found in the first line's value, but the text is still cut at a fixed place:
        // the eighth character of that line is the "m" of "_tb_name", and the next quote ends it,
        // giving "me". That is already a non-empty sky, so "real" comes too late.
        QTest::newRow("quoted key anywhere: the value from position 8")
            << makeBsp({}, "\"_tb_name\" \"sky\"\n\"sky\" \"real\"\n") << "me" << QStringList{}
            << QStringList{} << QStringList{};
        // The explicit length is needed because a QByteArray built from a bare literal stops at
        // the first NUL. The 39 bytes are the 38 written characters plus the literal's closing
        // NUL, which lies after the last line feed and is not examined.
        QTest::newRow("keys are case-sensitive; NUL and CR are line characters")
            << makeBsp({}, QByteArray("\"SKY\" \"no\"\n\"Noise\" \"no\"\n\"noise\" \"a\0b\"\n", 39))
            << "" << QStringList{} << QStringList{QString::fromLatin1("a\0b", 3)} << QStringList{};
        // Each key cuts at its own fixed position in the same line. The sky starts at character 8
        // and gives "s"; a noise value starts at character 10, here the blank between two quotes,
        // so the sound is a single space.
        QTest::newRow("one line sets the sky and a sound")
            << makeBsp({}, "\"sky\" \"s\" \"noise\" \"n\"\n") << "s" << QStringList{}
            << QStringList{" "} << QStringList{};

        // The ident is intact, so this is reported as an I/O error and not as an invalid BSP file.
        QTest::newRow("file shorter than its header")
            << makeBsp({}, "").left(100) << "" << QStringList{} << QStringList{}
            << QStringList{kIoError};
        // The claimed 3800 bytes exceed the file. Not even the one real record is taken, and the
        // sky is missing too, so a bad texinfo range ends the reading before the entities.
        QTest::newRow("texinfo past the end")
            << makeBsp({"a/one"}, skyLine,
                       withLumps([](QList<BspLump>& l) { l[5].filelen = 76 * 50; }))
            << "" << QStringList{} << QStringList{} << QStringList{kIoError};
        // Taken as unsigned 32-bit, -76 is 4294967220, far past the end of the file.
        QTest::newRow("texinfo with negative length (huge unsigned)")
            << makeBsp({"a/one"}, skyLine, withLumps([](QList<BspLump>& l) { l[5].filelen = -76; }))
            << "" << QStringList{} << QStringList{} << QStringList{kIoError};
        QTest::newRow("texinfo offset negative")
            << makeBsp({"a/one"}, skyLine, withLumps([](QList<BspLump>& l) { l[5].fileofs = -8; }))
            << "" << QStringList{} << QStringList{} << QStringList{kIoError};
        // One byte too many is enough to refuse the whole entity lump, so the sky is not set
        // although its line is in the file. The textures were collected earlier and stay.
        QTest::newRow("entities past the end keep the textures")
            << makeBsp({"a/one"}, skyLine, withLumps([](QList<BspLump>& l) { l[0].filelen += 1; }))
            << "" << QStringList{"a/one.wal"} << QStringList{} << QStringList{kIoError};
        // This is the largest signed 32-bit value, so adding the lump's offset to it in that type
        // would overflow.
        QTest::newRow("entities claiming 2 GB")
            << makeBsp({"a/one"}, skyLine,
                       withLumps([](QList<BspLump>& l) { l[0].filelen = 0x7fffffff; }))
            << "" << QStringList{"a/one.wal"} << QStringList{} << QStringList{kIoError};
        QTest::newRow("entities with negative length")
            << makeBsp({"a/one"}, skyLine, withLumps([](QList<BspLump>& l) { l[0].filelen = -1; }))
            << "" << QStringList{"a/one.wal"} << QStringList{} << QStringList{kIoError};
    }
    // The path reader is checked against the table, then the byte reader against the path reader's
    // result. QTEST leaves the function on a mismatch, so the last check runs only when the first
    // reading is right.
    void bsp() {
        QFETCH(QByteArray, bytes);
        const Read read = readWith(ReadBspMap, bytes);
        QTEST(read.sky, "sky");
        QTEST(read.textures, "textures");
        QTEST(read.sounds, "sounds");
        QTEST(read.messages, "messages");
        QVERIFY(readBytesWith(readBspNames, wholeFile(bytes)) == read);
    }

    // There is no message column because mapSource expects silence for each row. Texture names get
    // ".tga" here, not ".wal".
    void mapSource_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QStringList>("textures");
        QTest::addColumn<QStringList>("sounds");
        // A face's texture name starts two characters after the last closing parenthesis and runs
        // to the next blank, so rows append their own blank and name to these three points.
        const QByteArray planes = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )";

        QTest::newRow("face line") << planes + " e1u1/floor1_3 0 0 0 1 1\n"
                                   << "" << QStringList{"e1u1/floor1_3.tga"} << QStringList{};
        QTest::newRow("face line in the 220 layout")
            << planes + " base/Metal [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\r\n"
            << "" << QStringList{"base/Metal.tga"} << QStringList{};
        // The name starts exactly at the second blank and ends there at once. The empty name is
        // still recorded, with its extension.
        QTest::newRow("two blanks give an empty name")
            << planes + "  e1u1/floor 0 0\n"
            << "" << QStringList{".tga"} << QStringList{};
        QTest::newRow("a tab does not end the name")
            << planes + " e1u1/floor\t0 0\n"
            << "" << QStringList{"e1u1/floor\t0.tga"} << QStringList{};
        QTest::newRow("name last on the line, no line end")
            << planes + " e1u1/last"
            << "" << QStringList{"e1u1/last.tga"} << QStringList{};
        // One face gives thirteen names: the ten digits plus colon, minus and space.
        QTest::newRow("test/num_0 stands for its set")
            << planes + " test/num_0 0 0 0 1 1\n"
            << "" << QStringList{"test/num_0.tga",    "test/num_1.tga",     "test/num_2.tga",
                                 "test/num_3.tga",    "test/num_4.tga",     "test/num_5.tga",
                                 "test/num_6.tga",    "test/num_7.tga",     "test/num_8.tga",
                                 "test/num_9.tga",    "test/num_colon.tga", "test/num_minus.tga",
                                 "test/num_space.tga"}
            << QStringList{};
        QTest::newRow("TEST/NUM_0 is not special")
            << planes + " TEST/NUM_0 0 0\n"
            << "" << QStringList{"TEST/NUM_0.tga"} << QStringList{};
        QTest::newRow("repeats and letter case: first face met")
            << planes + " a/Rock 0\n" + planes + " A/ROCK 0\n" + planes + " a/rock 0\n"
            << "" << QStringList{"a/Rock.tga"} << QStringList{};
        // The leading blank keeps the first line from being a face, and empty or blank lines add
        // nothing.
        QTest::newRow("only a line starting with ( is a face")
            << " " + planes + " a/indented 0\n\n   \n"
            << "" << QStringList{} << QStringList{};
        // A search that finds nothing gives index -1, and two further is index 1, just after the
        // opening parenthesis. The name then ends at the blank, as "abc".
        QTest::newRow("no ) at all: the name starts at position 2")
            << QByteArray("(abc def\n") << "" << QStringList{"abc.tga"} << QStringList{};
        QTest::newRow("sky twice: first non-empty; noise every line")
            << QByteArray(
                   "{\r\n\"sky\" \"\"\r\n\"sky\" \"spirit2dm2/phobos\"\r\n\"sky\" \"other\"\r\n"
                   "\"noise\" \"spirit2dm2/flow\"\r\n\"noise\" \"world/amb.wav\"\r\n}\r\n")
            << "spirit2dm2/phobos" << QStringList{}
            << QStringList{"spirit2dm2/flow", "world/amb.wav"};
        // The carriage return inside the value vanishes and joins "ab" and "c", whereas the
        // compiled map reader treats it as a character of the line.
        QTest::newRow("LF and CR LF read alike; a lone CR is dropped")
            << QByteArray("\"sky\" \"ab\rc\"\n\"noise\" \"x/y\"\r\n") << "abc" << QStringList{}
            << QStringList{"x/y"};
        // Unlike entity text in a compiled map, an unfinished last line counts here, provided the
        // read itself succeeded.
        QTest::newRow("last line without line end is read")
            << QByteArray("\"noise\" \"x/last\"") << "" << QStringList{} << QStringList{"x/last"};
        QTest::newRow("Ctrl-Z at a line start ends the file")
            << planes + " a/before 0\n\x1a" + planes + " a/after 0\n"
            << "" << QStringList{"a/before.tga"} << QStringList{};
        // The hex escape ends before "y", which is no hex digit, so the name holds the byte 0x1a
        // followed by "y".
        QTest::newRow("Ctrl-Z inside a line is a character")
            << planes + " a/x\x1ay 0\n"
            << "" << QStringList{"a/x\x1ay.tga"} << QStringList{};
        // Guards against a fixed line buffer: the value must come back at its full 100000
        // characters.
        QTest::newRow("a long line") << "\"noise\" \"" + QByteArray(100000, 'n') + "\"\n"
                                     << "" << QStringList{} << QStringList{QString(100000, u'n')};
    }
    void mapSource() {
        QFETCH(QByteArray, bytes);
        const Read read = readWith(ReadMapSource, bytes);
        QTEST(read.sky, "sky");
        QTEST(read.textures, "textures");
        QTEST(read.sounds, "sounds");
        QCOMPARE(read.messages, QStringList{});
        QVERIFY(readBytesWith(readMapSourceNames, wholeFile(bytes)) == read);
    }

    // Bytes handed over from a read that failed: one not read at all is reported and leaves the
    // findings of the map read before; one that failed part-way is read as far as it got (a map
    // source to its last whole line), then reported.
    void failedWholeFileReads_data() {
        // The status travels as an int, which QtTest can store without the enum being registered
        // as a metatype, and is cast back in the test.
        QTest::addColumn<bool>("bspReader");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("textures");
        const QByteArray map = makeBsp({"a/one"}, "\"sky\" \"s\"\n");
        // The second face has no line end. After a good read it would count, but after a part-way
        // read it may be cut short, so only "a/one" is expected.
        const QByteArray source = "( 1 ) a/one 0\n( 1 ) a/two 0";
        const int tooLarge = int(FileReadStatus::TooLarge);
        const int partWay = int(FileReadStatus::Unreadable);
        QTest::newRow("compiled map too large")
            << true << tooLarge << QByteArray() << QStringList{"kept.wal"};
        // Losing two bytes leaves the texinfo whole and makes the entity lump run past the end.
        // "kept.wal" is gone from the result, so a part-way read replaces the earlier findings and
        // does not add to them.
        QTest::newRow("compiled map cut in its entities")
            << true << partWay << map.left(map.size() - 2) << QStringList{"a/one.wal"};
        QTest::newRow("map source too large")
            << false << tooLarge << QByteArray() << QStringList{"kept.wal"};
        QTest::newRow("map source cut in a line")
            << false << partWay << source << QStringList{"a/one.tga"};
    }
    void failedWholeFileReads() {
        QFETCH(bool, bspReader);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, textures);
        FileRead file;
        file.status = FileReadStatus(status);
        file.bytes = bytes;
        // The seeded name tells the two outcomes apart: it survives when nothing was read and
        // disappears when some bytes were.
        MapFindings before;
        before.textures.add("kept.wal");
        const Read read = readBytesWith(
            bspReader ? BytesReader(readBspNames) : BytesReader(readMapSourceNames), file, before);
        QCOMPARE(read.textures, textures);
        // Exactly one message is expected, even for the cut compiled map, where both the failed
        // status and the short entity lump could call for one.
        QCOMPARE(read.messages, QStringList{kIoError});
    }

    // A file that cannot be opened is reported and leaves the findings of the map read before.
    void unopenableFileKeepsFindings_data() {
        QTest::addColumn<bool>("bspReader");
        QTest::newRow("compiled map") << true;
        QTest::newRow("map source") << false;
    }
    // The temporary directory is empty, so the path names a file that does not exist. Sky and
    // textures are both seeded, to show that neither is cleared before the open fails.
    void unopenableFileKeepsFindings() {
        QFETCH(bool, bspReader);
        QTemporaryDir dir;
        MapFindings findings;
        findings.sky = "kept";
        findings.textures.add("kept.wal");
        RecordingSink sink;
        (bspReader ? ReadBspMap : ReadMapSource)(dir.filePath("none"), findings, sink);
        QCOMPARE(sink.lines(), QStringList{kIoError});
        QCOMPARE(findings.sky, QStringLiteral("kept"));
        QCOMPARE(findings.textures.toStringList(), QStringList{"kept.wal"});
    }

    // The real compiler cut this 44-character name to 32 bytes without a NUL.
    void realCompiledMap() {
        // The same findings serve both maps on purpose: the second comparison is exact, so it
        // would fail if the long name from the first map were still there.
        MapFindings findings;
        RecordingSink sink;
        ReadBspMap(repoFixture("q2/ericw-tools/compiled/q2_long_texture_name.bsp"), findings, sink);
        QVERIFY(sink.entries.isEmpty());
        QCOMPARE(findings.textures.toStringList(),
                 QStringList{"long_folder_name_test/long_textu.wal"});
        ReadBspMap(repoFixture("q2/spirit-quake-maps-gpl/compiled/spirit2dm7.bsp"), findings, sink);
        // The trailing underscore belongs to the value and must not be trimmed.
        QCOMPARE(findings.sky, QStringLiteral("spirit2dm7/skybox_"));
        QCOMPARE(
            findings.textures.toStringList(),
            QStringList(
                {"e1u1/bluwter.wal",    "e1u1/box3_1.wal",          "e1u1/box3_3.wal",
                 "e1u1/box3_4.wal",     "e1u1/box3_6.wal",          "e1u1/clip.wal",
                 "e1u1/doorbot.wal",    "e1u1/floor3_2.wal",        "e1u1/grass1_3.wal",
                 "e1u1/grass1_4.wal",   "e1u1/p_tub1_1.wal",        "e1u1/pip01_4.wal",
                 "e1u1/rocks19_1.wal",  "e1u1/sewer1.wal",          "e1u1/sky1.wal",
                 "e1u1/trigger.wal",    "e1u1/wndow0_1.wal",        "e1u1/wslt1_5.wal",
                 "e1u2/ceil1_4.wal",    "e1u2/ceil1_7.wal",         "e1u2/ceil1_8.wal",
                 "e1u2/rocks19_1.wal",  "e1u2/support1_10.wal",     "e1u3/fmet1_2.wal",
                 "e1u3/troof5_3.wal",   "e2u2/floor1_5.wal",        "e2u3/blum13_1.wal",
                 "e2u3/blume7_2.wal",   "spirit2dm7/dry_grass.wal", "spirit2dm7/q2rl_blum13_1.wal",
                 "spirit2dm7/trans.wal"}));
        QCOMPARE(findings.sounds.toStringList(),
                 QStringList({"spirit2dm7/fan", "spirit2dm7/flow", "spirit2dm7/machine",
                              "spirit2dm7/wind"}));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMapReaders)
#include "test_mapreaders.moc"
