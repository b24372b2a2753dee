// The self-extractor's own inflater and CRC, natively, with zlib as the reference: every kind of
// stream zlib writes inflates to the same bytes; streams zlib never writes but may come from
// other tools are made here bit by bit; and each kind of damage is an error of its own kind,
// never more output than allowed.

#include "sfxtestzip.h"

#include "sfx/core/crc32.h"
#include "sfx/core/inflate.h"

#include <QTest>
#include <zlib.h>

#include <vector>

using namespace tolvex::sfx;

// Lets an InflateStatus travel in the QVariant cells of a test table, as
// refusesDamagedStreams_data() needs for its "status" column. The macro has to stand outside every
// namespace.
Q_DECLARE_METATYPE(InflateStatus)

namespace tolvex::sfx {
// Found by QCOMPARE, so that a failure names the statuses.
char* toString(InflateStatus status) {
    // Indexed by the enumerator's integer value, so the names must keep the order of
    // InflateStatus, and a new status needs its name here at the same position.
    static const char* const names[] = {
        "Done",      "InputEnded",     "BadBlockType",  "BadStoredLength", "BadCodeLengths",
        "BadSymbol", "DistanceTooFar", "OutputTooLong", "ReadFailed",      "Stopped"};
    // QCOMPARE frees the returned text with delete[], so it gets a heap copy and not the literal
    // itself.
    return qstrdup(names[int(status)]);
}
} // namespace tolvex::sfx

namespace {

struct Inflated {
    InflateStatus status = InflateStatus::Done;
    QByteArray output;
    uint64_t consumed = 0;
};

// Inflates `stream` placed between other bytes, as an entry's data lies in a zip.
Inflated inflateStream(const QByteArray& stream, uint64_t limit = UINT64_MAX,
                       const QByteArray& after = QByteArray()) {
    // These 17 bytes make the stream start at an offset other than 0, so an inflater that ignored
    // the offset, or counted consumed bytes from the start of the source, would fail the
    // comparisons.
    const QByteArray before("ahead of the data");
    const QByteArray all = before + stream + after;
    MemorySource source(std::vector<uint8_t>(all.begin(), all.end()));
    Inflated r;
    // The size passed on covers `after` too, so the inflater is not told where the stream ends; it
    // has to find that from the last block, and `consumed` shows whether it did.
    r.status = inflateRaw(
        source, uint64_t(before.size()), uint64_t(stream.size() + after.size()), limit,
        [&](const uint8_t* data, size_t count) {
            // Copies the piece at once, so the result does not depend on the inflater's buffer
            // after the callback returns.
            r.output.append(reinterpret_cast<const char*>(data), qsizetype(count));
            return true;
        },
        &r.consumed);
    return r;
}

// Compresses in a single call and returns an empty array on any failure. That is unambiguous,
// because even empty input deflates to at least one byte.
QByteArray zlibDeflate(const QByteArray& data, int level, int strategy) {
    // Zeroing the structure leaves the allocator pointers null, which makes zlib use its own
    // allocation functions.
    z_stream z{};
    // The negative window size asks for raw DEFLATE, with no zlib header and no checksum at the
    // end, which is the form inflateRaw() reads.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, strategy) != Z_OK)
        return QByteArray();
    // deflateBound() gives room for the worst case, so one deflate() with Z_FINISH can complete;
    // anything but Z_STREAM_END is treated as failure below.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

// zlib's reading of a stream: true with its output when it reaches the end of the last block.
bool zlibInflate(const QByteArray& stream, QByteArray* output) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    output->clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    char buffer[4096];
    // The loop cannot hang on a cut stream: once the input is used up and nothing more can be
    // written, inflate() returns Z_BUF_ERROR rather than Z_OK. Damage ends it with another error,
    // and `output` then keeps what was decoded before.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        output->append(buffer, int(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

// Bits as DEFLATE sends them: numbers from their lowest bit, Huffman codes from their highest.
class BitWriter {
public:
    // Sends the lowest bit first: bits(6, 3) writes 0, 1, 1, whereas code(6, 3) writes 1, 1, 0.
    // Mixing the two up gives a different stream without any error here.
    BitWriter& bits(uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            bit(value >> i & 1);
        return *this;
    }
    BitWriter& code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i)
            bit(value >> i & 1);
        return *this;
    }
    // Pads with zero bits up to the next byte boundary and does nothing when already on one.
    BitWriter& alignToByte() {
        while (count_ % 8)
            bit(0);
        return *this;
    }
    // Whole bytes are appended without touching count_. This works because the writer is aligned
    // by then, so count_ % 8 is 0 and the next bit opens a new byte.
    BitWriter& bytes(const QByteArray& data) {
        alignToByte();
        out_ += data;
        return *this;
    }
    QByteArray finish() {
        alignToByte();
        return out_;
    }

private:
    void bit(uint32_t b) {
        // A new byte starts as zero, so the OR below only has to set bits. The first bit lands in
        // the lowest place: bits(1, 1).bits(1, 2) sends 1, 1, 0 and gives the byte 0x03.
        if (count_ % 8 == 0)
            out_ += '\0';
        out_[out_.size() - 1] = char(uchar(out_.back()) | b << (count_ % 8));
        ++count_;
    }
    QByteArray out_;
    // Counts the bits sent through bit() only, not those added by bytes(); just its remainder by 8
    // has a meaning.
    int count_ = 0;
};

