// The Quake 2 picture decoders, the pak reader and the palette lookup, on tiny files built here.
#include "formats/pakfile.h"
#include "formats/palette.h"
#include "formats/pcximage.h"
#include "formats/tgaimage.h"
#include "formats/walimage.h"
#include "support/picturefixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// The palette is read back out of a 1 × 1 PCX, so tests using it also rely on paletteFromPcx. Its
// colours are the ones ramp() computes.
Palette rampPalette() {
    const auto palette = paletteFromPcx(makePcx(1, 1, 2, QByteArray(2, '\0')));
    Q_ASSERT(palette);
    return *palette;
}

// R, G, B, A of one pixel.
QList<int> pixel(const RgbaImage& image, int x, int y) {
    // Four bytes per pixel, rows from the top: in a picture 4 wide, pixel (3, 1) starts at (1 * 4
    // + 3) * 4 = 28. The cast comes first so that the product is formed in std::size_t.
    const std::size_t at = (std::size_t(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// The expected colour of palette index i, with full alpha: ramp(200) is 200, 55, 100, 255. Red
// equals the index, so a failed comparison shows which index was really used.
QList<int> ramp(int i) {
    return {i, 255 - i, i / 2, 255};
}

QByteArray shippedPaletteText() {
    return readFile(sourceDataFile(QStringLiteral("palette.txt")));
}
} // namespace

// The slots share no members: each builds its files in memory or in a temporary folder. A slot
// ending in "_data" fills the table for the slot of the same name.
class TestViewDecoders : public QObject {
    Q_OBJECT
private slots:
    void walUsesMipLevelZeroAndThePalette();
    void badWalGivesNoPicture_data();
    void badWalGivesNoPicture();
    void pcxDecodesRunsAndDropsPadding();
    void badPcxGivesNoPicture_data();
    void badPcxGivesNoPicture();
    void tgaDecodesRawAndRunLengthPictures();
    void badTgaGivesNoPicture_data();
    void badTgaGivesNoPicture();
    void shippedPaletteIsTheGamePalette();
    void badPaletteTextIsRefused_data();
    void badPaletteTextIsRefused();
    void pakListsAndReadsEntriesIgnoringCase();
    void badPakIsRefused_data();
    void badPakIsRefused();
    void pakLeavesOutEntriesPastItsEnd();
    void gamePaletteComesFromTheInstallFirst();
    void damagedFilesNeverCrashTheDecoders();
};

void TestViewDecoders::walUsesMipLevelZeroAndThePalette() {
    // 4 × 2 pixels; the smaller mip levels are zeros, so a wrong level would show index 0.
    const QByteArray indices("\x01\x02\x03\x04\x10\x20\xFE\xFF", 8);
    // The second row starts at the fifth byte, so (0, 1) is 0x10, index 16, and (3, 1) is 0xFF.
    // Index 255 is expected opaque like the others.
    const RgbaImage image = decodeWal(makeWal(4, 2, indices), rampPalette());
    QCOMPARE(image.width, 4);
    QCOMPARE(image.height, 2);
    QCOMPARE(pixel(image, 0, 0), ramp(1));
    QCOMPARE(pixel(image, 3, 0), ramp(4));
    QCOMPARE(pixel(image, 0, 1), ramp(16));
    QCOMPARE(pixel(image, 3, 1), ramp(255));
}

// Each row after the empty one spoils a single thing in a good 4 × 4 picture, so a refusal can be
// traced to one check.
void TestViewDecoders::badWalGivesNoPicture_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = makeWal(4, 4, QByteArray(16, '\x05'));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << good.left(99);
    // The header takes 100 bytes and the largest level 16, so this file is one pixel short.
    QTest::newRow("pixels cut short") << good.left(100 + 15);
    QByteArray zeroWidth = good;
    putLe32(zeroWidth, 32, 0);
    QTest::newRow("zero width") << zeroWidth;
    QByteArray hugeClaim = good;
    // Multiplied in 32 bits, these two sides wrap round to 1. A size check on such a product would
    // let the picture pass.
    putLe32(hugeClaim, 32, 0xFFFFFFFFu);
    putLe32(hugeClaim, 36, 0xFFFFFFFFu);
    QTest::newRow("huge size claim") << hugeClaim;
    QByteArray wideClaim = good;
    putLe32(wideClaim, 32, 1u << 20);
    putLe32(wideClaim, 36, 1);
    QTest::newRow("wider than the data") << wideClaim;
    QByteArray farOffset = good;
    // Adding the 16 pixel bytes to this offset gives exactly 2^32, which wraps to 0 in 32 bits, so
    // the end must be worked out without overflow.
    putLe32(farOffset, 40, 0xFFFFFFF0u);
    QTest::newRow("offset past the end") << farOffset;
    QByteArray insideHeader = good;
    // Bytes 4 to 19 do lie inside the file, so a check against its end alone would accept them and
    // show header bytes as pixels.
    putLe32(insideHeader, 40, 4);
    QTest::newRow("offset inside the header") << insideHeader;
}

void TestViewDecoders::badWalGivesNoPicture() {
    QFETCH(QByteArray, data);
    QVERIFY(decodeWal(data, rampPalette()).isNull());
}

void TestViewDecoders::pcxDecodesRunsAndDropsPadding() {
    // 3 × 2 pixels, 4 bytes per line (one padding byte each). Line 0: 7, 9, 9; line 1: 200,
    // 0xC5, 3. The run of 200 covers the padding of line 0 and the first pixel of line 1.
    QByteArray encoded;
    encoded += char(7);
    // A byte with its two top bits set is a run, with the count in the low six bits: 0xC2 means
    // twice the next byte. A smaller byte, like the 7 before it, stands for itself.
    encoded += char(0xC2);
    encoded += char(9);
    // The padding byte of line 0 and the first pixel of line 1 as one run crossing the line end.
    encoded += char(0xC2);
    encoded += char(200);
    encoded += char(0xC1); // a run of one: the only way to write a value of 0xC0 or more
    encoded += char(0xC5);
    encoded += char(0xC2);
    encoded += char(3);
    const RgbaImage image = decodePcx(makePcx(3, 2, 4, encoded));
    QCOMPARE(image.width, 3);
    QCOMPARE(image.height, 2);
    QCOMPARE(pixel(image, 0, 0), ramp(7));
    QCOMPARE(pixel(image, 1, 0), ramp(9));
    QCOMPARE(pixel(image, 2, 0), ramp(9));
    QCOMPARE(pixel(image, 0, 1), ramp(200));
    // This pixel shows that the padding was dropped. Taken as a pixel, it would still leave 200 at
    // (0, 1), but the second 200 would land here instead of 0xC5.
    QCOMPARE(pixel(image, 1, 1), ramp(0xC5));
    QCOMPARE(pixel(image, 2, 1), ramp(3));
}

void TestViewDecoders::badPcxGivesNoPicture_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray lines("\xC4\x01\xC4\x02", 4); // 2 lines of 4 bytes
    const QByteArray good = makePcx(4, 2, 4, lines);
    // The starting picture must decode, or the rows made from it would be refused for a reason of
    // their own and prove nothing.
    QVERIFY(!decodePcx(good).isNull());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << good.left(128);
    // Only the first of the two lines has data, so the decoder must stop there and not go on into
    // the bytes behind the scan lines.
    QTest::newRow("scan lines cut short") << makePcx(4, 2, 4, lines.left(2));
    // The last run has lost its value byte, and what follows the scan data must not be taken for
    // it.
    QTest::newRow("run count without its value") << makePcx(4, 2, 4, QByteArray("\xC4\x01\xC4", 3));
    QByteArray noMarker = good;
    // The palette is 256 * 3 = 768 bytes at the end of the file, with its marker just before it,
    // hence 769 from the end.
    noMarker[noMarker.size() - 769] = 0;
    QTest::newRow("no palette marker") << noMarker;
    // The palette is found by counting back from the end, so one missing byte puts the count one
    // place off the marker.
    QTest::newRow("palette cut short") << good.left(good.size() - 1);
    QByteArray notPcx = good;
    notPcx[0] = 0x0B;
    QTest::newRow("not a pcx") << notPcx;
    QByteArray fourBit = good;
    fourBit[3] = 4;
    QTest::newRow("not 8-bit") << fourBit;
    QByteArray threePlanes = good;
    threePlanes[65] = 3;
    QTest::newRow("three planes") << threePlanes;
    QByteArray narrowLines = good;
    // Two bytes per line cannot hold 4 pixels. Accepted, each row would read into the next.
    putLe16(narrowLines, 66, 2);
    QTest::newRow("lines narrower than the picture") << narrowLines;
    QByteArray hugeClaim = good;
    // A side is maximum less minimum plus one, so these fields claim up to 65536 each way. That
    // area is 2^32, one more than 32 bits can hold.
    putLe16(hugeClaim, 8, 0xFFFF);
    putLe16(hugeClaim, 10, 0xFFFF);
    putLe16(hugeClaim, 66, 0xFFFF);
    QTest::newRow("huge size claim") << hugeClaim;
    QByteArray inverted = good;
    putLe16(inverted, 4, 10); // xMin past xMax
    QTest::newRow("negative width") << inverted;
}

