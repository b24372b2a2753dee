#include "analysis/packagerows.h"

#include "core/pathresolver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tolvex {

namespace {
bool isSeparator(QChar c) {
#ifdef Q_OS_WIN
    if (c == u':')
        return true;
#endif
    return c == u'/' || c == u'\\';
}
} // namespace

QStringList PackageRow::cells() const {
    return {fileName, type, directory, exists ? QStringLiteral("Yes") : QStringLiteral("No")};
}

PackageRow packageRow(const QString& gameInstallDir, const QString& entry, PathResolver& resolver) {
    const QString path = gameFilePath(gameInstallDir, entry);
    qsizetype cut = path.size() - 1;
    while (cut >= 0 && !isSeparator(path[cut]))
        --cut;
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    QString directory;
    if (cut >= 0) {
        // A root ("/", "C:\") keeps its separator so that the directory stays absolute.
        const bool root = cut == 0 || path[cut - 1] == u':';
        directory = path.left(root ? cut + 1 : cut);
    }
    // Below the install only the entry's own parts need looking up; the install directory is
    // taken as it is (it was picked from the disk), which saves a lookup per part of it.
    PackageRow row;
    row.fileName = dot < 0 ? name : name.left(dot);
    row.type = dot < 0 ? QString() : name.mid(dot + 1);
    row.directory = directory;
    row.exists =
        gameInstallDir.isEmpty() ? resolver.isFile(path) : resolver.isFile(gameInstallDir, entry);
    return row;
}

void PackageSummary::add(bool isLeftOut, bool exists, qint64 size) {
    if (isLeftOut) {
        ++leftOut;
        return;
    }
    ++files;
    if (exists)
        bytes += size;
    else
        ++missing;
}

QString PackageSummary::text() const {
    QString text = files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files);
    text += QStringLiteral(", %1 missing, ").arg(missing) +
            QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    if (leftOut > 0)
        text += QStringLiteral(", %1 left out").arg(leftOut);
    return text;
}

qint64 packageFileSize(const QString& gameInstallDir, const QString& entry,
                       PathResolver& resolver) {
    const QString file = resolver.resolveFile(gameInstallDir, entry);
    return file.isEmpty() ? 0 : QFileInfo(file).size();
}

QString previewPathOfRow(const QString& directory, const QString& fileName, const QString& type) {
    QString path = directory;
    if (path.isEmpty() || !isSeparator(path.back()))
        path += QDir::separator();
    return path + fileName + u'.' + type;
}

} // namespace tolvex
