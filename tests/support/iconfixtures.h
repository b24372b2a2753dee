/*
 * Works out the byte size of one image first, so that the directory can give each image's offset
 * before any image is appended; numbers go out low byte first.
 */
#pragma once
// Icon files built byte by byte, for the tests of the self-extractor's icon rule.

#include <QByteArray>

// An icon file: `images` images of the given size and colour depth, each a plain bitmap.
inline QByteArray makeIcon(int side, int bits, int images) {
    const int palette = bits <= 8 ? (1 << bits) * 4 : 0;
    // Rows are padded to whole 32-bit words: 17 pixels at 4 bits are 68 bits, so 12 bytes.
    const int rowBytes = ((side * bits + 31) / 32) * 4;
    const int maskRow = ((side + 31) / 32) * 4;
    const int imageSize = 40 + palette + rowBytes * side + maskRow * side;
    QByteArray out;
    auto u16 = [&](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](quint32 v) {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    };
    u16(0);
    u16(1);
    u16(images);
    for (int i = 0; i < images; ++i) {
        // A byte cannot hold 256, so 0 stands for it.
        out += char(side == 256 ? 0 : side);
        out += char(side == 256 ? 0 : side);
        out += char(bits == 4 ? 16 : 0);
        out += char(0);
        u16(1);
        u16(bits);
        u32(quint32(imageSize));
        // Images follow the 6-byte header and the 16-byte entries: with two images the first
        // starts at 38.
        u32(quint32(6 + 16 * images + i * imageSize));
    }
    for (int i = 0; i < images; ++i) {
        u32(40);
        u32(quint32(side));
        // The height counts the colour rows and the mask rows together.
        u32(quint32(side * 2));
        u16(1);
        u16(bits);
        u32(0);
        u32(quint32(imageSize - 40 - palette));
        u32(0);
        u32(0);
        u32(0);
        u32(0);
        for (int c = 0; c < palette / 4; ++c) {
            out += char(c * 16);
            out += char(255 - c * 16);
            out += char(c);
            out += char(0);
        }
        // Adding the image index makes the pixels differ between images.
        for (int b = 0; b < rowBytes * side; ++b)
            out += char((b * 37 + i) & 0xFF);
        out += QByteArray(maskRow * side, '\0');
    }
    return out;
}
