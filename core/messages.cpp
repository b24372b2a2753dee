#include "core/messages.h"

namespace tolvex {

QString messageKindTitle(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Warning");
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Confirm:
        return QStringLiteral("Confirm");
    case MessageKind::Unexpected:
        break;
    }
    return QString::fromLatin1(kApplicationTitle);
}

QString unexpectedErrorText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

QStringList RecordingSink::lines() const {
    QStringList out;
    for (const Entry& e : entries) {
        const QString title =
            e.kind == MessageKind::Unexpected ? QStringLiteral("Error") : messageKindTitle(e.kind);
        const QString text =
            e.kind == MessageKind::Unexpected ? unexpectedErrorText(e.text) : e.text;
        out << title + QStringLiteral(": ") + text;
    }
    return out;
}

} // namespace tolvex