void TestViewDecoders::badPcxGivesNoPicture() {
    QFETCH(QByteArray, data);
    QVERIFY(decodePcx(data).isNull());
}

void TestViewDecoders::tgaDecodesRawAndRunLengthPictures() {
    // Raw 24-bit, rows from the bottom (the usual kind), B G R order, no footer.
    QByteArray raw = tgaHeader(2, 2, 2, 24);
    raw += QByteArray("\x01\x02\x03\x04\x05\x06"
                      "\x07\x08\x09\x0A\x0B\x0C",
                      12);
    RgbaImage image = decodeTga(raw);
    QCOMPARE(image.width, 2);
    // The bytes 1, 2, 3 are blue, green, red and so come out as 3, 2, 1. The fourth stored pixel
    // ends up at the top right.
    QCOMPARE(pixel(image, 0, 1), QList<int>({3, 2, 1, 255})); // first stored pixel: bottom left
    QCOMPARE(pixel(image, 1, 0), QList<int>({12, 11, 10, 255}));

    // Run-length 32-bit, rows from the top, with an id field: a run of 3 and one raw pixel.
    QByteArray rle = tgaHeader(10, 2, 2, 32, 0x20);
    // Byte 0 is the length of the id field. The three letters must be skipped, or they would be
    // read as the first packet.
    rle[0] = 3;
    rle += "abc";
    // 0x82 has its top bit set, so it is a run of 2 + 1 = 3 pixels, which crosses from the first
    // row into the second. 0x00 starts a raw packet of one pixel. The length is given because the
    // text holds zero bytes.
    rle += QByteArray("\x82\x10\x20\x30\x80"
                      "\x00\x40\x50\x60\x00",
                      10);
    image = decodeTga(rle);
    QCOMPARE(pixel(image, 0, 0), QList<int>({0x30, 0x20, 0x10, 0x80}));
    QCOMPARE(pixel(image, 0, 1), QList<int>({0x30, 0x20, 0x10, 0x80}));
    // Alpha 0 stays as stored here, because other pixels of this picture have a non-zero alpha.
    QCOMPARE(pixel(image, 1, 1), QList<int>({0x60, 0x50, 0x40, 0x00}));

    // 32-bit whose alpha is all zero shows opaque; 8-bit grey.
    QByteArray noAlpha = tgaHeader(2, 1, 1, 32);
    noAlpha += QByteArray("\x01\x02\x03\x00", 4);
    QCOMPARE(pixel(decodeTga(noAlpha), 0, 0), QList<int>({3, 2, 1, 255}));
    QByteArray grey = tgaHeader(3, 1, 1, 8) + QByteArray("\x7F", 1);
    QCOMPARE(pixel(decodeTga(grey), 0, 0), QList<int>({127, 127, 127, 255}));

    // Colour-mapped, raw and run-length: a map of two 24-bit entries whose first index is 5;
    // an index outside the map shows black.
    QByteArray mapped = tgaHeader(1, 3, 1, 8, 0x20);
    // Byte 1 says that a map is present, the field at 3 is its first index, the one at 5 its
    // number of entries, and byte 7 the bits of each.
    mapped[1] = 1;
    putLe16(mapped, 3, 5);
    putLe16(mapped, 5, 2);
    mapped[7] = 24;
    mapped += QByteArray("\x01\x02\x03"
                         "\x0A\x0B\x0C",
                         6);
    const QByteArray mappedHeader = mapped;
    // Index 6 less the first index 5 is entry 1, giving 12, 11, 10, and index 5 is entry 0. Index
    // 9 would be entry 4 of a map that has two, so it shows black.
    mapped += QByteArray("\x06\x05\x09", 3);
    image = decodeTga(mapped);
    QCOMPARE(pixel(image, 0, 0), QList<int>({12, 11, 10, 255}));
    QCOMPARE(pixel(image, 1, 0), QList<int>({3, 2, 1, 255}));
    QCOMPARE(pixel(image, 2, 0), QList<int>({0, 0, 0, 255}));
    // One run of three pixels, all index 6. Only the type byte changes, from 1 to 9, so the
    // run-length picture uses the same map and first index as the raw one.
    QByteArray rleMapped = mappedHeader + QByteArray("\x82\x06", 2);
    rleMapped[2] = 9;
    QCOMPARE(pixel(decodeTga(rleMapped), 2, 0), QList<int>({12, 11, 10, 255}));
}

