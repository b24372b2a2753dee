#pragma once
// The preview's picture loader: Qt's image readers (PNG, JPEG, BMP, ...) plus our decoders for
// Quake 2 textures (.wal), 8-bit PCX pictures and Targa pictures (.tga, with Qt's reader for the
// kinds ours leaves out). Any file may be handed in; a file that is
// not a picture, is missing or is damaged gives a null image, never a crash.

#include "formats/palette.h"

#include <QImage>
#include <QString>

namespace tolvex {

// The picture of the file at `path` (found whatever its letter case); null when there is none.
// `gameInstallDir` names the install whose palette .wal textures use; the shipped palette, the
// fallback, is looked up from `programDir` (the current directory when empty) like the other
// data files.
QImage loadPreviewImage(const QString& path, const QString& gameInstallDir,
                        const QString& programDir = QString());

// A decoded picture as a QImage (a deep copy); null for a null picture.
QImage toQImage(const RgbaImage& image);

} // namespace tolvex
