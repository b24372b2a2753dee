#pragma once
// A list of texts kept in ascending order under a locale-aware comparison that ignores letter
// case. Adding a text equal to an entry apart from letter case leaves the list unchanged, so the
// form added first stays. Lookups and deletes use the same comparison.

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tolvex {

class SortedList {
public:
    // Entries are keyed by their case-folded text, ordered by the locale-aware comparison.
    struct KeyLess {
        bool operator()(const QString& a, const QString& b) const;
    };
    // The entries in ascending order: (case-folded key, text as added).
    using Map = std::vector<std::pair<QString, QString>>;

    // Adds the text unless an equal entry is present; returns whether it was added.
    bool add(const QString& text);
    bool contains(const QString& text) const;
    // Deletes the entry equal to the text, if there is one; returns whether one was deleted.
    bool remove(const QString& text);
    void clear();

    int size() const { return int(m_index.size()); }
    bool isEmpty() const { return m_index.isEmpty(); }
    QStringList toStringList() const;

    // Iterates the entries in ascending order; the value is the text as added. Adding or
    // deleting entries ends the iteration's validity.
    Map::const_iterator begin() const { return sorted().begin(); }
    Map::const_iterator end() const { return sorted().end(); }

private:
    // Building a long list adds to the index only; the order is put together once, when the
    // entries are next walked, so that a list of many entries is not sorted entry by entry.
    const Map& sorted() const;

    QHash<QString, QString> m_index; // case-folded key -> text as added
    mutable Map m_sorted;
    mutable bool m_sortedValid = true;
};

// Locale-aware comparison of two texts, with or without regard to letter case (<0, 0, >0).
int localeCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs);

} // namespace tolvex
