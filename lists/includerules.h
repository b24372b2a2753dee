#pragma once
// Include rules: game-relative paths in which "<MAP>" (any letter case) stands for each map's
// base name. They are applied to and withdrawn from the custom list.

#include "core/sortedlist.h"

#include <QString>
#include <QStringList>

namespace tolvex {

bool HasMapPlaceholder(const QString& rule);
// A map list entry without its last "." and at most 100 characters from it.
QString mapBaseName(const QString& mapEntry);
// The entries ApplyIncludeRule adds, in order: the expansion for each map, or the rule itself
// once when it has no placeholder.
QStringList includeRuleEntries(const QString& rule, const QStringList& mapList);
// For each map, in order: adds the rule's expansion to the custom list, or (remove) deletes the
// entry equal to it, letter case aside.
void ExpandIncludeRule(const QString& rule, bool remove, const QStringList& mapList,
                       SortedList& customList);
void ApplyIncludeRule(const QString& rule, const QStringList& mapList, SortedList& customList);
void WithdrawIncludeRule(const QString& rule, const QStringList& mapList, SortedList& customList);

} // namespace tolvex
