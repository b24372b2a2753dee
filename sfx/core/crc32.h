#pragma once
// The CRC-32 that zip archives record for each entry (and that the options block carries).

#include <cstddef>
#include <cstdint>

namespace tolvex::sfx {

// Continues `crc` (0 for none yet) over `size` bytes; the same value zlib's crc32 gives.
uint32_t crc32Update(uint32_t crc, const void* data, size_t size);

} // namespace tolvex::sfx
