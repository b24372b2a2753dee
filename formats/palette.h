#pragma once
// Pictures decoded by our own readers, in plain 8-bit RGBA, and the 256-colour palettes that
// Quake 2's indexed pictures use. Qt Core only, so the decoders stay testable without a window.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolvex {

// A decoded picture: width × height pixels, row by row from the top, 4 bytes each (R, G, B, A).
// Empty (width 0) when there is no picture.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
};

struct PaletteColour {
    std::uint8_t r = 0, g = 0, b = 0;
};
using Palette = std::array<PaletteColour, 256>;

// The 256-colour palette at the end of an 8-bit PCX file: the byte 12 followed by 768 bytes of
// R, G, B. None when the data is too short or the marker is missing.
std::optional<Palette> paletteFromPcx(const QByteArray& data);

// A palette written as 256 lines "r g b" (decimal, 0 to 255), index 0 first. None when a line is
// missing or malformed.
std::optional<Palette> paletteFromText(const QByteArray& text);

// The palette that Quake 2 pictures of an install use: pics/colormap.pcx of baseq2, found whatever
// its letter case, first as a loose file, then inside baseq2/pak0.pak; failing both, the palette
// shipped with the program (palette.txt, looked up as the other data files). None only when even
// that cannot be read.
std::optional<Palette> loadGamePalette(const QString& gameInstallDir, const QString& programDir);

} // namespace tolvex
