#include "ui/imageloader.h"

#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "formats/pcximage.h"
#include "formats/tgaimage.h"
#include "formats/walimage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace tolvex {

namespace {
// Our decoders read the whole file; real textures and skies are far smaller than this.
constexpr qint64 kMaxDecodedFileSize = 64 << 20;
} // namespace

QImage toQImage(const RgbaImage& image) {
    if (image.isNull() || image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return QImage();
    QImage out(image.pixels.data(), image.width, image.height, image.width * 4,
               QImage::Format_RGBA8888);
    return out.copy();
}

QImage loadPreviewImage(const QString& path, const QString& gameInstallDir,
                        const QString& programDir) {
    PathResolver resolver;
    const QString found = resolver.resolve(path);
    if (found.isEmpty())
        return QImage();
    // Read here, not by Qt's reader from the path: only a regular file, and only so much of it.
    auto bytes = readFileUpTo(found, kMaxDecodedFileSize);
    if (!bytes)
        return QImage();
    const QString suffix = QFileInfo(found).suffix().toLower();
    if (suffix == QLatin1String("wal")) {
        const auto palette = loadGamePalette(
            gameInstallDir, programDir.isEmpty() ? QDir::currentPath() : programDir);
        return palette ? toQImage(decodeWal(*bytes, *palette)) : QImage();
    }
    if (suffix == QLatin1String("pcx"))
        return toQImage(decodePcx(*bytes));
    if (suffix == QLatin1String("tga")) {
        // Ours first: Qt's reader refuses Targa files without the 2.0 footer. Kinds ours leaves
        // out (16-bit colour) still get Qt's reader.
        const QImage image = toQImage(decodeTga(*bytes));
        if (!image.isNull())
            return image;
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, suffix.toLatin1());
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace tolvex
