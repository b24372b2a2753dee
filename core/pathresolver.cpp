#include "core/pathresolver.h"

#include "core/textfile.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace tolvex {

using Kind = PathResolver::Kind;

struct PathResolver::Listing {
    bool readable = false;          // false: the directory could not be listed
    QHash<QString, Kind> exact;     // name on disk -> what it is
    QHash<QString, QString> folded; // case-folded name -> name on disk
    // Names that text cannot carry: the raw name, and the text a list line of it gives.
    QList<std::pair<QByteArray, QString>> undecodable;
};

namespace {

void addEntry(PathResolver::Listing& listing, const QString& name, Kind kind) {
    listing.exact.insert(name, kind);
    // Two names that differ in letter case only both exist; the same one wins whatever order
    // the directory gives them in.
    QString& slot = listing.folded[name.toCaseFolded()];
    if (slot.isEmpty() || slot < name)
        slot = name;
}

void listInto(const QString& dir, PathResolver::Listing& listing) {
    listing.readable = platform::listFolder(
        dir, [&listing](const QString& name, Kind kind, bool nameable, const QByteArray& raw) {
            // A name that cannot be opened through its text is no entry here, and a miss says
            // so (noteUnnamable).
            if (nameable)
                addEntry(listing, name, kind);
            else
                listing.undecodable.append({raw, name});
        });
}

// The length of the root a whole path (with "/" separators) starts from: "/", and on Windows
// a drive ("C:/") or a share ("//server/share/"); 0 for a relative path.
qsizetype wholePathRootLength(const QString& path) {
#ifdef Q_OS_WIN
    if (path.size() >= 3 && path[0].isLetter() && path[1] == u':' && path[2] == u'/')
        return 3;
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype server = path.indexOf(u'/', 2);
        const qsizetype share = server < 0 ? -1 : path.indexOf(u'/', server + 1);
        return share < 0 ? path.size() : share + 1;
    }
#endif
    return path.startsWith(u'/') ? 1 : 0;
}

} // namespace

PathResolver::PathResolver() = default;
PathResolver::~PathResolver() = default;

const PathResolver::Listing& PathResolver::listing(const QString& dir) {
    Shard& shard = shardOf(dir);
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (const Listing* found = shard.listings.value(dir))
            return *found;
    }
    // Listed without the lock, so that threads do not wait on each other's disk.
    auto made = std::make_unique<Listing>();
    listInto(dir, *made);
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (const Listing* found = shard.listings.value(dir))
        return *found; // another thread listed it meanwhile
    shard.listings.insert(dir, made.get());
    shard.owned.push_back(std::move(made));
    return *shard.owned.back();
}

Kind PathResolver::rootKind(const QString& root) {
    Shard& shard = shardOf(root);
    {
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto it = shard.roots.constFind(root);
        if (it != shard.roots.cend())
            return *it;
    }
    const Kind kind = platform::entryKind(root);
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.roots.insert(root, kind);
    return kind;
}

PathResolver::Found PathResolver::find(const QString& root, const QString& relative) {
    // "/" between the parts of every path made here; the root as given otherwise.
    QString current = root.isEmpty() ? QStringLiteral(".") : QDir::fromNativeSeparators(root);
    Kind kind = rootKind(current);
    if (kind == Kind::Missing)
        return {};
    const QStringList parts =
        QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (kind != Kind::Directory)
            return {};
        // A root ("/") already ends in its separator.
        const QString prefix = current.endsWith(u'/') ? current : current + u'/';
        const Listing& names = listing(current);
        if (!names.readable || part == QLatin1String(".") || part == QLatin1String("..")) {
            // Only the name as given can be found in a directory that cannot be listed; "." and
            // ".." are no entries of a listing.
            current = prefix + part;
            kind = platform::entryKind(current);
            if (kind == Kind::Missing)
                return {};
            continue;
        }
        auto it = names.exact.constFind(part);
        if (it == names.exact.cend()) {
            const auto folded = names.folded.constFind(part.toCaseFolded());
            if (folded == names.folded.cend()) {
                noteUnnamable(current, names, part);
                return {};
            }
            it = names.exact.constFind(*folded);
        }
        current = prefix + it.key();
        kind = it.value();
    }
    return {current, kind};
}

PathResolver::Found PathResolver::findWhole(const QString& path) {
    const QString normal = QString(path).replace(u'\\', u'/');
#ifndef Q_OS_WIN
    // The path as given first: one look at the disk instead of a listing per part. (Windows
    // finds a path in any letter case, so there the parts are looked up for their names on disk.)
    const Kind kind = platform::entryKind(normal);
    if (kind != Kind::Missing)
        return {normal, kind};
#endif
    const qsizetype rootLength = wholePathRootLength(normal);
    return find(rootLength ? normal.left(rootLength) : QString(), normal.mid(rootLength));
}

QString PathResolver::resolve(const QString& root, const QString& relative) {
    return find(root, relative).path;
}

QString PathResolver::resolve(const QString& path) {
    return findWhole(path).path;
}

QString PathResolver::resolveFile(const QString& root, const QString& relative) {
    const Found found = find(root, relative);
    return found.kind == Kind::File ? found.path : QString();
}

bool PathResolver::isFile(const QString& root, const QString& relative) {
    return find(root, relative).kind == Kind::File;
}

bool PathResolver::isFile(const QString& path) {
    return findWhole(path).kind == Kind::File;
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
// The listing keeps those names raw, to be looked at after a miss.

void PathResolver::noteUnnamable(const QString& dir, const Listing& names, const QString& part) {
    const QString wanted = part.toCaseFolded();
    for (const auto& [raw, decoded] : names.undecodable) {
        // The same bytes read from a list file or picked in a list of files give U+FFFD where
        // the name does; a name typed by hand may be the Latin-1 reading of it.
        if (decoded.toCaseFolded() != wanted && QString::fromLatin1(raw).toCaseFolded() != wanted)
            continue;
        const QString warning =
            QStringLiteral("The folder %1 holds a file whose name is not valid UTF-8: %2. It "
                           "cannot be named here, so it counts as missing; rename it to use it.")
                .arg(QDir::toNativeSeparators(dir), printableText(raw));
        const std::lock_guard<std::mutex> warnings(m_warningsMutex);
        if (!m_unnamable.contains(warning))
            m_unnamable << warning;
    }
}

QStringList PathResolver::takeUnnamableWarnings() {
    std::lock_guard<std::mutex> lock(m_warningsMutex);
    return std::exchange(m_unnamable, QStringList());
}

QString gameFilePath(const QString& installDir, const QString& entry) {
    return QDir::toNativeSeparators(QString(installDir + entry).replace(u'\\', u'/'));
}

} // namespace tolvex
