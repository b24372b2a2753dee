/*
 * Splits an exclusion list into plain patterns, answered by a hash lookup, and wildcard patterns,
 * answered by regular expressions tried in list order. The constructor builds both once and puts
 * the map names into the expressions then, so a changed map list or pattern list needs a new
 * matcher. Patterns and the entries asked about go through the same normalising, so the kind of
 * separator and leading slashes do not decide a match.
 */
#include "lists/exclusions.h"

#include "lists/includerules.h"

#include <algorithm>

namespace tolvex {

namespace {
const QString kPlaceholder = QStringLiteral("<MAP>");

// An entry or a pattern with "/" between its parts and no leading separator.
QString normalised(const QString& path) {
    QString text = path;
    text.replace(u'\\', u'/');
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u'/')
        ++lead;
    return text.mid(lead);
}

// The expression of a wildcard pattern: its text literal, "*" any run within a folder, the
// placeholder any of the maps' base names (the longest first, so that the longest matches).
QRegularExpression expressionOf(const QString& pattern, const QStringList& baseNames) {
    QStringList names;
    for (const QString& name : baseNames)
        names << QRegularExpression::escape(name);
    // With no maps, "(?!)" matches nowhere, so a placeholder pattern leaves nothing out; an empty
    // group would match the empty string instead.
    const QString anyMap =
        names.isEmpty() ? QStringLiteral("(?!)") : QStringLiteral("(?:") + names.join(u'|') + u')';
    const QString text = normalised(pattern);
    QString expression;
    for (qsizetype i = 0; i < text.size();) {
        if (text.mid(i, kPlaceholder.size()).compare(kPlaceholder, Qt::CaseInsensitive) == 0) {
            expression += anyMap;
            i += kPlaceholder.size();
        } else if (text[i] == u'*') {
            expression += QStringLiteral("[^/]*");
            ++i;
        } else {
            expression += QRegularExpression::escape(QString(text[i]));
            ++i;
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption);
}
} // namespace

QString exclusionKey(const QString& pattern) {
    return normalised(pattern).toCaseFolded();
}

bool isExclusionWildcard(const QString& pattern) {
    return pattern.contains(u'*') || HasMapPlaceholder(pattern);
}

ExclusionMatcher::ExclusionMatcher(const QStringList& patterns, const QStringList& mapList) {
    QStringList baseNames;
    for (const QString& map : mapList)
        baseNames << mapBaseName(map);
    std::stable_sort(baseNames.begin(), baseNames.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (int place = 0; place < patterns.size(); ++place) {
        const QString& pattern = patterns[place];
        // Wildcards are appended with rising places, which patternOf relies on to stop early; of
        // equal plain patterns the first keeps its place.
        if (isExclusionWildcard(pattern))
            m_wild.append({place, expressionOf(pattern, baseNames)});
        else if (!m_exact.contains(exclusionKey(pattern)))
            m_exact.insert(exclusionKey(pattern), place);
    }
}

int ExclusionMatcher::patternOf(const QString& entry) const {
    int found = m_exact.value(exclusionKey(entry), -1);
    if (m_wild.isEmpty())
        return found;
    const QString text = normalised(entry);
    for (const Wild& wild : m_wild) {
        if (found >= 0 && wild.place > found)
            break;
        if (wild.expression.match(text).hasMatch())
            return wild.place;
    }
    return found;
}

} // namespace tolvex
