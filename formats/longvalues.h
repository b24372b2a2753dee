#pragma once
// Values in a map that would name a file but are longer than a path can be. No file has such a
// name, and the names made of one (a sky's twelve pictures, its sort keys, a package entry each)
// would take many times its length: a 20 MB sky would take gigabytes. The readers leave such a
// value out before any name is made of it, and one warning for the map says so.

#include <QByteArrayView>
#include <QSet>
#include <QString>

namespace tolvex {

class LongValues {
public:
    // Whether a value naming a file is too long to be one.
    static bool isLong(QByteArrayView value);

    // Notes a long value, a view into the map's bytes, met as `what` ("sky value"). Readers of
    // the same bytes note the same value once: it is known by where it ends.
    void note(QByteArrayView value, const QString& what);
    bool isEmpty() const { return m_ends.isEmpty(); }
    // The warning for the map at `mapPath`: how many values were left out, and the first of
    // them in the map, with its length and start.
    QString warning(const QString& mapPath) const;

private:
    QSet<const char*> m_ends;
    const char* m_firstEnd = nullptr;
    QString m_firstWhat;
    qsizetype m_firstLength = 0;
    QString m_firstStart;
};

} // namespace tolvex
