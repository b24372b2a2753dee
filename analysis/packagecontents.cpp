/*
 * Keeps the sorted entries, the reasons for them and the marks for those left out in separate
 * tables, joined by the case-folded entry text. Reason texts are stored once and entries refer to
 * them by number, so noting a reason goes from text to number to the entry's own list, and
 * reasonsOf walks the same way back. A left-out mark doesn't remove its entry; it only filters
 * what packedEntries returns. Numbers given out by reasonId and entryId hold until clear.
 */
#include "analysis/packagecontents.h"

#include "core/textfile.h"
#include "lists/exclusions.h"
#include "lists/includerules.h"

namespace tolvex {

namespace {
// What an include rule gives the entries it adds.
QString ruleReason(const QString& rule) {
    return QStringLiteral("include rule ") + printableText(rule);
}
} // namespace

QStringList PackageContents::reasonsOf(const QString& entry) const {
    QStringList texts;
    const QString key = entry.toCaseFolded();
    const auto it = m_entryIds.constFind(key);
    if (it != m_entryIds.cend())
        for (int id : m_reasons[std::size_t(*it)].ids)
            texts << m_reasonTexts.at(id);
    const auto left = m_leftOut.isEmpty() ? m_leftOut.cend() : m_leftOut.constFind(key);
    if (left != m_leftOut.cend())
        texts << (isExclusionWildcard(*left) ? QStringLiteral("left out by choice (%1)").arg(*left)
                                             : QStringLiteral("left out by choice"));
    return texts;
}

bool PackageContents::isLeftOut(const QString& entry) const {
    return !m_leftOut.isEmpty() && m_leftOut.contains(entry.toCaseFolded());
}

QStringList PackageContents::packedEntries() const {
    if (m_leftOut.isEmpty())
        return toStringList();
    QStringList entries;
    for (const QString& entry : m_entries)
        if (!isLeftOut(entry))
            entries << entry;
    return entries;
}

QStringList PackageContents::leftOutEntries() const {
    QStringList entries;
    if (!m_leftOut.isEmpty())
        for (const QString& entry : m_entries)
            if (isLeftOut(entry))
                entries << entry;
    return entries;
}

// Only entries present now are marked, so one added later stays unmarked until the next call. The
// matcher answers with an index into the patterns, hence both must have the same order.
void PackageContents::leaveOut(const ExclusionMatcher& matcher, const QStringList& patterns) {
    m_leftOut.clear();
    if (matcher.isEmpty())
        return;
    for (const QString& entry : m_entries) {
        const int place = matcher.patternOf(entry);
        if (place >= 0)
            m_leftOut.insert(entry.toCaseFolded(), patterns.at(place));
    }
}

void PackageContents::clear() {
    m_leftOut.clear();
    m_entries.clear();
    m_entryIds.clear();
    m_reasons.clear();
    m_reasonIds.clear();
    m_reasonTexts.clear();
}

bool PackageContents::add(const QString& entry) {
    return m_entries.add(entry);
}

// The reason is noted even when the entry was there already, which is how a file used by several
// maps gathers a reason from each.
void PackageContents::add(const QString& entry, int reasonId) {
    m_entries.add(entry);
    noteReason(entryId(entry), reasonId);
}

int PackageContents::reasonId(const QString& reason) {
    const auto it = m_reasonIds.constFind(reason);
    if (it != m_reasonIds.constEnd())
        return *it;
    m_reasonTexts << reason;
    return *m_reasonIds.insert(reason, int(m_reasonTexts.size()) - 1);
}

int PackageContents::entryId(const QString& entry) {
    const QString key = entry.toCaseFolded();
    const auto it = m_entryIds.constFind(key);
    if (it != m_entryIds.cend())
        return *it;
    // The new slot's index becomes the number, so the first entry gets 0 and slots must never be
    // erased singly.
    m_reasons.emplace_back();
    return *m_entryIds.insert(key, int(m_reasons.size()) - 1);
}

void PackageContents::noteReason(int entryId, int reasonId) {
    Reasons& reasons = m_reasons[std::size_t(entryId)];
    // A number above the highest can't be in the list yet, so the search is skipped. With 3 and 7
    // noted, 9 is appended at once, while 5 is looked for first and then appended, leaving the
    // highest at 7.
    if (reasonId > reasons.highest)
        reasons.highest = reasonId;
    else if (reasons.ids.contains(reasonId))
        return;
    reasons.ids << reasonId;
}

void PackageContents::forgetReasons(const QString& entry) {
    // The number stays the entry's; its reasons go.
    const auto it = m_entryIds.constFind(entry.toCaseFolded());
    // Resetting the highest along with the list lets the same reasons be noted again later.
    if (it != m_entryIds.cend())
        m_reasons[std::size_t(*it)] = Reasons();
}

void PackageContents::applyRule(const QString& rule, const QStringList& mapList) {
    ApplyIncludeRule(rule, mapList, m_entries);
    const int reason = reasonId(ruleReason(rule));
    for (const QString& entry : includeRuleEntries(rule, mapList))
        noteReason(entryId(entry), reason);
}

void PackageContents::withdrawRule(const QString& rule, const QStringList& mapList) {
    for (const QString& entry : includeRuleEntries(rule, mapList)) {
        forgetReasons(entry);
        // Without this the mark would outlive its entry and still count in leftOutCount.
        m_leftOut.remove(entry.toCaseFolded());
    }
    WithdrawIncludeRule(rule, mapList, m_entries);
}

void PackageContents::addFileRule(const QString& rule) {
    add(rule, ruleReason(rule));
}

} // namespace tolvex
