/*
 * Gives reason texts and entries consecutive numbers and keeps for each entry the list of its
 * reason numbers. A caller takes numbers from reasonId and entryId and passes them to addTo, which
 * uses the entry number as an index into m_reasons without a check. The numbers hold until clear,
 * which empties all four tables together.
 */
#include "analysis/entryreasons.h"

#include "lists/includerules.h"

namespace tolvex {

int EntryReasons::reasonId(const QString& reason) {
    const auto it = m_ids.constFind(reason);
    if (it != m_ids.constEnd())
        return *it;
    m_texts << reason;
    return *m_ids.insert(reason, int(m_texts.size()) - 1);
}

int EntryReasons::entryId(const QString& entry) {
    const QString key = entry.toCaseFolded();
    const auto it = m_entries.constFind(key);
    if (it != m_entries.cend())
        return *it;
    m_reasons.emplace_back();
    return *m_entries.insert(key, int(m_reasons.size()) - 1);
}

void EntryReasons::addTo(int entryId, int reasonId) {
    Reasons& reasons = m_reasons[std::size_t(entryId)];
    // A number above the highest cannot be in the list yet, so it is appended without a search:
    // with 0 and 2 held, 3 goes straight in, 1 is searched for first and 2 is turned away.
    if (reasonId > reasons.highest)
        reasons.highest = reasonId;
    else if (reasons.ids.contains(reasonId))
        return;
    reasons.ids << reasonId;
}

QStringList EntryReasons::of(const QString& entry) const {
    QStringList texts;
    const auto it = m_entries.constFind(entry.toCaseFolded());
    if (it == m_entries.cend())
        return texts;
    for (int id : m_reasons[std::size_t(*it)].ids)
        texts << m_texts.at(id);
    return texts;
}

void EntryReasons::remove(const QString& entry) {
    // The number stays the entry's; its reasons go.
    const auto it = m_entries.constFind(entry.toCaseFolded());
    // A number that a caller took from entryId earlier can thus still be given to addTo.
    if (it != m_entries.cend())
        m_reasons[std::size_t(*it)] = Reasons();
}

void EntryReasons::clear() {
    m_entries.clear();
    m_reasons.clear();
    m_ids.clear();
    m_texts.clear();
}

QString includeRuleReason(const QString& rule) {
    return QStringLiteral("include rule ") + rule;
}

void noteIncludeRule(const QString& rule, const QStringList& mapList, EntryReasons& reasons) {
    const int id = reasons.reasonId(includeRuleReason(rule));
    for (const QString& entry : includeRuleEntries(rule, mapList))
        reasons.add(entry, id);
}

} // namespace tolvex
