#include "inflate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvex::sfx {

namespace {

constexpr size_t kWindowSize = 32768; // how far back a distance may reach
constexpr size_t kInputChunk = 16384;
constexpr unsigned kMaxBits = 15; // the longest Huffman code
constexpr unsigned kLengthCodes = 29, kDistanceCodes = 30;
constexpr unsigned kMaxLitLenCodes = 286, kMaxDistanceCodes = 30, kCodeLengthCodes = 19;

constexpr uint16_t kLengthBase[kLengthCodes] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[kDistanceCodes] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of the code-length code.
constexpr uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: how many codes each length has and the symbols in code order. The
// codes of one length are consecutive numbers, and the first of each length follows from the
// counts of the shorter ones, so nothing else is needed to decode.
struct HuffmanCode {
    uint16_t counts[kMaxBits + 1];
    uint16_t symbols[288];
    unsigned longest; // 0 for a code with no symbols
};

enum class CodeShape { Complete, Single, Empty, Incomplete, OverSubscribed };

CodeShape buildCode(HuffmanCode& code, const uint8_t* lengths, unsigned n) {
    std::memset(code.counts, 0, sizeof code.counts);
    for (unsigned i = 0; i < n; ++i)
        ++code.counts[lengths[i]];
    code.counts[0] = 0;
    uint16_t offsets[kMaxBits + 2];
    offsets[1] = 0;
    int left = 1; // code space not yet taken, in codes of the current length
    code.longest = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        left = 2 * left - code.counts[len];
        if (left < 0)
            return CodeShape::OverSubscribed;
        offsets[len + 1] = uint16_t(offsets[len] + code.counts[len]);
        if (code.counts[len])
            code.longest = len;
    }
    for (unsigned symbol = 0; symbol < n; ++symbol)
        if (lengths[symbol])
            code.symbols[offsets[lengths[symbol]]++] = uint16_t(symbol);
    if (left == 0)
        return CodeShape::Complete;
    if (code.longest == 0)
        return CodeShape::Empty;
    // One code of one bit leaves the other one-bit code unused; DEFLATE writes a block that
    // uses a single distance so.
    return code.longest == 1 && code.counts[1] == 1 ? CodeShape::Single : CodeShape::Incomplete;
}

class Inflater {
public:
    Inflater(ByteSource& source, uint64_t offset, uint64_t length, uint64_t limit,
             const InflateOutput& output)
        : m_source(source), m_offset(offset), m_length(length), m_limit(limit), m_output(output),
          m_input(kInputChunk), m_window(kWindowSize) {}

    InflateStatus run() {
        bool last = false;
        while (!last && ok()) {
            last = bits(1) != 0;
            switch (bits(2)) {
            case 0:
                storedBlock();
                break;
            case 1:
                fixedBlock();
                break;
            case 2:
                dynamicBlock();
                break;
            default:
                fail(InflateStatus::BadBlockType);
                break;
            }
        }
        flush();
        return m_status;
    }

    // The bytes taken from the source less those not yet started on; a byte the bit buffer
    // has started on holds fewer than eight bits, so it counts as taken.
    uint64_t consumed() const { return m_read - (m_inputEnd - m_inputPos); }

private:
    bool ok() const { return m_status == InflateStatus::Done; }
    // The first failure stays: what follows it is only its consequence.
    void fail(InflateStatus status) {
        if (ok())
            m_status = status;
    }

    bool fillInput() {
        if (!ok() || m_read == m_length)
            return false;
        const size_t n = size_t(std::min<uint64_t>(kInputChunk, m_length - m_read));
        if (!m_source.readAt(m_offset + m_read, m_input.data(), n)) {
            fail(InflateStatus::ReadFailed);
            return false;
        }
        m_read += n;
        m_inputPos = 0;
        m_inputEnd = n;
        return true;
    }

