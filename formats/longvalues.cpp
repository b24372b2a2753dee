/*
 * Collects over-long values by the address where they end, and keeps the details of the one that
 * stands first in the map, whatever order they are noted in.
 */
#include "formats/longvalues.h"

#include "core/textfile.h"

#include <QDir>

namespace tolvex {

bool LongValues::isLong(QByteArrayView value) {
    return value.size() > kMaxPathLength;
}

void LongValues::note(QByteArrayView value, const QString& what) {
    const char* end = value.data() + value.size();
    if (m_ends.contains(end))
        return;
    m_ends.insert(end);
    // Addresses give the order in the map, so the values noted in one object must all lie in the
    // same buffer.
    if (m_firstEnd && end > m_firstEnd)
        return;
    m_firstEnd = end;
    m_firstWhat = what;
    m_firstLength = value.size();
    m_firstStart = printableStart(value, kShownStartChars);
}

// Meant for when isEmpty() is false. Filling the places in one arg() call keeps a "%1" in the path
// or value from being replaced.
QString LongValues::warning(const QString& mapPath) const {
    const QString map = QDir::toNativeSeparators(mapPath);
    if (m_ends.size() == 1)
        return QStringLiteral("%1: the %2 (%3 bytes) is longer than a path can be and was left "
                              "out: %4")
            .arg(map, m_firstWhat, QString::number(m_firstLength), m_firstStart);
    return QStringLiteral("%1: %2 values naming files are longer than a path can be and were "
                          "left out; the first, the %3 (%4 bytes): %5")
        .arg(map, QString::number(m_ends.size()), m_firstWhat, QString::number(m_firstLength),
             m_firstStart);
}

} // namespace tolvex
