/*
 * Lists the picture name of each frame of a sprite held in memory, after the header, the frame
 * count and the room for the frames have passed their checks.
 */
#include "formats/sp2.h"

#include "formats/headerfields.h"
#include "formats/md2.h"

#include <QtEndian>

namespace tolvex {

namespace {
constexpr qsizetype kSp2HeaderSize = 12; // ident, version, frame count
constexpr qint32 kSp2Version = 2;
constexpr qsizetype kFrameSize = 80; // width, height, origin x and y, then the name
constexpr qsizetype kFrameNameOffset = 16;
constexpr qsizetype kFrameNameSize = 64;
} // namespace

std::optional<QStringList> readSp2Frames(QByteArrayView data, QString* error) {
    if (!isHeaderOf(data, "IDS2", kSp2HeaderSize, kSp2Version, "sprite", error))
        return std::nullopt;
    const qint64 count = qFromLittleEndian<qint32>(data.data() + 8);
    if (!isCountWithin(count, kMaxModelSkins, "frames", error))
        return std::nullopt;
    // The frames follow the header directly: two of them need 160 bytes after the first 12.
    if (count * kFrameSize > data.size() - kSp2HeaderSize)
        return refused<QStringList>(error,
                                    QStringLiteral("the frames run past the end of the file"));
    QStringList frames;
    // The name of frame 1 starts at 12 + 80 + 16 = 108.
    for (qint64 i = 0; i < count; ++i)
        frames << fixedName(
            data.sliced(kSp2HeaderSize + i * kFrameSize + kFrameNameOffset, kFrameNameSize));
    return frames;
}

} // namespace tolvex
