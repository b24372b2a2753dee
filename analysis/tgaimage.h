#pragma once
// Decoder of Targa pictures (".tga") of the kinds game skies and textures use: true colour of 24
// or 32 bits and 8-bit grey, raw or run-length encoded, either row order. Qt's own Targa reader
// takes only files with the TGA 2.0 footer, which most older game pictures lack.

#include "analysis/palette.h"

// The picture; null when the data is not a whole picture of those kinds (colour-mapped pictures
// are left to other readers).
RgbaImage decodeTga(const QByteArray& data);
