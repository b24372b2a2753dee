#pragma once
// Tiny Quake 2 picture and pak files, built byte by byte for the decoder and preview tests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

inline void putLe32(QByteArray& bytes, int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

inline void putLe16(QByteArray& bytes, int at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// A texture whose mip level 0 holds `indices` (width × height bytes); the three smaller mip
// levels follow as zeros, as a real texture has them.
inline QByteArray makeWal(std::uint32_t width, std::uint32_t height, const QByteArray& indices) {
    QByteArray bytes(100, '\0');
    const QByteArray name("test/tiny");
    bytes.replace(0, name.size(), name);
    putLe32(bytes, 32, width);
    putLe32(bytes, 36, height);
    std::uint32_t offset = 100;
    const std::uint32_t size0 = width * height;
    for (int level = 0; level < 4; ++level) {
        putLe32(bytes, 40 + 4 * level, offset);
        offset += size0 >> (2 * level);
    }
    bytes += indices;
    bytes += QByteArray(int(size0 / 4 + size0 / 16 + size0 / 64), '\0');
    return bytes;
}

// A palette in which index i is (i, 255 - i, i / 2).
inline QByteArray rampPaletteBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += char(i);
        bytes += char(255 - i);
        bytes += char(i / 2);
    }
    return bytes;
}

// An 8-bit PCX picture: header, the given encoded scan lines, then marker 12 and the palette.
inline QByteArray makePcx(int width, int height, int bytesPerLine, const QByteArray& encoded,
                          const QByteArray& palette = rampPaletteBytes()) {
    QByteArray bytes(128, '\0');
    bytes[0] = 10; // manufacturer
    bytes[1] = 5;  // version
    bytes[2] = 1;  // run-length encoding
    bytes[3] = 8;  // bits per pixel
    putLe16(bytes, 8, std::uint16_t(width - 1));
    putLe16(bytes, 10, std::uint16_t(height - 1));
    bytes[65] = 1; // planes
    putLe16(bytes, 66, std::uint16_t(bytesPerLine));
    bytes += encoded;
    bytes += char(12);
    bytes += palette;
    return bytes;
}

// A pak holding the given (name, bytes) files, directory last.
inline QByteArray makePak(const QList<QPair<QString, QByteArray>>& files) {
    QByteArray bytes(12, '\0');
    bytes.replace(0, 4, "PACK");
    QByteArray directory;
    for (const auto& file : files) {
        QByteArray entry(64, '\0');
        const QByteArray name = file.first.toLatin1().left(56);
        entry.replace(0, name.size(), name);
        putLe32(entry, 56, std::uint32_t(bytes.size()));
        putLe32(entry, 60, std::uint32_t(file.second.size()));
        bytes += file.second;
        directory += entry;
    }
    putLe32(bytes, 4, std::uint32_t(bytes.size()));
    putLe32(bytes, 8, std::uint32_t(directory.size()));
    return bytes + directory;
}

// A Targa header for a picture of the given type, size, bits per pixel and descriptor byte.
inline QByteArray tgaHeader(int type, int width, int height, int bits, int descriptor = 0) {
    QByteArray bytes(18, '\0');
    bytes[2] = char(type);
    putLe16(bytes, 12, std::uint16_t(width));
    putLe16(bytes, 14, std::uint16_t(height));
    bytes[16] = char(bits);
    bytes[17] = char(descriptor);
    return bytes;
}
