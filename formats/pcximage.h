#pragma once
// Decoder of 8-bit PCX pictures (the kind Quake 2 uses for skies and menu pictures): a 128-byte
// header, run-length encoded scan lines of palette indices, and a 256-colour palette at the end.

#include "formats/palette.h"

namespace tolvex {

// The picture in the colours of its own palette; null when the data is not a whole 8-bit,
// single-plane, run-length encoded PCX (bad header, absurd size, scan lines running past the
// data, no palette).
RgbaImage decodePcx(const QByteArray& data);

} // namespace tolvex
