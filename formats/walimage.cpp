/*
 * Checks the header's sizes and offset against the data first, then expands each palette index
 * into four bytes, red, green, blue and an opaque alpha. Every refusal returns an empty image
 * before any pixel memory is allocated.
 */
#include "formats/walimage.h"

#include <QtEndian>

namespace tolvex {

namespace {
constexpr int kHeaderSize = 100;
constexpr int kWidthOffset = 32;
constexpr int kHeightOffset = 36;
constexpr int kMip0Offset = 40;
// Quake 2 textures are at most a few hundred pixels wide; this only keeps a bad header from
// asking for an absurd picture.
constexpr quint32 kMaxSide = 8192;
} // namespace

RgbaImage decodeWal(const QByteArray& data, const Palette& palette) {
    if (data.size() < kHeaderSize)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 width = qFromLittleEndian<quint32>(bytes + kWidthOffset);
    const quint32 height = qFromLittleEndian<quint32>(bytes + kHeightOffset);
    const quint32 offset = qFromLittleEndian<quint32>(bytes + kMip0Offset);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return {};
    const qint64 count = qint64(width) * qint64(height);
    // Pixels may not start inside the header. The sum is taken in 64 bits because in 32 bits an
    // offset of 4294967295 plus 256 pixels would wrap to 255 and pass.
    if (offset < quint32(kHeaderSize) || qint64(offset) + count > qint64(data.size()))
        return {};
    RgbaImage image;
    image.width = int(width);
    image.height = int(height);
    image.pixels.resize(std::size_t(count) * 4);
    const uchar* indices = bytes + offset;
    std::uint8_t* out = image.pixels.data();
    for (qint64 i = 0; i < count; ++i) {
        const PaletteColour& c = palette[indices[i]];
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        *out++ = 255;
    }
    return image;
}

} // namespace tolvex