// The canonical codes of the given code lengths, as RFC 1951 (3.2.2) assigns them.
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    int counts[16] = {};
    // Zero lengths are left out, so counts[0] stays 0; the loop below reads it for length 1 and
    // would otherwise start from a wrong code.
    for (int len : lengths)
        if (len)
            ++counts[len];
    uint32_t next[16] = {};
    uint32_t code = 0;
    // The first code of each length follows the last one of the length before, with a zero bit
    // added. For the lengths 1, 2, 2 next[1] is 0 and next[2] is (0 + 1) << 1 = 2, so the codes
    // are 0, 10 and 11.
    for (int len = 1; len < 16; ++len) {
        code = (code + uint32_t(counts[len - 1])) << 1;
        next[len] = code;
    }
    // A symbol without a code keeps the value 0 here; since its length is 0 as well,
    // BitWriter::code() writes nothing for it.
    std::vector<uint32_t> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

// The literal/length and distance codes of one block, by their lengths.
struct BlockCodes {
    std::vector<int> litLen, distance;

    // All 288 and 32 symbols are included, although 286, 287 and the distances 30 and 31 mean
    // nothing, because they take up room in the code. The 24 codes of seven bits put the first of
    // eight bits at 48, and the 152 of those put the first of nine bits at (48 + 152) << 1 = 400.
    // Tests also send these symbols on purpose.
    static BlockCodes fixed() {
        BlockCodes c;
        c.litLen.assign(288, 8);
        std::fill(c.litLen.begin() + 144, c.litLen.begin() + 256, 9);
        std::fill(c.litLen.begin() + 256, c.litLen.begin() + 280, 7);
        c.distance.assign(32, 5);
        return c;
    }
    // Only the given symbols have codes, of the given lengths.
    static BlockCodes dynamic(const std::vector<std::pair<int, int>>& litLen,
                              const std::vector<std::pair<int, int>>& distance) {
        BlockCodes c;
        // The header sends the count less 257, so there can be no fewer lengths than this, which
        // reaches just to the end-of-block symbol 256.
        c.litLen.assign(257, 0);
        for (auto [symbol, len] : litLen) {
            if (symbol >= int(c.litLen.size()))
                c.litLen.resize(size_t(symbol) + 1, 0);
            c.litLen[size_t(symbol)] = len;
        }
        // At least one distance length must be sent, so an empty list becomes a single length of
        // 0: a block without any distance code.
        c.distance.assign(1, 0);
        for (auto [symbol, len] : distance) {
            if (symbol >= int(c.distance.size()))
                c.distance.resize(size_t(symbol) + 1, 0);
            c.distance[size_t(symbol)] = len;
        }
        return c;
    }

