#pragma once
// A list of texts kept in ascending order under a locale-aware comparison that ignores letter
// case. Adding a text equal to an entry apart from letter case leaves the list unchanged, so the
// form added first stays. Lookups and deletes use the same comparison.

#include <QString>
#include <QStringList>
#include <map>

class SortedList {
public:
    // Entries are keyed by their case-folded text, ordered by the locale-aware comparison.
    struct KeyLess {
        bool operator()(const QString& a, const QString& b) const;
    };
    using Map = std::map<QString, QString, KeyLess>;

    // Adds the text unless an equal entry is present; returns whether it was added.
    bool add(const QString& text);
    bool contains(const QString& text) const;
    // Deletes the entry equal to the text, if there is one; returns whether one was deleted.
    bool remove(const QString& text);
    void clear() { m_entries.clear(); }

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QStringList toStringList() const;

    // Iterates the entries in ascending order; the value is the text as added.
    Map::const_iterator begin() const { return m_entries.begin(); }
    Map::const_iterator end() const { return m_entries.end(); }

private:
    Map m_entries;
};

// Locale-aware comparison of two texts, with or without regard to letter case (<0, 0, >0).
int localeCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs);
