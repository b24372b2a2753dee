#include "analysis/entryreasons.h"

#include "lists/includerules.h"

namespace tolvex {

void EntryReasons::add(const QString& entry, const QString& reason) {
    QStringList& reasons = m_reasons[entry.toCaseFolded()];
    if (!reasons.contains(reason))
        reasons << reason;
}

QStringList EntryReasons::of(const QString& entry) const {
    return m_reasons.value(entry.toCaseFolded());
}

void EntryReasons::remove(const QString& entry) {
    m_reasons.remove(entry.toCaseFolded());
}

QString includeRuleReason(const QString& rule) {
    return QStringLiteral("include rule ") + rule;
}

void noteIncludeRule(const QString& rule, const QStringList& mapList, EntryReasons& reasons) {
    for (const QString& entry : includeRuleEntries(rule, mapList))
        reasons.add(entry, includeRuleReason(rule));
}

} // namespace tolvex
