#pragma once
// A list of texts kept in ascending order under a locale-aware comparison that ignores letter
// case. Adding a text equal to an entry apart from letter case leaves the list unchanged, so the
// form added first stays. Lookups and deletes use the same comparison.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace tolvex {

class SortedList {
public:
    // Entries are keyed by their case-folded text, ordered by the locale-aware comparison.
    struct KeyLess {
        bool operator()(const QString& a, const QString& b) const;
    };
    // Adds the text unless an equal entry is present; returns whether it was added.
    bool add(const QString& text);
    bool contains(const QString& text) const;
    // Deletes the entry equal to the text, if there is one; returns whether one was deleted.
    bool remove(const QString& text);
    void clear();

    int size() const { return int(m_index.size()); }
    bool isEmpty() const { return m_index.isEmpty(); }
    QStringList toStringList() const;

private:
    // The entries in ascending order: (case-folded key, text as added).
    using Map = std::vector<std::pair<QString, QString>>;

public:
    // Walks the texts in ascending order, each as it was added. Adding or deleting entries ends
    // the walk's validity.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString*;
        using reference = const QString&;

        explicit const_iterator(Map::const_iterator at) : m_at(at) {}
        const QString& operator*() const { return m_at->second; }
        const QString* operator->() const { return &m_at->second; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        Map::const_iterator m_at;
    };
    const_iterator begin() const { return const_iterator(sorted().cbegin()); }
    const_iterator end() const { return const_iterator(sorted().cend()); }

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
