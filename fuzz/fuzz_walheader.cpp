// Texture headers (.wal) from anywhere: the next frame's name comes from its 32-byte field, and
// only from a whole header.
#include "formats/walheader.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QString> next = walAnimationName(fuzz::bytes(data, size));
    fuzz::require(next.has_value() == (size >= 100), "a name from a whole header only");
    if (next)
        fuzz::require(next->size() <= 32, "the name within its field");
    return 0;
}
