/*
 * Puts the base name of each map in place of a rule's placeholder, and lists the results, adds
 * them to the custom list or removes them. All three share one expansion, so they agree on the
 * names as long as the map list is the same; withdrawing a rule does not reach entries added for
 * maps that have since left the list.
 */
#include "lists/includerules.h"

namespace tolvex {

namespace {
const QString kMapPlaceholder = QStringLiteral("<MAP>");
constexpr int kMaxExtensionLength = 100; // the dot and up to 99 characters after it
} // namespace

bool HasMapPlaceholder(const QString& rule) {
    return rule.contains(kMapPlaceholder, Qt::CaseInsensitive);
}

// Only the last dot counts: a.b.bsp gives a.b, and a name without a dot stays whole.
QString mapBaseName(const QString& mapEntry) {
    const qsizetype dot = mapEntry.lastIndexOf(u'.');
    if (dot < 0)
        return mapEntry;
    return QString(mapEntry).remove(dot, kMaxExtensionLength);
}

namespace {
// Occurrences are replaced left to right; the inserted name is not searched again.
QString expansionFor(const QString& rule, const QString& map) {
    return QString(rule).replace(kMapPlaceholder, mapBaseName(map), Qt::CaseInsensitive);
}
} // namespace

QStringList includeRuleEntries(const QString& rule, const QStringList& mapList) {
    if (!HasMapPlaceholder(rule))
        return {rule};
    QStringList entries;
    for (const QString& map : mapList)
        entries << expansionFor(rule, map);
    return entries;
}

// Meant for rules with the placeholder, which the callers check first: a plain rule would be
// handled once per map, and not at all for an empty map list.
void ExpandIncludeRule(const QString& rule, bool remove, const QStringList& mapList,
                       SortedList& customList) {
    for (const QString& map : mapList) {
        const QString expansion = expansionFor(rule, map);
        if (remove)
            customList.remove(expansion);
        else
            customList.add(expansion);
    }
}

void ApplyIncludeRule(const QString& rule, const QStringList& mapList, SortedList& customList) {
    if (HasMapPlaceholder(rule))
        ExpandIncludeRule(rule, false, mapList, customList);
    else
        customList.add(rule);
}

void WithdrawIncludeRule(const QString& rule, const QStringList& mapList, SortedList& customList) {
    if (HasMapPlaceholder(rule))
        ExpandIncludeRule(rule, true, mapList, customList);
    else
        customList.remove(rule);
}

} // namespace tolvex
