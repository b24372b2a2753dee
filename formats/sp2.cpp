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
    if (data.size() < kSp2HeaderSize || !data.startsWith("IDS2"))
        return refused<QStringList>(error, QStringLiteral("not a Quake 2 sprite"));
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const qint32 version = qFromLittleEndian<qint32>(bytes + 4);
    if (version != kSp2Version)
        return refused<QStringList>(error, QStringLiteral("sprite version %1, not 2").arg(version));
    const qint64 count = qFromLittleEndian<qint32>(bytes + 8);
    if (count < 0 || count > kMaxModelSkins)
        return refused<QStringList>(error,
                                    QStringLiteral("%1 frames claimed, the game loads at most %2")
                                        .arg(count)
                                        .arg(kMaxModelSkins));
    if (count * kFrameSize > data.size() - kSp2HeaderSize)
        return refused<QStringList>(error,
                                    QStringLiteral("the frames run past the end of the file"));
    QStringList frames;
    for (qint64 i = 0; i < count; ++i)
        frames << fixedName(
            data.sliced(kSp2HeaderSize + i * kFrameSize + kFrameNameOffset, kFrameNameSize));
    return frames;
}

} // namespace tolvex
