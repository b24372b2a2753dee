#include "formats/pcximage.h"

#include <QtEndian>

namespace tolvex {

namespace {
constexpr int kHeaderSize = 128;
constexpr int kPaletteSize = 769;
// A run byte can stand for at most 63 pixels, so the data bounds how large a real picture is.
constexpr qint64 kMaxPixelsPerByte = 63;
constexpr int kMaxSide = 8192;
} // namespace

RgbaImage decodePcx(const QByteArray& data) {
    if (data.size() < kHeaderSize + kPaletteSize)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int manufacturer = bytes[0];
    const int encoding = bytes[2];
    const int bitsPerPixel = bytes[3];
    const int planes = bytes[65];
    if (manufacturer != 10 || encoding != 1 || bitsPerPixel != 8 || planes != 1)
        return {};
    const int xMin = qFromLittleEndian<quint16>(bytes + 4);
    const int yMin = qFromLittleEndian<quint16>(bytes + 6);
    const int xMax = qFromLittleEndian<quint16>(bytes + 8);
    const int yMax = qFromLittleEndian<quint16>(bytes + 10);
    const int bytesPerLine = qFromLittleEndian<quint16>(bytes + 66);
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bytesPerLine < width)
        return {};
    const std::optional<Palette> palette = paletteFromPcx(data);
    if (!palette)
        return {};

    const qint64 encodedSize = data.size() - kPaletteSize - kHeaderSize;
    const qint64 lineBytes = qint64(bytesPerLine) * planes;
    if (lineBytes * height > encodedSize * kMaxPixelsPerByte)
        return {};

    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    const uchar* in = bytes + kHeaderSize;
    const uchar* const end = in + encodedSize;
    std::uint8_t* out = image.pixels.data();
    // The scan lines form one stream; a run may cross from one line into the next, as some
    // writers do. Padding bytes past the width are decoded and dropped.
    const qint64 total = lineBytes * height;
    qint64 position = 0;
    while (position < total) {
        if (in >= end)
            return {};
        int value = *in++;
        int count = 1;
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            if (in >= end)
                return {};
            value = *in++;
        }
        const PaletteColour& c = (*palette)[value];
        for (; count > 0 && position < total; --count, ++position) {
            if (position % lineBytes < width) {
                *out++ = c.r;
                *out++ = c.g;
                *out++ = c.b;
                *out++ = 255;
            }
        }
    }
    return image;
}

} // namespace tolvex
