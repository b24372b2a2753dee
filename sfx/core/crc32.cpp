#include "crc32.h"

namespace tolvex::sfx {

namespace {

// One entry per four bits instead of per byte: 64 bytes of table instead of 1 KB, still far
// faster than the disk the stub writes to.
struct NibbleTable {
    uint32_t entry[16];
};

constexpr NibbleTable makeTable() {
    NibbleTable t{};
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 4; ++k)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.entry[i] = c;
    }
    return t;
}

constexpr NibbleTable kTable = makeTable();

} // namespace

uint32_t crc32Update(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= p[i];
        crc = (crc >> 4) ^ kTable.entry[crc & 15];
        crc = (crc >> 4) ^ kTable.entry[crc & 15];
    }
    return ~crc;
}

} // namespace tolvex::sfx
