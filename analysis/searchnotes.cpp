/*
 * Puts into words where in a map a file name was found, and keeps the reasons and warnings of one
 * map's search. A What holds just pointers and numbers until text() is asked for, so a search that
 * needs no wording builds none. Reasons end up in result.reasons and are referred to by their
 * index there.
 */
#include "analysis/searchnotes.h"

namespace tolvex {

What What::plain(const char* phrase) {
    What what;
    what.phrase = phrase;
    return what;
}

// Keeps the address of the path, not a copy, so the path must outlive the What.
What What::of(const char* phrase, const QString& path) {
    What what = plain(phrase);
    what.path = &path;
    return what;
}

What What::faceLine(int line) {
    What what;
    what.line = line;
    return what;
}

What What::field(const EntityTexts& entities, int index, QByteArrayView key) {
    What what;
    what.entities = &entities;
    what.index = index;
    what.key = key;
    return what;
}

QString What::text() const {
    if (entities)
        return QStringLiteral("entity %1 %2 %3")
            .arg(index)
            .arg(QString::fromLocal8Bit(entities->valueOf(index, QLatin1String("classname"))),
                 QString::fromLocal8Bit(key));
    if (line >= 0)
        return QStringLiteral("face line %1").arg(line);
    if (path)
        return QLatin1String(phrase) + *path;
    return QLatin1String(phrase);
}

int SearchNotes::reasonOf(const What& what) {
    // -1 stands for no reason, and no text is built for it.
    if (!m_tables.withReasons)
        return -1;
    if (what.isPlain()) {
        // The key is the address of the phrase, not its characters. Equal phrases at two addresses
        // still share one index through m_reasons below.
        const auto it = m_plainReasons.constFind(what.phrase);
        if (it != m_plainReasons.cend())
            return *it;
    }
    const QString text = m_map + QStringLiteral(": ") + what.text();
    auto it = m_reasons.constFind(text);
    if (it == m_reasons.cend()) {
        // The size before the append is the index of the new text, so the first reason gets 0.
        it = m_reasons.insert(text, int(result.reasons.size()));
        result.reasons << text;
    }
    if (what.isPlain())
        m_plainReasons.insert(what.phrase, *it);
    return *it;
}

void SearchNotes::warn(int key) {
    unsigned& warned = grown(m_state.warned, std::size_t(key));
    if (warned == m_mark)
        return;
    warned = m_mark;
    result.warnings.push_back(key);
}

const GamePath* SearchNotes::checked(const Checked& name, const What& where) {
    if (!name.path && name.outside)
        warn(outside(name.raw, where));
    return name.path;
}

QString SearchNotes::checkedNow(const QString& raw, const What& where) {
    const QString path = insideGameFolder(raw);
    // A blank name also gives an empty path but names nothing, so it passes without a warning.
    if (path.isEmpty() && !raw.trimmed().isEmpty())
        warn(outside(raw, where));
    return path;
}

QString SearchNotes::outside(const QString& raw, const What& where) const {
    return QStringLiteral("%1: \"%2\" (%3) points outside the game folder and is left out.")
        .arg(m_map, raw, where.text());
}

} // namespace tolvex
