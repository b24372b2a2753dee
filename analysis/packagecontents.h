#pragma once
// The package contents: every file the package must hold (the custom list of game-relative
// paths, in ascending order with letter case ignored, the form added first staying) and why each
// is there (the map and what in it named the file, or the include rule that added it). Entries
// and their reasons change together, through the commands below.

#include "core/sortedlist.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tolvex {

// The reason of a texture a compiled map's faces name, in both scans: the texinfo records are
// where a compiled map keeps them, a word mappers know from their compiler.
inline constexpr char kTexinfoReason[] = "face texture (texinfo)";

class ExclusionMatcher;

class PackageContents {
public:
    // --- what it holds
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString& entry) const { return m_entries.contains(entry); }
    // The entries in ascending order, each as it was added.
    SortedList::const_iterator begin() const { return m_entries.begin(); }
    SortedList::const_iterator end() const { return m_entries.end(); }
    QStringList toStringList() const { return m_entries.toStringList(); }
    // Why the entry is there, letter case aside: the reasons in the order they were met, each
    // once; empty when none was noted. An entry left out by choice says so last.
    QStringList reasonsOf(const QString& entry) const;

    // --- what the user leaves out by choice: the entries stay, marked, and are not packed
    bool isLeftOut(const QString& entry) const;
    int leftOutCount() const { return int(m_leftOut.size()); }
    // The entries to pack (all but those left out) and those left out, each in order.
    QStringList packedEntries() const;
    QStringList leftOutEntries() const;
    // Marks the entries the exclusion patterns name as left out, in place of the marks before;
    // `patterns` are those `matcher` was made of.
    void leaveOut(const ExclusionMatcher& matcher, const QStringList& patterns);

    // --- commands
    void clear();
    // Adds the entry unless it is there in any letter case; returns whether it was added. With
    // a reason, the reason is noted for the entry either way.
    bool add(const QString& entry);
    void add(const QString& entry, const QString& reason) { add(entry, reasonId(reason)); }
    void add(const QString& entry, int reasonId);
    // For a caller that meets the same few reasons, and the same entries, many times: numbers
    // that stand for them until the contents are cleared. An entry's number is the same for
    // entries equal apart from letter case.
    int reasonId(const QString& reason);
    int entryId(const QString& entry);
    void noteReason(int entryId, int reasonId);

    // An include rule over the map list: ApplyIncludeRule's entries come in with the rule as
    // their reason; withdrawn, the entries the rule gives leave with all their reasons, whatever
    // else had put them there.
    void applyRule(const QString& rule, const QStringList& mapList);
    void withdrawRule(const QString& rule, const QStringList& mapList);
    // A rule made from a picked file: the file goes in as the rule stands, with the rule as its
    // reason.
    void addFileRule(const QString& rule);

private:
    void forgetReasons(const QString& entry);

    SortedList m_entries;
    // A texture of many maps has a reason from each: the texts are kept once, each entry keeps
    // their numbers, mostly rising (reasons are met map by map), so a new one is seldom looked
    // for among those an entry has.
    struct Reasons {
        QList<int> ids;
        int highest = -1;
    };
    QHash<QString, int> m_entryIds; // case-folded entry -> its number
    std::vector<Reasons> m_reasons; // by entry number
    QHash<QString, int> m_reasonIds;
    QStringList m_reasonTexts;
    QHash<QString, QString> m_leftOut; // case-folded entry -> the pattern that leaves it out
};

} // namespace tolvex
