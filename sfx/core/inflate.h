#pragma once
// Inflating raw DEFLATE data (RFC 1951) as zip entries hold it: stored, fixed-Huffman and
// dynamic-Huffman blocks. Written for the stub, which needs nothing else of zlib, and used
// natively too, so that the tests run what the stub runs.

#include "byteio.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tolvex::sfx {

enum class InflateStatus {
    Done,            // the last block ended
    InputEnded,      // the data ran out before the last block ended
    BadBlockType,    // a block of the reserved type 3
    BadStoredLength, // a stored block whose length and its complement disagree
    BadCodeLengths,  // a code over-subscribed or incomplete, too many codes, a repeat with
                     // nothing to repeat or past the end, no end-of-block code
    BadSymbol,       // a length code 286 or 287, a distance code 30 or 31, an unused code
    DistanceTooFar,  // a distance reaching before the start of the output
    OutputTooLong,   // more output than allowed
    ReadFailed,      // the source could not be read
    Stopped,         // the output said to stop
};

// Takes the output in order, in pieces of up to 32 KB; false stops the inflating.
using InflateOutput = std::function<bool(const uint8_t* data, size_t count)>;

// Inflates the `length` bytes at `offset` of `source`, handing out no more than `outputLimit`
// bytes: more is OutputTooLong, before any of the excess is handed out. `consumed` (if given)
// gets how many bytes the data took, up to the one holding its last bit when Done.
InflateStatus inflateRaw(ByteSource& source, uint64_t offset, uint64_t length, uint64_t outputLimit,
                         const InflateOutput& output, uint64_t* consumed = nullptr);

} // namespace tolvex::sfx
