/*
 * Decodes a Targa picture, colour-mapped, true-colour or grey, plain or run-length encoded, into
 * RGBA rows from the top down. The header fields are checked and the sizes weighed against the
 * data before the picture is allocated. One loop then reads the pixels in file order, and its
 * helper put converts each and stores it where the descriptor's orientation bits place it. Pixel
 * data that ends too early gives a null picture, not a partial one. Last, alpha that is zero
 * throughout is replaced.
 */
#include "formats/tgaimage.h"

#include <QtEndian>

#include <algorithm>

namespace tolvex {

namespace {
constexpr int kHeaderSize = 18;
constexpr int kMaxSide = 8192;
// A run packet (two bytes at least) stands for at most 128 pixels.
constexpr qint64 kMaxPixelsPerByte = 128;

// The values of the header's type byte; each run-length type is its plain counterpart plus 8.
enum TgaType {
    Mapped = 1,
    TrueColour = 2,
    Grey = 3,
    RleMapped = 9,
    RleTrueColour = 10,
    RleGrey = 11
};
} // namespace

RgbaImage decodeTga(const QByteArray& data) {
    if (data.size() < kHeaderSize)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int idLength = bytes[0];
    const int colourMapType = bytes[1];
    const int type = bytes[2];
    const int colourMapFirst = qFromLittleEndian<quint16>(bytes + 3);
    const int colourMapLength = qFromLittleEndian<quint16>(bytes + 5);
    const int colourMapBits = bytes[7];
    const int width = qFromLittleEndian<quint16>(bytes + 12);
    const int height = qFromLittleEndian<quint16>(bytes + 14);
    const int bits = bytes[16];
    const int descriptor = bytes[17];
    const bool grey = type == Grey || type == RleGrey;
    const bool mapped = type == Mapped || type == RleMapped;
    const bool rle = type == RleMapped || type == RleTrueColour || type == RleGrey;
    if (type != Mapped && type != TrueColour && type != Grey && type != RleMapped &&
        type != RleTrueColour && type != RleGrey)
        return {};
    if (grey || mapped ? bits != 8 : bits != 24 && bits != 32)
        return {};
    if (mapped && (colourMapType != 1 || (colourMapBits != 24 && colourMapBits != 32)))
        return {};
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return {};
    // A colour map may come with a true-colour picture too; there it is skipped.
    const int mapEntryBytes = (colourMapBits + 7) / 8;
    const qint64 mapBytes = colourMapType == 1 ? qint64(colourMapLength) * mapEntryBytes : 0;
    // The id field, up to 255 bytes, lies between the header and the colour map.
    const qint64 mapStart = kHeaderSize + idLength;
    const qint64 start = mapStart + mapBytes;
    if (start > data.size())
        return {};
    // B, G, R (, A) of each colour-map entry, turned into R, G, B, A.
    std::vector<std::uint8_t> colourMap;
    // The entries read here lie inside the data: a mapped picture has map type 1, so mapBytes
    // counts them all, and start was checked above.
    if (mapped) {
        colourMap.resize(std::size_t(colourMapLength) * 4);
        for (int i = 0; i < colourMapLength; ++i) {
            const uchar* entry = bytes + mapStart + qint64(i) * mapEntryBytes;
            colourMap[4 * i] = entry[2];
            colourMap[4 * i + 1] = entry[1];
            colourMap[4 * i + 2] = entry[0];
            colourMap[4 * i + 3] = mapEntryBytes == 4 ? entry[3] : 255;
        }
    }
    const int pixelBytes = bits / 8;
    const qint64 count = qint64(width) * height;
    const qint64 available = data.size() - start;
    // Keeps a few bytes from claiming a huge allocation: 10 run-length bytes allow 1280 pixels at
    // most. Plain data must hold every pixel already.
    if (rle ? count > available * kMaxPixelsPerByte : count * pixelBytes > available)
        return {};

    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(count) * 4);
    const uchar* in = bytes + start;
    const uchar* const end = bytes + data.size();
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    // Turns a pixel's place in file order into its place in the picture. In a 4 × 3 picture index
    // 1 is row 0, column 1; stored bottom-up it goes to y = 2, and stored right to left to x = 2.
    // The caller makes sure that pixelBytes bytes can be read at pixel.
    auto put = [&](qint64 index, const uchar* pixel) {
        const qint64 row = index / width;
        const qint64 column = index % width;
        const qint64 y = topDown ? row : height - 1 - row;
        const qint64 x = rightToLeft ? width - 1 - column : column;
        std::uint8_t* out = image.pixels.data() + (y * width + x) * 4;
        if (mapped) {
            // An index outside the colour map shows black.
            const int entry = pixel[0] - colourMapFirst;
            // With a first index of 16, pixel 20 takes entry 4, while pixel 10 gives -6, outside
            // the map.
            if (entry >= 0 && entry < colourMapLength) {
                std::copy_n(colourMap.data() + 4 * entry, 4, out);
            } else {
                out[0] = out[1] = out[2] = 0;
                out[3] = 255;
            }
        } else if (grey) {
            out[0] = out[1] = out[2] = pixel[0];
            out[3] = 255;
        } else {
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            out[3] = pixelBytes == 4 ? pixel[3] : 255;
        }
    };
    qint64 index = 0;
    while (index < count) {
        int repeat = 1;
        bool run = false;
        if (rle) {
            if (in >= end)
                return {};
            const int packet = *in++;
            // Packet byte 0x83 is a run of 4 pixels, 0x03 announces 4 separate ones.
            repeat = (packet & 0x7F) + 1;
            run = packet & 0x80;
        }
        if (run) {
            if (end - in < pixelBytes)
                return {};
            // A run repeats one stored pixel, so the input moves on once, after the loop. The test
            // against count cuts off a packet that reaches past the last pixel.
            for (; repeat > 0 && index < count; --repeat)
                put(index++, in);
            in += pixelBytes;
        } else {
            for (; repeat > 0 && index < count; --repeat) {
                if (end - in < pixelBytes)
                    return {};
                put(index++, in);
                in += pixelBytes;
            }
        }
    }
    // Pictures with an alpha channel that is all zero (common in old 32-bit files whose writers
    // left it unused) would show as nothing; show them opaque.
    if (pixelBytes == 4 || (mapped && mapEntryBytes == 4)) {
        // A single alpha that is not zero keeps the alpha of the whole picture as stored.
        bool anyAlpha = false;
        for (std::size_t i = 3; i < image.pixels.size() && !anyAlpha; i += 4)
            anyAlpha = image.pixels[i] != 0;
        if (!anyAlpha)
            for (std::size_t i = 3; i < image.pixels.size(); i += 4)
                image.pixels[i] = 255;
    }
    return image;
}

} // namespace tolvex
