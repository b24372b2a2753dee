#include "analysis/sortedlist.h"

#include <QCollator>

namespace {
const QCollator& collator(Qt::CaseSensitivity cs) {
    static const QCollator insensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    static const QCollator sensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return cs == Qt::CaseInsensitive ? insensitive : sensitive;
}
} // namespace

int localeCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
    const int r = collator(cs).compare(a, b);
    if (r != 0 || cs == Qt::CaseInsensitive)
        return r;
    // The collator may call texts equal that differ in code points it ignores; keep such pairs
    // apart so that a case-sensitive order is total.
    return a.compare(b);
}

bool SortedList::KeyLess::operator()(const QString& a, const QString& b) const {
    const int r = collator(Qt::CaseInsensitive).compare(a, b);
    // Texts the collator calls equal stay apart unless they are the same once case-folded.
    return r != 0 ? r < 0 : a < b;
}

bool SortedList::add(const QString& text) {
    return m_entries.emplace(text.toCaseFolded(), text).second;
}

bool SortedList::contains(const QString& text) const {
    return m_entries.count(text.toCaseFolded()) != 0;
}

bool SortedList::remove(const QString& text) {
    return m_entries.erase(text.toCaseFolded()) != 0;
}

QStringList SortedList::toStringList() const {
    QStringList out;
    out.reserve(size());
    for (const auto& entry : m_entries)
        out << entry.second;
    return out;
}