void TestViewDecoders::badTgaGivesNoPicture_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = tgaHeader(2, 2, 2, 24) + QByteArray(12, '\x01');
    QVERIFY(!decodeTga(good).isNull());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << good.left(17);
    QTest::newRow("pixels cut short") << good.left(good.size() - 1);
    // 0x83 announces a run of 4, whose one colour needs three bytes, and only two are there.
    QTest::newRow("run cut short") << tgaHeader(10, 2, 2, 24) + QByteArray("\x83\x01\x02", 3);
    // 0x03 announces 4 raw pixels, which is 12 bytes, and only the first pixel is there.
    QTest::newRow("raw packet cut short")
        << tgaHeader(10, 2, 2, 24) + QByteArray("\x03\x01\x02\x03", 4);
    QTest::newRow("huge size claim") << tgaHeader(2, 0xFFFF, 0xFFFF, 24) + QByteArray(12, '\x01');
    // A packet covers at most 128 pixels, so 64 million pixels need at least 500000 packets. The
    // single one here fills 128.
    QTest::newRow("huge run-length claim")
        << tgaHeader(10, 8000, 8000, 24) + QByteArray("\xFF\x01\x02\x03", 4);
    QTest::newRow("zero size") << tgaHeader(2, 0, 2, 24);
    // All 2 * 2 * 2 = 8 pixel bytes are present, so the depth is the reason for the refusal and
    // not the length.
    QTest::newRow("16 bits") << tgaHeader(2, 2, 2, 16) + QByteArray(8, '\x01');
    QTest::newRow("colour-mapped without a map") << tgaHeader(1, 2, 2, 8) + QByteArray(4, '\x01');
    QByteArray mapPastEnd = tgaHeader(1, 1, 1, 8);
    mapPastEnd[1] = 1;
    // 65535 entries of 4 bytes claim 262140 bytes of map, with 8 bytes behind the header.
    putLe16(mapPastEnd, 5, 0xFFFF);
    mapPastEnd[7] = 32;
    QTest::newRow("colour map past the end") << mapPastEnd + QByteArray(8, '\x01');
    QByteArray idPastEnd = good;
    // An id of 255 bytes reaches beyond the 12 bytes that follow the header, so the start of the
    // pixels would lie outside the file.
    idPastEnd[0] = char(255);
    QTest::newRow("id field past the end") << idPastEnd;
}

