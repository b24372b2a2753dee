/*
 * Reads from and appends to byte vectors held in memory.
 */
#include "byteio.h"

#include <cstring>

namespace tolvex::sfx {

bool MemorySource::readAt(uint64_t offset, void* buffer, size_t count) {
    // Subtracting keeps offset + count from wrapping. With 10 bytes, offset 8 and count 3, 3 > 2
    // fails.
    if (offset > m_bytes.size() || count > m_bytes.size() - offset)
        return false;
    if (count)
        std::memcpy(buffer, m_bytes.data() + offset, count);
    return true;
}

bool MemorySink::write(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
    return true;
}

} // namespace tolvex::sfx
