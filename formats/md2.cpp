#include "formats/md2.h"

#include "formats/headerfields.h"

#include <QtEndian>

namespace tolvex {

namespace {
constexpr qsizetype kMd2HeaderSize = 68; // ident and 16 integers
constexpr qint32 kMd2Version = 8;
constexpr qsizetype kSkinCountOffset = 20;
constexpr qsizetype kSkinsOffset = 44;
constexpr qsizetype kSkinNameSize = 64;
} // namespace

std::optional<QStringList> readMd2Skins(QByteArrayView data, QString* error) {
    if (data.size() < kMd2HeaderSize || !data.startsWith("IDP2"))
        return refused<QStringList>(error, QStringLiteral("not a Quake 2 model"));
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const qint32 version = qFromLittleEndian<qint32>(bytes + 4);
    if (version != kMd2Version)
        return refused<QStringList>(error, QStringLiteral("model version %1, not 8").arg(version));
    const qint64 count = qFromLittleEndian<qint32>(bytes + kSkinCountOffset);
    const qint64 offset = qFromLittleEndian<qint32>(bytes + kSkinsOffset);
    if (count < 0 || count > kMaxModelSkins)
        return refused<QStringList>(error,
                                    QStringLiteral("%1 skins claimed, the game loads at most %2")
                                        .arg(count)
                                        .arg(kMaxModelSkins));
    if (offset < 0 || count * kSkinNameSize > data.size() - offset)
        return refused<QStringList>(error, QStringLiteral("the skin names lie outside the file"));
    QStringList skins;
    for (qint64 i = 0; i < count; ++i)
        skins << fixedName(data.sliced(offset + i * kSkinNameSize, kSkinNameSize));
    return skins;
}

} // namespace tolvex
