// The preview's picture loader as a whole: any file under any of the names the package contents
// may give it (textures, skies, included pictures) gives a picture or none. The first byte of
// the input picks the extension; a .wal texture takes its palette from an install whose
// pak0.pak is the rest of the input, so the palette lookup meets damaged paks too.
#include "fuzzsupport.h"
#include "ui/imageloader.h"

#include <QDir>
#include <QGuiApplication>

using namespace tolvex;

// Qt's image readers warn about every damaged picture; thousands of runs a second would drown
// the fuzzer's own report.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qInstallMessageHandler(quiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {"wal", "pcx", "tga", "png",
                                              "jpg", "bmp", "WAL", "Tga"};
    if (size == 0)
        return 0;
    const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)];
    const QByteArray content = fuzz::bytes(data + 1, size - 1);
    const QString install = fuzz::scratchPath(QStringLiteral("install"));
    QDir().mkpath(install + QStringLiteral("/baseq2"));
    fuzz::writeScratch(QStringLiteral("install/baseq2/pak0.pak"), content);
    const QString path =
        fuzz::writeScratch(QStringLiteral("picture.") + QLatin1String(extension), content);
    const QImage image = loadPreviewImage(path, install, QStringLiteral(TOLVEX_FUZZ_DATA_DIR));
    if (!image.isNull())
        fuzz::require(image.width() > 0 && image.height() > 0, "a picture has a size");
    QFile::remove(path);
    return 0;
}
