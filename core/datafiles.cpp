/*
 * Looks for a data file in an ordered list of directories and takes the first regular file of that
 * name.
 */
#include "core/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tolvex {

QString findDataFile(const QString& programDir, const QString& name) {
    QStringList dirs{programDir};
    // applicationDirPath needs an application object; without one only the program directory is
    // searched.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        dirs << exeDir << exeDir + QStringLiteral("/../share/tolvex");
    }
    for (const QString& dir : dirs) {
        const QString path = QDir(dir).filePath(name);
        // cleanPath folds the "..": "/opt/bin/../share/tolvex/a" gives "/opt/share/tolvex/a".
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return QString();
}

QString dataFileOrExpected(const QString& programDir, const QString& name) {
    const QString found = findDataFile(programDir, name);
    return found.isEmpty() ? QDir(programDir).filePath(name) : found;
}

} // namespace tolvex