    // Works out the whole code anew for each symbol, which is slow but keeps BlockCodes a plain
    // pair of length tables. The symbol must lie inside the table.
    void symbol(BitWriter& w, int s) const { w.code(canonicalCodes(litLen)[size_t(s)], litLen[s]); }
    void distanceSymbol(BitWriter& w, int s) const {
        w.code(canonicalCodes(distance)[size_t(s)], distance[size_t(s)]);
    }
    // A match: length symbol and extra bits, distance symbol and extra bits.
    void match(BitWriter& w, int lengthSymbol, uint32_t lengthExtra, int lengthBits,
               int distanceSym, uint32_t distanceExtra, int distanceBits) const {
        // The order is fixed by the format. The caller gives the number of extra bits, which must
        // be the one belonging to the symbol: 284 with extra 30 in 5 bits is 227 + 30 = 257 bytes,
        // and distance symbol 29 with 8191 in 13 bits is 24577 + 8191 = 32768.
        symbol(w, lengthSymbol);
        w.bits(lengthExtra, lengthBits);
        distanceSymbol(w, distanceSym);
        w.bits(distanceExtra, distanceBits);
    }
};

// The lengths of the code-length code: symbols 0 to 12 get four bits, 13 to 18 five, which
// makes a complete code that can send every symbol.
std::vector<int> fullCodeLengthCode() {
    // Thirteen codes of four bits take 13/16 of the code space and six of five bits take 6/32, the
    // remaining 3/16, so nothing is left over.
    std::vector<int> lengths(19, 4);
    std::fill(lengths.begin() + 13, lengths.end(), 5);
    return lengths;
}

// A code-length symbol and the value of its extra bits (for 16, 17 and 18).
struct LengthSymbol {
    int symbol;
    // Added to the symbol's smallest count: 16 repeats the previous length 3 + extra times, 17
    // gives 3 + extra zeros and 18 gives 11 + extra zeros. Plain lengths leave it at 0.
    uint32_t extra = 0;
};

// Sends no repeats: a length from 0 to 15 is its own code-length symbol. The distance lengths
// follow the literal/length ones directly, since the format treats both as one sequence.
std::vector<LengthSymbol> eachLengthOnItsOwn(const BlockCodes& c) {
    std::vector<LengthSymbol> out;
    for (int len : c.litLen)
        out.push_back({len});
    for (int len : c.distance)
        out.push_back({len});
    return out;
}

// The header of a dynamic block with the counts, the code-length code and the code lengths as
// given, so that a test can get any of them wrong.
void dynamicHeader(BitWriter& w, bool last, int litLenCount, int distanceCount,
                   const std::vector<int>& codeLengthCode,
                   const std::vector<LengthSymbol>& symbols) {
    // The order in which the format sends the lengths of the code-length code; it differs from the
    // order of the symbols, which canonicalCodes() needs.
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // The last-block flag, block type 2 and the counts less their minimums. The 5-bit fields can
    // also hold counts the format forbids, such as 287, which goes out as 30.
    w.bits(last, 1).bits(2, 2).bits(uint32_t(litLenCount - 257), 5);
    // The count of code-length lengths less 4; all nineteen are sent every time, so no trailing
    // zeros are ever dropped.
    w.bits(uint32_t(distanceCount - 1), 5).bits(19 - 4, 4);
    for (int s : order)
        w.bits(uint32_t(codeLengthCode[size_t(s)]), 3);
    const std::vector<uint32_t> codes = canonicalCodes(codeLengthCode);
    // Nothing checks that the symbols add up to the two counts. They may fall short or run past
    // them, as some damaged streams require.
    for (const LengthSymbol& ls : symbols) {
        w.code(codes[size_t(ls.symbol)], codeLengthCode[size_t(ls.symbol)]);
        if (ls.symbol == 16)
            w.bits(ls.extra, 2);
        else if (ls.symbol == 17)
            w.bits(ls.extra, 3);
        else if (ls.symbol == 18)
            w.bits(ls.extra, 7);
    }
}

void dynamicHeader(BitWriter& w, bool last, const BlockCodes& c) {
    dynamicHeader(w, last, int(c.litLen.size()), int(c.distance.size()), fullCodeLengthCode(),
                  eachLengthOnItsOwn(c));
}