void TestViewDecoders::badTgaGivesNoPicture() {
    QFETCH(QByteArray, data);
    QVERIFY(decodeTga(data).isNull());
}

void TestViewDecoders::shippedPaletteIsTheGamePalette() {
    const auto palette = paletteFromText(shippedPaletteText());
    QVERIFY(palette);
    QCOMPARE(QList<int>({(*palette)[0].r, (*palette)[0].g, (*palette)[0].b}),
             QList<int>({0, 0, 0}));
    // The bad-palette rows below look for this same colour as text, so both must change together
    // if the shipped palette does.
    QCOMPARE(QList<int>({(*palette)[16].r, (*palette)[16].g, (*palette)[16].b}),
             QList<int>({99, 75, 35}));
    QCOMPARE(QList<int>({(*palette)[255].r, (*palette)[255].g, (*palette)[255].b}),
             QList<int>({159, 91, 83}));
    // Lines ended by CR LF read the same.
    QVERIFY(paletteFromText(shippedPaletteText().replace("\n", "\r\n")));
}

void TestViewDecoders::badPaletteTextIsRefused_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray good = shippedPaletteText();
    QTest::newRow("empty") << QByteArray();
    // Cutting at the start of the last line leaves the 255 lines before it. The search runs from
    // the end, so an equal colour further up would not be hit.
    QTest::newRow("255 lines") << good.left(good.lastIndexOf("159 91 83"));
    QTest::newRow("257 lines") << good + "1 2 3\n";
    // replace() changes the array it is called on, so each row works on a copy. One part out of
    // range must refuse the whole text and not just be clamped.
    QTest::newRow("value above 255") << QByteArray(good).replace("99 75 35", "99 256 35");
    QTest::newRow("two values") << QByteArray(good).replace("99 75 35", "99 75");
    QTest::newRow("not a number") << QByteArray(good).replace("99 75 35", "99 x 35");
}

