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

void EntryReasons::add(const QString& entry, int reasonId) {
    Reasons& reasons = m_entries[entry.toCaseFolded()];
    if (reasonId > reasons.highest)
        reasons.highest = reasonId;
    else if (reasons.ids.contains(reasonId))
        return;
    reasons.ids << reasonId;
}

QStringList EntryReasons::of(const QString& entry) const {
    QStringList texts;
    for (int id : m_entries.value(entry.toCaseFolded()).ids)
        texts << m_texts.at(id);
    return texts;
}

void EntryReasons::remove(const QString& entry) {
    m_entries.remove(entry.toCaseFolded());
}

void EntryReasons::clear() {
    m_entries.clear();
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