void storedBlock(BitWriter& w, bool last, const QByteArray& data) {
    // The length field of a stored block begins on a byte boundary, so the rest of the byte after
    // the three header bits is padding.
    w.bits(last, 1).bits(0, 2).alignToByte();
    // The length has 16 bits, so `data` can be at most 65535 bytes. Its complement follows as a
    // check: for 6 bytes the fields are 0x0006 and 0xFFF9.
    w.bits(uint32_t(data.size()), 16).bits(uint32_t(~data.size() & 0xFFFF), 16).bytes(data);
}

// Bytes that look random but depend only on size and seed, so a failing row fails the same way on
// each run.
QByteArray pattern(int size, int seed) {
    QByteArray data(size, '\0');
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly; the
        // lowest one merely alternates.
        data[i] = char(x >> 24);
    }
    return data;
}

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot with the same name and
// "_data". The names given to QFETCH must match the columns added there.
class TestSfxInflate : public QObject {
    Q_OBJECT

private slots:
    // What zlib writes at every level and with each strategy, for data that makes it use
    // stored blocks, matches reaching across the 32 KB window and matches of 258 bytes.
    void inflatesWhatZlibWrites_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("strategy");
        // With the 300 bytes between, the second copy starts 32000 + 300 = 32300 bytes after the
        // first. That is close to the limit of 32768 but still within it, so a match can reach
        // back that far.
        const QByteArray far = pattern(32000, 1);
        // The 100000 random bytes hardly compress and exceed the 65535 bytes one stored block can
        // hold, so storing them takes several blocks.
        const QList<QPair<const char*, QByteArray>> inputs{
            {"empty", QByteArray()},
            {"one byte", QByteArray("q")},
            {"text", sampleText(3000)},
            {"random", pattern(100000, 2)},
            {"repeats 32300 bytes back", far + pattern(300, 3) + far + far.left(5000)},
            {"runs of 258 and more", QByteArray(70000, 'a') + "b" + QByteArray(600, 'c')},
        };
        const QList<QPair<const char*, int>> strategies{{"filtered", Z_FILTERED},
                                                        {"Huffman only", Z_HUFFMAN_ONLY},
                                                        {"runs", Z_RLE},
                                                        {"fixed", Z_FIXED}};
        // Six inputs with ten levels and four further strategies make 84 rows. The strategies run
        // at level 6 only.
        for (const auto& [name, data] : inputs) {
            for (int level = 0; level <= 9; ++level)
                QTest::addRow("%s, level %d", name, level) << data << level << Z_DEFAULT_STRATEGY;
            for (const auto& [strategyName, strategy] : strategies)
                QTest::addRow("%s, %s", name, strategyName) << data << 6 << strategy;
        }
    }
    void inflatesWhatZlibWrites() {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(int, strategy);
        const QByteArray stream = zlibDeflate(data, level, strategy);
        QVERIFY(!stream.isEmpty());
        // Bytes after the stream are not its own: the inflater stops at the last block's end.
        const Inflated r = inflateStream(stream, uint64_t(data.size()), "PK\x01\x02 next");
        QCOMPARE(r.status, InflateStatus::Done);
        QCOMPARE(r.output, data);
        QCOMPARE(r.consumed, uint64_t(stream.size()));
        // For empty data the size less one would be -1, which as uint64_t is the largest limit
        // there is, so no cut could be tested.
        if (!data.isEmpty()) {
            // One byte less than needed must fail. What was handed out before that has to be a
            // true beginning of the data, not merely short enough.
            const Inflated cut = inflateStream(stream, uint64_t(data.size() - 1));
            QCOMPARE(cut.status, InflateStatus::OutputTooLong);
            QVERIFY(cut.output.size() < data.size());
            QVERIFY(data.startsWith(cut.output));
        }
    }

    // Streams zlib does not write but the format allows: each inflates as zlib reads it.
    void inflatesStreamsZlibNeverWrites_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("outputSize");
        const BlockCodes fixed = BlockCodes::fixed();
        {
            BitWriter w;
            storedBlock(w, true, QByteArray());
            QTest::newRow("empty stored block") << w.finish() << 0;
        }
        {
            BitWriter w;
            // Exactly as many bytes as the farthest distance reaches, so the match below starts at
            // the very first byte of output.
            storedBlock(w, false, pattern(32768, 4));
            w.bits(1, 1).bits(1, 2);
            fixed.match(w, 284, 30, 5, 29, 8191, 13); // 257 bytes from 32768 back
            fixed.symbol(w, 256);
            QTest::newRow("distance of 32768") << w.finish() << 32768 + 257;
        }
        {
            BitWriter w;
            w.bits(1, 1).bits(1, 2);
            fixed.symbol(w, 'x');
            // Distance symbol 0 means one byte back, so the copy overlaps what it is writing: a
            // single 'x' grows to 258 of them. Code 284 stands for 227 + 31 here, the same length
            // as code 285 without extra bits.
            fixed.match(w, 284, 31, 5, 0, 0, 0); // code 284 with all its extra bits: 258
            fixed.match(w, 285, 0, 0, 0, 0, 0);
            fixed.symbol(w, 256);
            QTest::newRow("length 258 from codes 284 and 285") << w.finish() << 1 + 258 + 258;
        }
        {
            // The literal/length code is complete (1/2 + 1/4 + 1/4), but the lone distance code
            // fills only half its space. The format allows that for a single code of one bit. The
            // output is 'a' and a match of 3 bytes.
            const BlockCodes c = BlockCodes::dynamic({{'a', 1}, {256, 2}, {257, 2}}, {{0, 1}});
            BitWriter w;
            dynamicHeader(w, true, c);
            c.symbol(w, 'a');
            c.match(w, 257, 0, 0, 0, 0, 0);
            c.symbol(w, 256);
            QTest::newRow("a single distance code of one bit") << w.finish() << 4;
        }
        {
            const BlockCodes c = BlockCodes::dynamic({{'a', 1}, {256, 1}}, {});
            BitWriter w;
            dynamicHeader(w, true, c);
            c.symbol(w, 'a');
            c.symbol(w, 'a');
            c.symbol(w, 256);
            QTest::newRow("literals and no distance code") << w.finish() << 2;
        }
        {
            // The literal/length code is a single one-bit code, which zlib accepts although half
            // the space stays unused.
            const BlockCodes c = BlockCodes::dynamic({{256, 1}}, {});
            BitWriter w;
            dynamicHeader(w, true, c);
            c.symbol(w, 256);
            QTest::newRow("nothing but the end of the block") << w.finish() << 0;
        }
        {
            // 'a' to 'g' and the end of block, three bits each, their lengths sent with every
            // kind of repeat.
            std::vector<std::pair<int, int>> litLen{{256, 3}};
            for (int s = 'a'; s <= 'g'; ++s)
                litLen.push_back({s, 3});
            const BlockCodes c = BlockCodes::dynamic(litLen, {});
            // Read in order: 11 + 86 = 97 zeros for symbols 0 to 96, a 3 for 'a', six repeats of
            // it for 'b' to 'g', 138 zeros up to 241, 10 up to 251, 4 up to 255, a 3 for symbol
            // 256, and a 0 for the one distance length. That makes 257 + 1 lengths.
            const std::vector<LengthSymbol> lengths{{18, 'a' - 11}, {3},     {16, 3}, {18, 127},
                                                    {17, 7},        {17, 1}, {3},     {0}};
            BitWriter w;
            dynamicHeader(w, true, 257, 1, fullCodeLengthCode(), lengths);
            for (int s = 'a'; s <= 'g'; ++s)
                c.symbol(w, s);
            c.symbol(w, 256);
            QTest::newRow("code lengths sent with repeats") << w.finish() << 7;
        }
        {
            BitWriter w;
            w.bits(0, 1).bits(1, 2);
            fixed.symbol(w, 'z');
            fixed.symbol(w, 256);
            // The fixed block ends within a byte, after 3 + 8 + 7 = 18 bits, so the stored block's
            // three header bits are followed by three bits of padding that the inflater must skip.
            storedBlock(w, false, "stored");
            dynamicHeader(w, true, BlockCodes::dynamic({{'a', 1}, {256, 1}}, {}));
            BlockCodes::dynamic({{'a', 1}, {256, 1}}, {}).symbol(w, 256);
            QTest::newRow("fixed, stored and dynamic blocks in a row") << w.finish() << 7;
        }
    }
    void inflatesStreamsZlibNeverWrites() {
        QFETCH(QByteArray, stream);
        QFETCH(int, outputSize);
        QByteArray expected;
        // zlib judges the stream first, so a mistake in the bit-by-bit construction shows up here
        // and is not blamed on the inflater. The size worked out by hand then guards against a
        // stream that is valid but not the one meant.
        QVERIFY2(zlibInflate(stream, &expected), "zlib refuses the stream");
        QCOMPARE(expected.size(), outputSize);
        const Inflated r = inflateStream(stream);
        QCOMPARE(r.status, InflateStatus::Done);
        QCOMPARE(r.output, expected);
        QCOMPARE(r.consumed, uint64_t(stream.size()));
    }

    // Each kind of damage: the inflater says which, zlib refuses the stream too (so the stream is
    // damaged indeed), and no more than the limit is ever handed out.
    void refusesDamagedStreams_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<InflateStatus>("status");
        QTest::addColumn<qint64>("limit");
        // Marks rows without a limit. The test turns it into UINT64_MAX, and only for these rows
        // does it ask zlib to refuse the stream as well.
        const qint64 none = -1;
        const BlockCodes fixed = BlockCodes::fixed();

        QTest::newRow("no data") << QByteArray() << InflateStatus::InputEnded << none;
        const QByteArray text = sampleText(400);
        const QByteArray deflated = zlibDeflate(text, 9, Z_DEFAULT_STRATEGY);
        QTest::newRow("data ends inside a block")
            << deflated.left(deflated.size() / 2) << InflateStatus::InputEnded << none;
        {
            BitWriter w;
            w.bits(0, 1).bits(1, 2);
            fixed.symbol(w, 256);
            QTest::newRow("data ends before the last block")
                << w.finish() << InflateStatus::InputEnded << none;
        }
        QTest::newRow("block type 3")
            << BitWriter().bits(1, 1).bits(3, 2).finish() << InflateStatus::BadBlockType << none;
        {
            BitWriter w;
            // The complement of 5 would be 0xFFFA. The five bytes are all there, so the mismatch
            // is the only damage.
            w.bits(1, 1).bits(0, 2).alignToByte().bits(5, 16).bits(5, 16).bytes("12345");
            QTest::newRow("stored length and complement disagree")
                << w.finish() << InflateStatus::BadStoredLength << none;
        }
        {
            BitWriter w;
            // The length of 10 has its right complement, so the length check passes and the error
            // can only come from the three bytes that follow.
            w.bits(1, 1).bits(0, 2).alignToByte().bits(10, 16).bits(~10u & 0xFFFF, 16).bytes("123");
            QTest::newRow("stored block cut short")
                << w.finish() << InflateStatus::InputEnded << none;
        }

        // Code lengths.
        auto header = [](int litLenCount, int distanceCount, const std::vector<int>& lengthCode,
                         const std::vector<LengthSymbol>& symbols) {
            BitWriter w;
            dynamicHeader(w, true, litLenCount, distanceCount, lengthCode, symbols);
            // The zero bytes keep the input from running out just after the header, so that a bad
            // code is reported as such and not as InputEnded.
            return w.finish() + QByteArray(64, '\0');
        };
        auto withCodes = [](const BlockCodes& c) {
            BitWriter w;
            dynamicHeader(w, true, c);
            return w.finish() + QByteArray(64, '\0');
        };
        std::vector<int> overSubscribed(19, 0);
        // Three codes of one bit would need 3/2 of the code space.
        overSubscribed[0] = overSubscribed[1] = overSubscribed[18] = 1;
        QTest::newRow("code-length code over-subscribed")
            << header(257, 1, overSubscribed, {}) << InflateStatus::BadCodeLengths << none;
        std::vector<int> incomplete(19, 0);
        // Two codes of two bits fill only half of it. No symbols are given, since the code has to
        // be refused before one is read.
        incomplete[0] = incomplete[1] = 2;
        QTest::newRow("code-length code incomplete")
            << header(257, 1, incomplete, {}) << InflateStatus::BadCodeLengths << none;
        QTest::newRow("literal/length code over-subscribed")
            << withCodes(BlockCodes::dynamic({{'a', 1}, {'b', 1}, {256, 1}}, {}))
            << InflateStatus::BadCodeLengths << none;
        // Again half the space, but with two-bit codes, so the allowance for a single one-bit code
        // does not apply.
        QTest::newRow("literal/length code incomplete")
            << withCodes(BlockCodes::dynamic({{'a', 2}, {256, 2}}, {}))
            << InflateStatus::BadCodeLengths << none;
        QTest::newRow("distance code incomplete")
            << withCodes(BlockCodes::dynamic({{'a', 1}, {256, 1}}, {{0, 2}, {1, 2}}))
            << InflateStatus::BadCodeLengths << none;
        QTest::newRow("distance code over-subscribed")
            << withCodes(BlockCodes::dynamic({{'a', 1}, {256, 1}}, {{0, 1}, {1, 1}, {2, 1}}))
            << InflateStatus::BadCodeLengths << none;
        // The code itself is complete; it is refused because symbol 256 has length 0 and the block
        // could never end.
        QTest::newRow("no end-of-block code")
            << withCodes(BlockCodes::dynamic({{'a', 1}, {'b', 1}}, {}))
            << InflateStatus::BadCodeLengths << none;
        QTest::newRow("repeat with nothing before it")
            << header(257, 1, fullCodeLengthCode(), {{16, 0}}) << InflateStatus::BadCodeLengths
            << none;
        // 138 + 118 = 256 zeros and the 1 fill the 257 literal/length places. One distance length
        // remains, but the last symbol repeats the 1 six times, to 263 of 258.
        QTest::newRow("repeat past the last code")
            << header(257, 1, fullCodeLengthCode(), {{18, 127}, {18, 107}, {1}, {16, 3}})
            << InflateStatus::BadCodeLengths << none;
        // The format stops at 286 literal/length codes, and at 30 distance codes in the row below,
        // though the 5-bit fields could say more.
        QTest::newRow("287 literal/length codes")
            << header(287, 1, fullCodeLengthCode(), {}) << InflateStatus::BadCodeLengths << none;
        QTest::newRow("31 distance codes")
            << header(257, 31, fullCodeLengthCode(), {}) << InflateStatus::BadCodeLengths << none;

        // Symbols that do not exist.
        for (int symbol : {286, 287}) {
            BitWriter w;
            w.bits(1, 1).bits(1, 2);
            fixed.symbol(w, 'a');
            fixed.symbol(w, symbol);
            // Bits to spare, so that an inflater reading ahead does not meet the end of the input
            // first.
            w.bits(0, 16);
            QTest::addRow("length code %d", symbol)
                << w.finish() << InflateStatus::BadSymbol << none;
        }
        for (int code : {30, 31}) {
            BitWriter w;
            w.bits(1, 1).bits(1, 2);
            fixed.symbol(w, 'a');
            fixed.symbol(w, 257);
            fixed.distanceSymbol(w, code);
            w.bits(0, 16);
            QTest::addRow("distance code %d", code)
                << w.finish() << InflateStatus::BadSymbol << none;
        }
        {
            const BlockCodes c = BlockCodes::dynamic({{'a', 1}, {256, 2}, {257, 2}}, {{0, 1}});
            BitWriter w;
            dynamicHeader(w, true, c);
            c.symbol(w, 'a');
            c.symbol(w, 257);
            // The one distance code is 0, so a 1 bit matches no symbol.
            w.bits(1, 1).bits(0, 16); // the unused one-bit distance code
            QTest::newRow("unused code of a single distance code")
                << w.finish() << InflateStatus::BadSymbol << none;
        }
        {
            const BlockCodes c = BlockCodes::dynamic({{'a', 1}, {256, 2}, {257, 2}}, {});
            BitWriter w;
            dynamicHeader(w, true, c);
            c.symbol(w, 'a');
            c.symbol(w, 257);
            // The length symbol is valid, but no bits that follow can be a distance.
            w.bits(0, 16);
            QTest::newRow("a match in a block without distance codes")
                << w.finish() << InflateStatus::BadSymbol << none;
        }

        // Distances and sizes.
        {
            BitWriter w;
            w.bits(1, 1).bits(1, 2);
            fixed.symbol(w, 'a');
            fixed.match(w, 257, 0, 0, 1, 0, 0); // two back
            fixed.symbol(w, 256);
            QTest::newRow("distance before the start")
                << w.finish() << InflateStatus::DistanceTooFar << none;
        }
        {
            BitWriter w;
            // One byte fewer than the distance goes back. The distance is legal in itself and is
            // refused only because of how much output there is.
            storedBlock(w, false, pattern(32767, 5));
            w.bits(1, 1).bits(1, 2);
            fixed.match(w, 257, 0, 0, 29, 8191, 13); // 32768 back
            fixed.symbol(w, 256);
            QTest::newRow("distance of 32768 after 32767 bytes")
                << w.finish() << InflateStatus::DistanceTooFar << none;
        }
        QTest::newRow("output longer than allowed")
            << deflated << InflateStatus::OutputTooLong << qint64(text.size() - 1);
        // Level 0 makes zlib store the text, so the limit is met while stored bytes are copied.
        // The row depends on the text being longer than 1000 bytes.
        QTest::newRow("stored output longer than allowed")
            << zlibDeflate(text, 0, Z_DEFAULT_STRATEGY) << InflateStatus::OutputTooLong
            << qint64(1000);
        QTest::newRow("nothing allowed")
            << zlibDeflate("x", 9, Z_DEFAULT_STRATEGY) << InflateStatus::OutputTooLong << qint64(0);
    }
    void refusesDamagedStreams() {
        QFETCH(QByteArray, stream);
        QFETCH(InflateStatus, status);
        QFETCH(qint64, limit);
        const Inflated r = inflateStream(stream, limit < 0 ? UINT64_MAX : uint64_t(limit));
        QCOMPARE(r.status, status);
        // The streams with a limit are whole and zlib would accept them, so they are checked for
        // the amount of output instead.
        if (limit >= 0)
            QVERIFY(r.output.size() <= limit);
        else {
            QByteArray ignored;
            QVERIFY(!zlibInflate(stream, &ignored));
        }
    }

    // An output that says stop (a write failed, the user cancelled) gets nothing more.
    void stopsWhenTheOutputSaysSo() {
        // Far more than the 32 KB window, which leaves the inflater plenty to hand out after the
        // first refusal.
        const QByteArray data = pattern(200000, 6);
        const QByteArray stream = zlibDeflate(data, 1, Z_DEFAULT_STRATEGY);
        MemorySource source(std::vector<uint8_t>(stream.begin(), stream.end()));
        int calls = 0;
        const InflateStatus status =
            inflateRaw(source, 0, uint64_t(stream.size()), UINT64_MAX, [&](const uint8_t*, size_t) {
                ++calls;
                return false;
            });
        QCOMPARE(status, InflateStatus::Stopped);
        // Exactly one call: none would mean the output was never asked, and a second that the
        // answer was ignored.
        QCOMPARE(calls, 1);
    }

    // The CRC-32 is zlib's, whole or in pieces.
    void checksumsAsZlibDoes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // A byte above 0x7F shows whether the CRC treats its input as unsigned.
        QTest::newRow("one byte") << QByteArray("\xff", 1);
        QTest::newRow("text") << sampleText(100);
        QTest::newRow("random") << pattern(10001, 7);
    }
    void checksumsAsZlibDoes() {
        QFETCH(QByteArray, data);
        const auto expected =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        QCOMPARE(crc32Update(0, data.constData(), size_t(data.size())), expected);
        // The cut falls after a third, so the pieces differ in size: 3333 and 6668 bytes for the
        // random row. For the single byte the first piece is empty and the CRC has to stay 0.
        const size_t half = size_t(data.size()) / 3;
        const uint32_t first = crc32Update(0, data.constData(), half);
        // The first piece's result is passed in as it is, so crc32Update() must take a finished
        // CRC and continue from it, as zlib's crc32() does.
        QCOMPARE(crc32Update(first, data.constData() + half, size_t(data.size()) - half), expected);
    }
};

// Supplies main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSfxInflate)
#include "test_sfx_inflate.moc"
