/*
 * Obtains a 256-colour palette from one of two encodings, the tail of a PCX picture or a text
 * table, and chooses which source applies to an install. loadGamePalette tries the loose picture,
 * the copy in the pak and the shipped table in turn; a picture that is missing, too large or
 * malformed just passes the turn to the next source. Both parsers return a complete palette or
 * none.
 */
#include "formats/palette.h"

#include "core/datafiles.h"
#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "formats/pakfile.h"

#include <QList>

namespace tolvex {

namespace {
constexpr int kPcxPaletteSize = 769; // the marker byte 12, then 256 × R, G, B
} // namespace

std::optional<Palette> paletteFromPcx(const QByteArray& data) {
    // 128 bytes of header come before the palette in any real PCX file.
    if (data.size() < 128 + kPcxPaletteSize)
        return std::nullopt;
    // Counted from the end of the data, so the length of the encoded picture before it does not
    // matter.
    const auto* p =
        reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size() - kPcxPaletteSize;
    if (p[0] != 12)
        return std::nullopt;
    Palette palette;
    // p[0] is the marker, so colour 255 takes p[766] to p[768], the last byte of the data.
    for (int i = 0; i < 256; ++i)
        palette[i] = {p[1 + 3 * i], p[2 + 3 * i], p[3 + 3 * i]};
    return palette;
}

std::optional<Palette> paletteFromText(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    Palette palette;
    int index = 0;
    for (const QByteArray& line : lines) {
        // simplified() also removes a trailing CR and joins runs of blanks; a blank line then
        // splits into one empty field and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 1 && fields[0].isEmpty())
            continue;
        // The index is checked before the store below: a 257th colour line is refused rather than
        // written past the array.
        if (fields.size() != 3 || index >= 256)
            return std::nullopt;
        int value[3];
        for (int c = 0; c < 3; ++c) {
            bool ok = false;
            value[c] = fields[c].toInt(&ok);
            if (!ok || value[c] < 0 || value[c] > 255)
                return std::nullopt;
        }
        palette[index++] = {std::uint8_t(value[0]), std::uint8_t(value[1]), std::uint8_t(value[2])};
    }
    if (index != 256)
        return std::nullopt;
    return palette;
}

std::optional<Palette> loadGamePalette(const QString& gameInstallDir, const QString& programDir) {
    // colormap.pcx is 256 × 320 bytes plus its palette; anything much larger is not one.
    constexpr qint64 kMaxColormapSize = 1 << 20;
    if (!gameInstallDir.isEmpty()) {
        PathResolver resolver;
        const QString loose =
            resolver.resolve(gameInstallDir, QStringLiteral("baseq2/pics/colormap.pcx"));
        if (!loose.isEmpty()) {
            if (const auto bytes = readFileUpTo(loose, kMaxColormapSize))
                if (const auto palette = paletteFromPcx(*bytes))
                    return palette;
        }
        const QString pak = resolver.resolve(gameInstallDir, QStringLiteral("baseq2/pak0.pak"));
        PakFile pakFile;
        if (!pak.isEmpty() && pakFile.open(pak)) {
            const PakEntry* entry = pakFile.find(QStringLiteral("pics/colormap.pcx"));
            // The stored length is checked before read fetches that many bytes.
            if (entry && entry->length <= kMaxColormapSize)
                if (const auto bytes = pakFile.read(*entry))
                    if (const auto palette = paletteFromPcx(*bytes))
                        return palette;
        }
    }
    const QString shipped = findDataFile(programDir, QStringLiteral("palette.txt"));
    if (shipped.isEmpty())
        return std::nullopt;
    const auto text = readFileUpTo(shipped, kMaxColormapSize);
    return text ? paletteFromText(*text) : std::nullopt;
}

} // namespace tolvex
