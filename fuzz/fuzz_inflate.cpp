// The self-extractor's inflater on any bytes. The first two bytes give the output limit in
// steps of 16 bytes (up to 1 MB), the rest is the raw DEFLATE data. The inflater ends, hands
// out no more than the limit, and agrees with zlib: what it hands out is what zlib makes of the
// same bytes; a stream zlib inflates within the limit it inflates too, ending at the same byte;
// a stream it inflates zlib inflates too; and where it stops at the limit, zlib goes past it.
#include "fuzzsupport.h"

#include "core/inflate.h"

#include <zlib.h>

#include <cstring>
#include <vector>

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t limit = size_t(sfx::get16(data)) * 16;
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;

    sfx::MemorySource source(std::vector<uint8_t>(stream, stream + length));
    std::vector<uint8_t> ours;
    uint64_t consumed = 0;
    const sfx::InflateStatus status = sfx::inflateRaw(
        source, 0, length, limit,
        [&](const uint8_t* p, size_t n) {
            ours.insert(ours.end(), p, p + n);
            return true;
        },
        &consumed);
    fuzz::require(ours.size() <= limit, "no more than the limit is handed out");

    // zlib with room for one byte past the limit, to see whether the stream goes past it.
    static std::vector<uint8_t> theirs(size_t(0xFFFF) * 16 + 1);
    z_stream z{};
    fuzz::require(inflateInit2(&z, -MAX_WBITS) == Z_OK, "zlib starts");
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = uInt(length);
    z.next_out = theirs.data();
    z.avail_out = uInt(limit + 1);
    const int zlibStatus = inflate(&z, Z_FINISH);
    const size_t made = limit + 1 - z.avail_out;
    const uint64_t zlibConsumed = z.total_in;
    inflateEnd(&z);
    const bool zlibDone = zlibStatus == Z_STREAM_END;

    const size_t common = std::min(ours.size(), made);
    fuzz::require(common == 0 || std::memcmp(ours.data(), theirs.data(), common) == 0,
                  "the output is zlib's output");
    if (zlibDone && made <= limit) {
        fuzz::require(status == sfx::InflateStatus::Done, "what zlib inflates is inflated");
        fuzz::require(ours.size() == made, "to all of zlib's output");
        fuzz::require(consumed == zlibConsumed, "ending at the byte where zlib ends");
    }
    if (status == sfx::InflateStatus::Done)
        fuzz::require(zlibDone, "what is inflated, zlib inflates");
    if (status == sfx::InflateStatus::OutputTooLong)
        fuzz::require(made == limit + 1, "a stream stopped at the limit goes past it in zlib");
    return 0;
}