    // The next `n` (at most 16) bits, first bit lowest. When the input runs out the status
    // says so and the bits are zero; callers check the status before they act on them.
    uint32_t bits(unsigned n) {
        while (m_bitCount < n) {
            if (m_inputPos == m_inputEnd && !fillInput()) {
                fail(InflateStatus::InputEnded);
                return 0;
            }
            m_bitBuffer |= uint32_t(m_input[m_inputPos++]) << m_bitCount;
            m_bitCount += 8;
        }
        const uint32_t value = m_bitBuffer & ((1u << n) - 1);
        m_bitBuffer >>= n;
        m_bitCount -= n;
        return value;
    }

    // Huffman codes are sent from their first (highest) bit on, so the code is built up a bit
    // at a time and compared with the range of codes of each length. -1: an unused code.
    int decode(const HuffmanCode& code) {
        int value = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= code.longest; ++len) {
            value |= int(bits(1));
            const int count = code.counts[len];
            if (value - first < count)
                return code.symbols[index + value - first];
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        return -1;
    }

    // Hands out the window from where it was last handed out to `m_pos`.
    void flush() {
        if (m_pos > m_flushed && ok() && !m_output(&m_window[m_flushed], m_pos - m_flushed))
            fail(InflateStatus::Stopped);
        m_flushed = m_pos;
    }
    void advance(size_t n) {
        m_pos += n;
        m_total += n;
        if (m_pos == kWindowSize) {
            flush();
            m_pos = m_flushed = 0;
        }
    }
    bool roomFor(uint64_t n) {
        if (n <= m_limit - m_total)
            return true;
        fail(InflateStatus::OutputTooLong);
        return false;
    }

    void storedBlock() {
        // The lengths start at the next byte; fewer than eight bits are ever left over.
        m_bitBuffer = 0;
        m_bitCount = 0;
        const uint32_t len = bits(16);
        const uint32_t complement = bits(16);
        if (!ok())
            return;
        if ((len ^ 0xFFFF) != complement)
            return fail(InflateStatus::BadStoredLength);
        size_t left = len;
        while (left && ok()) {
            if (m_inputPos == m_inputEnd && !fillInput())
                return fail(InflateStatus::InputEnded);
            const size_t n = std::min({left, m_inputEnd - m_inputPos, kWindowSize - m_pos});
            if (!roomFor(n))
                return;
            std::memcpy(&m_window[m_pos], &m_input[m_inputPos], n);
            m_inputPos += n;
            left -= n;
            advance(n);
        }
    }

    void fixedBlock() {
        if (!m_fixedBuilt) {
            uint8_t lengths[288];
            std::fill(lengths, lengths + 144, 8);
            std::fill(lengths + 144, lengths + 256, 9);
            std::fill(lengths + 256, lengths + 280, 7);
            std::fill(lengths + 280, lengths + 288, 8);
            buildCode(m_fixedLitLen, lengths, 288);
            // All 32 five-bit distance codes exist; 30 and 31 are refused when they turn up.
            std::fill(lengths, lengths + 32, 5);
            buildCode(m_fixedDistance, lengths, 32);
            m_fixedBuilt = true;
        }
        codes(m_fixedLitLen, m_fixedDistance);
    }

