/*
 * Requires a full 100-byte header before cutting out the fixed field at bytes 56 to 87, so the
 * slice cannot run past the data.
 */
#include "formats/walheader.h"

#include "formats/headerfields.h"

namespace tolvex {

namespace {
constexpr qsizetype kWalHeaderSize = 100;
constexpr qsizetype kAnimNameOffset = 56; // name 32, width, height, 4 mip offsets
constexpr qsizetype kAnimNameSize = 32;
} // namespace

std::optional<QString> walAnimationName(QByteArrayView data) {
    if (data.size() < kWalHeaderSize)
        return std::nullopt;
    return fixedName(data.sliced(kAnimNameOffset, kAnimNameSize));
}

} // namespace tolvex
