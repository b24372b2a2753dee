#pragma once
// Answers the user-dialog seam in GUI tests: records every message and every file dialog asked
// for, and answers file dialogs from a queue (an empty answer is a cancel).

#include "ui/userdialogs.h"

#include <QList>
#include <QQueue>
#include <functional>

namespace tolvex {

class FakeUserDialogs : public UserDialogs {
public:
    void showMessage(MessageKind kind, const QString& text) override {
        showDetailedMessage(kind, text, QString());
    }
    void showDetailedMessage(MessageKind kind, const QString& text,
                             const QString& details) override {
        messages.showMessage(kind, text);
        detailsOfMessages << details;
        if (onMessage)
            onMessage(kind, text);
    }
    QString openFile(QWidget*, const FileDialogOptions& options) override {
        openRequests << options;
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    // The chosen type comes from saveTypes, the first one when none is queued.
    ChosenFile saveFile(QWidget*, const FileDialogOptions& options) override {
        saveRequests << options;
        ChosenFile chosen;
        chosen.path = saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
        chosen.type = saveTypes.isEmpty() ? 0 : saveTypes.dequeue();
        return chosen;
    }

    RecordingSink messages;
    QStringList detailsOfMessages; // of each message, in step with messages; empty for none
    // Called while a message "is up", for tests that look at the state at that moment.
    std::function<void(MessageKind, const QString&)> onMessage;
    QQueue<QString> openAnswers, saveAnswers;
    QQueue<int> saveTypes;
    QList<FileDialogOptions> openRequests, saveRequests;
};

} // namespace tolvex