    void dynamicBlock() {
        const unsigned litLenCount = bits(5) + 257;
        const unsigned distanceCount = bits(5) + 1;
        const unsigned lengthCount = bits(4) + 4;
        if (!ok())
            return;
        if (litLenCount > kMaxLitLenCodes || distanceCount > kMaxDistanceCodes)
            return fail(InflateStatus::BadCodeLengths);
        uint8_t lengths[kMaxLitLenCodes + kMaxDistanceCodes] = {};
        for (unsigned i = 0; i < lengthCount; ++i)
            lengths[kCodeLengthOrder[i]] = uint8_t(bits(3));
        if (!ok())
            return;
        if (buildCode(m_lengthCode, lengths, kCodeLengthCodes) != CodeShape::Complete)
            return fail(InflateStatus::BadCodeLengths);

        const unsigned total = litLenCount + distanceCount;
        std::memset(lengths, 0, sizeof lengths);
        for (unsigned i = 0; i < total;) {
            const int symbol = decode(m_lengthCode);
            if (!ok())
                return;
            if (symbol < 16) {
                lengths[i++] = uint8_t(symbol);
                continue;
            }
            uint8_t value = 0;
            unsigned repeat;
            if (symbol == 16) {
                if (i == 0)
                    return fail(InflateStatus::BadCodeLengths);
                value = lengths[i - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            if (!ok())
                return;
            if (repeat > total - i)
                return fail(InflateStatus::BadCodeLengths);
            std::fill(lengths + i, lengths + i + repeat, value);
            i += repeat;
        }
        if (lengths[256] == 0) // a block must be able to end
            return fail(InflateStatus::BadCodeLengths);
        const CodeShape litLen = buildCode(m_litLen, lengths, litLenCount);
        const CodeShape distance = buildCode(m_distance, lengths + litLenCount, distanceCount);
        // A block of literals alone needs no distance code.
        if ((litLen != CodeShape::Complete && litLen != CodeShape::Single) ||
            (distance != CodeShape::Complete && distance != CodeShape::Single &&
             distance != CodeShape::Empty))
            return fail(InflateStatus::BadCodeLengths);
        codes(m_litLen, m_distance);
    }

    void codes(const HuffmanCode& litLen, const HuffmanCode& distanceCode) {
        for (;;) {
            int symbol = decode(litLen);
            if (!ok())
                return;
            if (symbol < 0)
                return fail(InflateStatus::BadSymbol);
            if (symbol < 256) {
                if (!roomFor(1))
                    return;
                m_window[m_pos] = uint8_t(symbol);
                advance(1);
                if (!ok())
                    return;
                continue;
            }
            if (symbol == 256)
                return;
            symbol -= 257;
            if (symbol >= int(kLengthCodes))
                return fail(InflateStatus::BadSymbol);
            const unsigned length = kLengthBase[symbol] + bits(kLengthExtra[symbol]);
            const int code = decode(distanceCode);
            if (!ok())
                return;
            if (code < 0 || code >= int(kDistanceCodes))
                return fail(InflateStatus::BadSymbol);
            const uint32_t distance = kDistanceBase[code] + bits(kDistanceExtra[code]);
            if (!ok())
                return;
            if (distance > m_total)
                return fail(InflateStatus::DistanceTooFar);
            if (!roomFor(length))
                return;
            // Byte by byte: a match may overlap the bytes it is making.
            size_t from = (m_pos + kWindowSize - distance) % kWindowSize;
            for (unsigned k = 0; k < length; ++k) {
                m_window[m_pos] = m_window[from];
                from = (from + 1) % kWindowSize;
                advance(1);
            }
            if (!ok())
                return;
        }
    }

    ByteSource& m_source;
    const uint64_t m_offset, m_length, m_limit;
    const InflateOutput& m_output;
    InflateStatus m_status = InflateStatus::Done;

    std::vector<uint8_t> m_input;
    uint64_t m_read = 0; // bytes taken from the source
    size_t m_inputPos = 0, m_inputEnd = 0;
    uint32_t m_bitBuffer = 0;
    unsigned m_bitCount = 0;

    std::vector<uint8_t> m_window; // the last 32 KB of output, as a ring
    size_t m_pos = 0, m_flushed = 0;
    uint64_t m_total = 0;

    HuffmanCode m_litLen, m_distance, m_lengthCode, m_fixedLitLen, m_fixedDistance;
    bool m_fixedBuilt = false;
};

} // namespace

InflateStatus inflateRaw(ByteSource& source, uint64_t offset, uint64_t length, uint64_t outputLimit,
                         const InflateOutput& output, uint64_t* consumed) {
    Inflater inflater(source, offset, length, outputLimit, output);
    const InflateStatus status = inflater.run();
    if (consumed)
        *consumed = inflater.consumed();
    return status;
}

} // namespace tolvex::sfx
