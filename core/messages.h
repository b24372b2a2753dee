#pragma once
// The one seam through which the core reports to the user. The window program shows message
// boxes, the command line prints "Kind: text" to standard error, tests record what was said.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tolvex {

enum class MessageKind {
    Warning,
    Error,
    Information,
    Confirm,
    // A failure no handler caught: shown titled with the application's title, the text with a
    // full stop added (see unexpectedErrorText).
    Unexpected,
};

// The box title of a kind: "Warning", "Error", "Information", "Confirm"; the application title
// for an unexpected error.
QString messageKindTitle(MessageKind kind);

// The text an unexpected error shows: a full stop is added unless the message already ends in a
// full stop or a character of lower code.
QString unexpectedErrorText(const QString& message);

// A message as a line of text shows it: its kind ("Error" for an unexpected one) and its text
// (an unexpected one's as unexpectedErrorText gives it).
struct MessageLine {
    QString kind;
    QString text;
};
MessageLine messageLine(MessageKind kind, const QString& text);

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a message with one OK button and returns when it is closed.
    virtual void showMessage(MessageKind kind, const QString& text) = 0;
};

// A failure that ends the running command, shown as an unexpected error by whoever runs it.
class UnexpectedError : public std::runtime_error {
public:
    explicit UnexpectedError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Keeps every message in order; used by tests and by callers that show messages later.
class RecordingSink : public MessageSink {
public:
    struct Entry {
        MessageKind kind;
        QString text;
    };
    void showMessage(MessageKind kind, const QString& text) override {
        entries.push_back({kind, text});
    }
    // "Kind: text" lines, in order.
    QStringList lines() const;
    QList<Entry> entries;
};

inline const char* kApplicationTitle = "Tolvex v1.0";

// Runs a command; a failure it did not catch ends it and is shown as an unexpected error.
template <class Command> void runGuarded(MessageSink& sink, Command&& command) {
    try {
        command();
    } catch (const UnexpectedError& e) {
        sink.showMessage(MessageKind::Unexpected, e.message());
    }
}

} // namespace tolvex
