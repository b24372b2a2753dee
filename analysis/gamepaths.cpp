/*
 * Turns names given by maps into paths below the game folder, with what the game lookup found for
 * each. A raw name goes through checked(), which cleans it with insideGameFolder() and passes the
 * rest to path(). Checked holds a pointer into the path table, so it must not outlive its
 * GamePaths.
 */
#include "analysis/gamepaths.h"

#include "core/pathresolver.h"
#include "core/textfile.h"

#include <QDir>

namespace tolvex {

const GamePath& GamePaths::path(const QString& path) {
    return m_paths.find(path, [this](const QString& text, GamePath& made) {
        made.path = text;
        // Spellings that differ only in letter case get records of their own but share this key.
        made.key = m_pathKeys.keyOf(text.toCaseFolded());
        made.file = m_game.find(text);
        made.place = made.file.place;
        made.listedTexture =
            m_stock.texture.contains(withoutPrefix(text, QLatin1String("textures/")).toLower());
    });
}

Checked GamePaths::checked(const QString& raw) {
    Checked checked;
    const QString inside = insideGameFolder(raw);
    if (!inside.isEmpty()) {
        // A blank name gets neither a path nor the outside mark.
        checked.path = &path(inside);
    } else if (!raw.trimmed().isEmpty()) {
        checked.outside = true;
        checked.raw = raw;
    }
    return checked;
}

int GamePaths::warningKey(const QString& text) {
    const std::lock_guard<std::mutex> lock(m_warningsMutex);
    auto it = m_warningKeys.constFind(text);
    if (it == m_warningKeys.cend()) {
        // The key is the text's index in m_warningTexts, which only grows, so keys stay valid.
        it = m_warningKeys.insert(text, int(m_warningTexts.size()));
        m_warningTexts << text;
    }
    return *it;
}

QString GamePaths::warning(int key) const {
    const std::lock_guard<std::mutex> lock(m_warningsMutex);
    return m_warningTexts.at(key);
}

QStringView extensionOf(QStringView path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // With neither character both are -1, giving none; "a.b/c" gives none too.
    return dot > slash ? path.mid(dot + 1) : QStringView();
}

QString withoutExtension(const QString& path) {
    // Needs a dot in the last part: "a/b.wal" keeps 7 - 3 - 1 = 3 characters.
    return path.left(path.size() - extensionOf(path).size() - 1);
}

QString withoutPrefix(const QString& path, QLatin1String folder) {
    return path.startsWith(folder, Qt::CaseInsensitive) ? path.mid(folder.size()) : path;
}

QString insideGameFolder(const QString& raw) {
    // Comes first, so that the checks below see "\x" as a root.
    const QString text = QString(raw).replace(u'\\', u'/');
    if (text.startsWith(u'/') || text.contains(u':') || hasControlCharacter(text))
        return QString();
    const std::optional<QStringList> parts = pathPartsWithin(text);
    return parts ? parts->join(u'/') : QString();
}

QString described(const GameFile& file, const QString& path) {
    if (file.place == GameFile::Place::Pak)
        return QStringLiteral("%1 in %2").arg(path, QDir::toNativeSeparators(file.file));
    return QDir::toNativeSeparators(file.file);
}

} // namespace tolvex