void TestViewDecoders::badPaletteTextIsRefused() {
    QFETCH(QByteArray, text);
    QVERIFY(!paletteFromText(text));
}

void TestViewDecoders::pakListsAndReadsEntriesIgnoringCase() {
    const QByteArray pak = makePak({{QStringLiteral("pics/colormap.pcx"), QByteArray("palette")},
                                    {QStringLiteral("maps/Base1.bsp"), QByteArray("IBSP....")},
                                    {QStringLiteral("empty.txt"), QByteArray()}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pak0.pak"));
    writeFile(path, pak);
    PakFile file;
    QVERIFY(file.open(path));
    QCOMPARE(file.entries().size(), 3);
    QCOMPARE(file.entries()[1].name, QStringLiteral("maps/Base1.bsp"));
    // The lookup treats a backslash like a slash and ignores letter case, while entries() keeps
    // each name as it is stored.
    QCOMPARE(file.read(QStringLiteral("PICS\\ColorMap.PCX")), std::optional<QByteArray>("palette"));
    QCOMPARE(file.read(QStringLiteral("maps/base1.bsp")), std::optional<QByteArray>("IBSP...."));
    // An entry of length zero gives an empty array, which is not the same as the missing result
    // for an unknown name.
    QCOMPARE(file.read(QStringLiteral("empty.txt")), std::optional<QByteArray>(QByteArray()));
    QVERIFY(!file.read(QStringLiteral("pics/missing.pcx")));

    // The same pak read from memory.
    QBuffer buffer;
    buffer.setData(pak);
    // PakFile gets a device that is already open for reading, and the buffer stays in place until
    // the last read.
    buffer.open(QIODevice::ReadOnly);
    PakFile inMemory;
    QVERIFY(inMemory.open(&buffer));
    QCOMPARE(inMemory.read(QStringLiteral("pics/colormap.pcx")),
             std::optional<QByteArray>("palette"));
}

void TestViewDecoders::badPakIsRefused_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = makePak({{QStringLiteral("a.txt"), QByteArray("abc")}});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << good.left(11);
    QByteArray wrongMark = good;
    wrongMark[0] = 'X';
    QTest::newRow("not PACK") << wrongMark;
    QTest::newRow("directory cut short") << good.left(good.size() - 1);
    QByteArray farDirectory = good;
    // The directory offset is at 4. With 64 added for the one entry it wraps to 0 in 32 bits, so
    // the sum must be formed in a wider type.
    putLe32(farDirectory, 4, 0xFFFFFFC0u);
    QTest::newRow("directory past the end") << farDirectory;
    QByteArray hugeDirectory = good;
    // The length at 8 is still a multiple of 64, so the check for whole entries lets it through
    // and the size of the file has to refuse it.
    putLe32(hugeDirectory, 8, 0xFFFFFFC0u);
    QTest::newRow("huge directory claim") << hugeDirectory;
    QByteArray oddLength = good;
    putLe32(oddLength, 8, 63);
    QTest::newRow("directory not whole entries") << oddLength;
}

void TestViewDecoders::badPakIsRefused() {
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.pak"));
    writeFile(path, data);
    PakFile file;
    QString error;
    QVERIFY(!file.open(path, &error));
    QVERIFY(!error.isEmpty());
    // A failed open must leave no entries behind, and the line before asks for a text saying why.
    QVERIFY(file.entries().isEmpty());
}

void TestViewDecoders::pakLeavesOutEntriesPastItsEnd() {
    QByteArray pak = makePak({{QStringLiteral("good.txt"), QByteArray("good")},
                              {QStringLiteral("long.txt"), QByteArray("long")},
                              {QStringLiteral("far.txt"), QByteArray("far!")}});
    // The directory is the last part of the pak, 64 bytes for each of its three entries. Within an
    // entry the offset is at 56 and the length at 60.
    const int directory = pak.size() - 3 * 64;
    putLe32(pak, directory + 64 + 60, 0xFFFFFFFFu);  // long.txt claims 4 GiB
    putLe32(pak, directory + 128 + 56, 0xFFFFFFF0u); // far.txt starts past the end
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pak1.pak"));
    writeFile(path, pak);
    PakFile file;
    QVERIFY(file.open(path));
    // One bad entry does not cost the others: the pak opens, and only what lies wholly inside the
    // file is listed.
    QCOMPARE(file.entries().size(), 1);
    QCOMPARE(file.read(QStringLiteral("good.txt")), std::optional<QByteArray>("good"));
    QVERIFY(!file.read(QStringLiteral("long.txt")));

    // A pak cut short after its directory was read: the read fails instead of running short.
    writeFile(path, pak.left(14));
    // The entry is still known from the open, but of the whole pak only 14 bytes are left, 12 of
    // them header. The answer must be no result, never a shorter one.
    QVERIFY(!file.read(QStringLiteral("good.txt")));
}

void TestViewDecoders::gamePaletteComesFromTheInstallFirst() {
    QTemporaryDir programDir;
    writeFile(programDir.filePath(QStringLiteral("palette.txt")), shippedPaletteText());
    QByteArray loosePalette = rampPaletteBytes();
    loosePalette[0] = char(1); // index 0 becomes (1, 255, 0)
    QByteArray pakPalette = rampPaletteBytes();
    // Red of index 0 tells the sources apart: 1 for the loose file, 2 for the pak. The shipped
    // palette has black there, so it differs in green too.
    pakPalette[0] = char(2);
    const QByteArray loosePcx = makePcx(1, 1, 2, QByteArray(2, '\0'), loosePalette);
    const QByteArray pakPcx = makePcx(1, 1, 2, QByteArray(2, '\0'), pakPalette);

    // No install: the shipped palette.
    QTemporaryDir install;
    // Each call loads anew, so it sees the files written since the last one. A missing palette
    // gives an empty list, which fails the comparison instead of reading an empty optional.
    auto first = [&] {
        const auto palette = loadGamePalette(install.path(), programDir.path());
        return palette ? QList<int>({(*palette)[0].r, (*palette)[0].g, (*palette)[0].b})
                       : QList<int>();
    };
    QCOMPARE(first(), QList<int>({0, 0, 0}));

    // A pak0.pak (in other letter case) holding the colormap.
    writeFile(install.filePath(QStringLiteral("BaseQ2/Pak0.PAK")),
              makePak({{QStringLiteral("maps/base1.bsp"), QByteArray("IBSP")},
                       {QStringLiteral("pics/colormap.pcx"), pakPcx}}));
    QCOMPARE(first(), QList<int>({2, 255, 0}));

    // A loose colormap that is damaged is passed over for the one in the pak.
    writeFile(install.filePath(QStringLiteral("BaseQ2/PICS/ColorMap.PCX")), QByteArray("junk"));
    QCOMPARE(first(), QList<int>({2, 255, 0}));

    // A good loose colormap wins.
    writeFile(install.filePath(QStringLiteral("BaseQ2/PICS/ColorMap.PCX")), loosePcx);
    QCOMPARE(first(), QList<int>({1, 255, 0}));

    // Without install and without the shipped file beside the program there may be none at all,
    // but never a crash: the data directory of the build may still provide one.
    QTemporaryDir emptyProgramDir;
    // The result is not checked, since it depends on the build. The call only has to return.
    loadGamePalette(QString(), emptyProgramDir.path());
}

void TestViewDecoders::damagedFilesNeverCrashTheDecoders() {
    // Random damage to good files: every result is either no picture or a whole one.
    const Palette palette = rampPalette();
    const QByteArray wal = makeWal(8, 8, QByteArray(64, '\x11'));
    QByteArray lines;
    // Each pair is a run of 8, one full line, so the undamaged picture is complete.
    for (int i = 0; i < 8; ++i)
        lines += QByteArray("\xC8\x22", 2);
    const QByteArray pcx = makePcx(8, 8, 8, lines);
    const QByteArray pak = makePak(
        {{QStringLiteral("a"), QByteArray(40, 'a')}, {QStringLiteral("b"), QByteArray(40, 'b')}});
    // 0xBF is a run of 64 pixels, the whole 8 × 8 picture. The raw packet of 64 after it comes
    // into use when damage changes the first count or the size.
    const QByteArray tga = tgaHeader(10, 8, 8, 32) + QByteArray("\xBF\x01\x02\x03\x04\x3F", 6) +
                           QByteArray(64 * 4, '\x05');
    const QByteArray mappedTga = [] {
        QByteArray bytes = tgaHeader(9, 4, 4, 8);
        bytes[1] = 1;
        putLe16(bytes, 5, 4);
        bytes[7] = 24;
        // The map has 4 entries of 3 bytes, hence 12, and 0x8F is a run of 16 pixels of index 2,
        // the whole 4 × 4 picture.
        return bytes + QByteArray(12, '\x40') + QByteArray("\x8F\x02", 2);
    }();
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3000; ++round) {
        for (const QByteArray* good : {&wal, &pcx, &pak, &tga, &mappedTga}) {
            QByteArray bad = *good;
            // One to six bytes change before any cut, so the array is not yet empty when a place
            // in it is drawn. About one file in four is then cut, perhaps down to nothing.
            const int changes = 1 + random.bounded(6);
            for (int c = 0; c < changes; ++c)
                bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
            if (random.bounded(4) == 0)
                bad.truncate(random.bounded(int(bad.size())));
            // The decoder is chosen by the address of the good file, because the damaged bytes may
            // no longer show their kind.
            if (good == &wal) {
                const RgbaImage image = decodeWal(bad, palette);
                // A picture that is returned must have all its pixels, four bytes each for the
                // size it claims, or a caller would read past them.
                QVERIFY(image.isNull() ||
                        image.pixels.size() == std::size_t(image.width) * image.height * 4);
            } else if (good == &pcx || good == &tga || good == &mappedTga) {
                const RgbaImage image = good == &pcx ? decodePcx(bad) : decodeTga(bad);
                QVERIFY(image.isNull() ||
                        image.pixels.size() == std::size_t(image.width) * image.height * 4);
            } else {
                QBuffer buffer(&bad);
                buffer.open(QIODevice::ReadOnly);
                PakFile file;
                if (file.open(&buffer)) {
                    for (const PakEntry& entry : file.entries()) {
                        // Whatever open() listed was found to lie inside the data, so each read
                        // must succeed and give the full length, even when the directory was
                        // damaged.
                        const auto bytes = file.read(entry);
                        QVERIFY(bytes && bytes->size() == qsizetype(entry.length));
                    }
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestViewDecoders)
#include "test_decoders.moc"
