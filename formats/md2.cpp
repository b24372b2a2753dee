/*
 * Pulls the skin names out of a model held in memory: the header is checked first, then the skin
 * count and the extent of the list, and only then are the names sliced out, so a refused model
 * yields no partial list.
 */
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
    if (!isHeaderOf(data, "IDP2", kMd2HeaderSize, kMd2Version, "model", error))
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const qint64 count = qFromLittleEndian<qint32>(bytes + kSkinCountOffset);
    const qint64 offset = qFromLittleEndian<qint32>(bytes + kSkinsOffset);
    if (!isCountWithin(count, kMaxModelSkins, "skins", error))
        return std::nullopt;
    // Two skins need 128 bytes from the offset on; with no skins the offset is not looked at.
    if (count > 0 && (offset < 0 || count * kSkinNameSize > data.size() - offset))
        return refused<QStringList>(error, QStringLiteral("the skin names lie outside the file"));
    QStringList skins;
    for (qint64 i = 0; i < count; ++i)
        skins << fixedName(data.sliced(offset + i * kSkinNameSize, kSkinNameSize));
    return skins;
}

} // namespace tolvex
