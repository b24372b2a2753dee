#pragma once
// Decoder of Quake 2 textures (".wal"): a 100-byte header (name, width, height, the offsets of
// four mip levels, ...) followed by 8-bit palette indices. Only mip level 0, the full-size
// picture, is decoded.

#include "formats/palette.h"

namespace tolvex {

// The picture of mip level 0 in the colours of `palette`; null when the data is not a whole
// texture (short header, zero or absurd size, pixels outside the data).
RgbaImage decodeWal(const QByteArray& data, const Palette& palette);

} // namespace tolvex
