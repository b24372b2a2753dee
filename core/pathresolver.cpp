#include "core/pathresolver.h"

#include <QDir>
#include <QFileInfo>

namespace tolvex {

const QHash<QString, QString>& PathResolver::listing(const QString& dir) {
    auto it = m_listings.find(dir);
    if (it != m_listings.end())
        return *it;
    QHash<QString, QString> names;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        names.insert(name.toCaseFolded(), name); // on a clash the later name wins; both exist
    return *m_listings.insert(dir, names);
}

QString PathResolver::resolve(const QString& root, const QString& relative) {
    QString current = root.isEmpty() ? QStringLiteral(".") : root;
    if (!QFileInfo::exists(current))
        return QString();
    const QStringList parts =
        QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // A root ("/") already ends in its separator.
        const QString prefix = current.endsWith(u'/') ? current : current + u'/';
        const QString exact = prefix + part;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QString found = listing(current).value(part.toCaseFolded());
        if (found.isEmpty())
            return QString();
        current = prefix + found;
    }
    return current;
}

QString PathResolver::resolve(const QString& path) {
    const QString normal = QString(path).replace(u'\\', u'/');
    if (QFileInfo::exists(normal))
        return normal;
    if (normal.startsWith(u'/'))
        return resolve(QStringLiteral("/"), normal.mid(1));
    return resolve(QString(), normal);
}

bool PathResolver::isFile(const QString& root, const QString& relative) {
    const QString found = resolve(root, relative);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

bool PathResolver::isFile(const QString& path) {
    const QString found = resolve(path);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

std::optional<QStringList> pathPartsWithin(const QString& path) {
    QStringList kept;
    for (const QString& part : QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            kept << part;
    }
    return kept;
}

QString gameFilePath(const QString& installDir, const QString& entry) {
    return QDir::toNativeSeparators(QString(installDir + entry).replace(u'\\', u'/'));
}

} // namespace tolvex
