#pragma once
// What the readers of game file headers share: names in fixed-size fields (NUL-padded, or
// filling the whole field), and a refusal that says why.

#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <optional>

namespace tolvex {

// The bytes of `field` up to its first NUL (all of them when there is none).
inline QByteArrayView fixedNameBytes(QByteArrayView field) {
    const qsizetype nul = field.indexOf('\0');
    return nul < 0 ? field : field.first(nul);
}

inline QString fixedName(QByteArrayView field) {
    return QString::fromLocal8Bit(fixedNameBytes(field));
}

// No result, with `error` (when given) set to `why`.
template <class T> std::optional<T> refused(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

// Whether `data` holds a header of at least `size` bytes that begins with `ident` and gives
// `version` right after it; else `error` says why ("not a Quake 2 model", "model version 7, not
// 8").
inline bool isHeaderOf(QByteArrayView data, const char* ident, qsizetype size, qint32 version,
                       const char* kind, QString* error) {
    QString why;
    if (data.size() < size || !data.startsWith(ident))
        why = QStringLiteral("not a Quake 2 %1").arg(QLatin1String(kind));
    else if (const auto stated = qFromLittleEndian<qint32>(data.data() + 4); stated != version)
        why = QStringLiteral("%1 version %2, not %3")
                  .arg(QLatin1String(kind))
                  .arg(stated)
                  .arg(version);
    if (error)
        *error = why;
    return why.isEmpty();
}

// Whether a count stated by a header is one the game loads, 0 to `most`; else `error` says why
// ("33 frames claimed, the game loads at most 32").
inline bool isCountWithin(qint64 count, qint64 most, const char* what, QString* error) {
    if (count >= 0 && count <= most)
        return true;
    if (error)
        *error = QStringLiteral("%1 %2 claimed, the game loads at most %3")
                     .arg(count)
                     .arg(QLatin1String(what))
                     .arg(most);
    return false;
}

} // namespace tolvex
