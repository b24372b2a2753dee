#pragma once
// Decoder of Targa pictures (".tga") of the kinds game skies and textures use: true colour of 24
// or 32 bits, 8-bit grey and 8-bit colour-mapped, raw or run-length encoded, either row order. Qt's
// own Targa reader takes only files with the TGA 2.0 footer, which most older game pictures lack.

#include "formats/palette.h"

namespace tolvex {

// The picture; null when the data is not a whole picture of those kinds.
RgbaImage decodeTga(const QByteArray& data);

} // namespace tolvex
