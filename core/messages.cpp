/*
 * Turns message kinds and texts into the words shown to the user. messageLine joins the title and
 * the text, and RecordingSink::lines builds on it.
 */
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
    // Compares character codes: a text ending in ")" (41) stays as it is, one ending in "e" (101)
    // gets the full stop, and an empty one becomes "." alone.
    if (!message.isEmpty() && message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

MessageLine messageLine(MessageKind kind, const QString& text) {
    // Handled apart, since messageKindTitle would give the application's title here.
    if (kind == MessageKind::Unexpected)
        return {QStringLiteral("Error"), unexpectedErrorText(text)};
    return {messageKindTitle(kind), text};
}

QStringList RecordingSink::lines() const {
    QStringList out;
    for (const Entry& e : entries) {
        const MessageLine line = messageLine(e.kind, e.text);
        out << line.kind + QStringLiteral(": ") + line.text;
    }
    return out;
}

} // namespace tolvex
