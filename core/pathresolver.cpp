#include "core/pathresolver.h"

#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <utility>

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
        if (found.isEmpty()) {
            noteUnnamable(current, part);
            return QString();
        }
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

// --- names that are not text. Qt decodes file names as UTF-8 and puts U+FFFD for a byte that is
// not; such a name cannot be turned back into the file's, so a lookup cannot reach the file.
// Looked for only after a miss, in a listing of raw names of its own.

void PathResolver::noteUnnamable(const QString& dir, const QString& part) {
    auto it = m_undecodable.find(dir);
    if (it == m_undecodable.end()) {
        QList<QByteArray> names;
        if (DIR* listing = ::opendir(QFile::encodeName(dir).constData())) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray raw(entry->d_name);
                if (QFile::encodeName(QFile::decodeName(raw)) != raw)
                    names << raw;
            }
            ::closedir(listing);
        }
        it = m_undecodable.insert(dir, names);
    }
    const QString wanted = part.toCaseFolded();
    for (const QByteArray& raw : std::as_const(*it)) {
        // The same bytes read from a list file or picked in a list of files give U+FFFD where
        // the name does; a name typed by hand may be the Latin-1 reading of it.
        if (QFile::decodeName(raw).toCaseFolded() != wanted &&
            QString::fromLatin1(raw).toCaseFolded() != wanted)
            continue;
        const QString warning =
            QStringLiteral("The folder %1 holds a file whose name is not valid UTF-8: %2. It "
                           "cannot be named here, so it counts as missing; rename it to use it.")
                .arg(QDir::toNativeSeparators(dir), printableText(raw));
        if (!m_unnamable.contains(warning))
            m_unnamable << warning;
    }
}

QStringList PathResolver::takeUnnamableWarnings() {
    return std::exchange(m_unnamable, QStringList());
}

QString gameFilePath(const QString& installDir, const QString& entry) {
    return QDir::toNativeSeparators(QString(installDir + entry).replace(u'\\', u'/'));
}

} // namespace tolvex
