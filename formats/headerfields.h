#pragma once
// What the readers of game file headers share: names in fixed-size fields (NUL-padded, or
// filling the whole field), and a refusal that says why.

#include <QByteArrayView>
#include <QString>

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

} // namespace tolvex
