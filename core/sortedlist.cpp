#include "core/sortedlist.h"

#include <QCollator>
#include <algorithm>

namespace tolvex {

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

// The case-folded key of a text. Plain ASCII text (nearly every game path) is folded here without
// the general Unicode folding and, when it holds no capitals, without a copy.
QString foldedKey(const QString& text) {
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            break;
    }
    if (i == size)
        return text;
    QString folded = text;
    QChar* out = folded.data();
    for (; i < size; ++i) {
        const char16_t c = out[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            out[i] = QChar(c + (u'a' - u'A'));
    }
    return folded;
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
    QString key = foldedKey(text);
    if (m_index.contains(key))
        return false;
    m_index.insert(std::move(key), text);
    m_sortedValid = false;
    return true;
}

bool SortedList::contains(const QString& text) const {
    return m_index.contains(foldedKey(text));
}

bool SortedList::remove(const QString& text) {
    if (!m_index.remove(foldedKey(text)))
        return false;
    m_sortedValid = false;
    return true;
}

void SortedList::clear() {
    m_index.clear();
    m_sorted.clear();
    m_sortedValid = true;
}

const SortedList::Map& SortedList::sorted() const {
    if (!m_sortedValid) {
        m_sorted.clear();
        m_sorted.reserve(size_t(m_index.size()));
#ifdef Q_OS_WIN
        // The system's comparison itself (CompareString): under wine its sort keys do not
        // always come in the same order.
        for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
            m_sorted.emplace_back(it.key(), it.value());
        std::sort(m_sorted.begin(), m_sorted.end(),
                  [](const auto& a, const auto& b) { return KeyLess()(a.first, b.first); });
#else
        // Each entry's collation key is made once, so the sort compares plain bytes; the order
        // is the one KeyLess gives.
        struct Item {
            QCollatorSortKey collationKey;
            const QString* key;
            const QString* text;
        };
        const QCollator& keys = collator(Qt::CaseInsensitive);
        std::vector<Item> items;
        items.reserve(size_t(m_index.size()));
        for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
            items.push_back({keys.sortKey(it.key()), &it.key(), &it.value()});
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            const int r = a.collationKey.compare(b.collationKey);
            return r != 0 ? r < 0 : *a.key < *b.key;
        });
        for (const Item& item : items)
            m_sorted.emplace_back(*item.key, *item.text);
#endif
        m_sortedValid = true;
    }
    return m_sorted;
}

QStringList SortedList::toStringList() const {
    QStringList out;
    out.reserve(size());
    for (const QString& text : *this)
        out << text;
    return out;
}

} // namespace tolvex
