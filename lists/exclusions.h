#pragma once
// Exclusions: patterns of package entries the user leaves out of the package by choice. A
// pattern is an entry as the package lists it ("/baseq2/textures/city/wall.wal"), with "/" or
// "\" between parts and the leading separator optional, letter case aside; "<MAP>" (any letter
// case) stands for the base name of any map of the map list, as in include rules, and "*" for any
// run of characters within one folder.

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tolvex {

// Whether a pattern leaves out other entries than one: it holds "*" or the placeholder.
bool isExclusionWildcard(const QString& pattern);
// A key that is the same for two patterns, or entries, equal but for separators and letter case.
QString exclusionKey(const QString& pattern);

// The patterns of an exclusion list over a map list, ready to ask of many entries.
class ExclusionMatcher {
public:
    ExclusionMatcher(const QStringList& patterns, const QStringList& mapList);

    // The place of the first pattern that leaves `entry` out; -1 when none does.
    int patternOf(const QString& entry) const;
    bool isEmpty() const { return m_exact.isEmpty() && m_wild.isEmpty(); }

private:
    QHash<QString, int> m_exact; // the entry a plain pattern names, by its exclusionKey
    struct Wild {
        int place;
        QRegularExpression expression;
    };
    QList<Wild> m_wild;
};

} // namespace tolvex
