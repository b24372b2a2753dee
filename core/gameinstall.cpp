/*
 * Recognises an install by looking up names through PathResolver, and forms its map path by
 * joining text, without a look at the disk.
 */
#include "core/gameinstall.h"

#include "core/pathresolver.h"

#include <QDir>
#include <QFileInfo>

namespace tolvex {

bool looksLikeGameInstall(const QString& dir) {
    PathResolver resolver;
    if (resolver.isFile(dir, QStringLiteral("quake2.exe")))
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    const QString base = resolver.resolve(dir, QStringLiteral("baseq2"));
    // resolve also finds plain files, hence the isDir test.
    return !base.isEmpty() && QFileInfo(base).isDir();
#endif
}

QString defaultMapDirOf(const QString& installDir) {
    return installDir + QDir::toNativeSeparators(QStringLiteral("/baseq2/maps"));
}

} // namespace tolvex
