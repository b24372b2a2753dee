#include "formats/md3.h"

#include "formats/headerfields.h"

#include <QSet>
#include <QtEndian>

namespace tolvex {

namespace {
// The model's header: ident, version, a 64-byte name, flags, then the counts and offsets.
constexpr qsizetype kHeaderSize = 108;
constexpr qint32 kMd3Version = 15;
constexpr qsizetype kMeshCountOffset = 84;
constexpr qsizetype kMeshesOffset = 100;
// A mesh's header: ident, a 64-byte name, flags, the counts, the offsets from the mesh's start,
// and the mesh's size, where the next mesh begins.
constexpr qsizetype kMeshHeaderSize = 108;
constexpr qsizetype kMeshSkinCountOffset = 76;
constexpr qsizetype kMeshSkinsOffset = 92;
constexpr qsizetype kMeshSizeOffset = 104;
// A skin: a 64-byte name and a shader number.
constexpr qsizetype kSkinSize = 68;
constexpr qsizetype kSkinNameSize = 64;

qint64 int32At(QByteArrayView data, qsizetype offset) {
    return qFromLittleEndian<qint32>(data.data() + offset);
}
} // namespace

std::optional<QStringList> readMd3Skins(QByteArrayView data, QString* error) {
    if (!isHeaderOf(data, "IDP3", kHeaderSize, kMd3Version, "MD3 model", error))
        return std::nullopt;
    const qint64 meshCount = int32At(data, kMeshCountOffset);
    if (!isCountWithin(meshCount, kMaxMd3Meshes, "meshes", error))
        return std::nullopt;
    qint64 mesh = int32At(data, kMeshesOffset);
    QStringList skins;
    QSet<QString> named;
    for (qint64 m = 0; m < meshCount; ++m) {
        if (mesh < 0 || kMeshHeaderSize > data.size() - mesh)
            return refused<QStringList>(error, QStringLiteral("a mesh lies outside the file"));
        const QByteArrayView rest = data.sliced(mesh);
        const qint64 skinCount = int32At(rest, kMeshSkinCountOffset);
        const qint64 skinsAt = int32At(rest, kMeshSkinsOffset);
        const qint64 meshSize = int32At(rest, kMeshSizeOffset);
        if (!isCountWithin(skinCount, kMaxMd3MeshSkins, "skins in a mesh", error))
            return std::nullopt;
        if (skinCount > 0 && (skinsAt < 0 || skinCount * kSkinSize > rest.size() - skinsAt))
            return refused<QStringList>(error,
                                        QStringLiteral("the skin names lie outside the file"));
        for (qint64 i = 0; i < skinCount; ++i) {
            const QString skin = fixedName(rest.sliced(skinsAt + i * kSkinSize, kSkinNameSize));
            if (!skin.isEmpty() && !named.contains(skin)) {
                named.insert(skin);
                skins << skin;
            }
        }
        // The next mesh follows this one; a size that does not move on is a damaged file.
        if (m + 1 < meshCount) {
            if (meshSize < kMeshHeaderSize || meshSize > rest.size())
                return refused<QStringList>(error, QStringLiteral("a mesh's size is damaged"));
            mesh += meshSize;
        }
    }
    return skins;
}

} // namespace tolvex
