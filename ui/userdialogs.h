#pragma once
// The seam for everything that waits on the user outside our own windows: message boxes and the
// standard open and save file dialogs. The program uses Qt's; tests answer through a fake.

#include "core/messages.h"

#include <QString>

class QWidget;

namespace tolvex {

struct FileDialogOptions {
    QString title;
    QString directory;
    // Display text and mask pairs separated by "|": "Zip Files (*.zip)|*.zip".
    QString filter;
    // Without the dot; added to a chosen name that has no extension.
    QString defaultExtension;
    // The name the dialog offers at first (may be a full path).
    QString fileName;
    // Ask before an existing file is chosen for saving.
    bool confirmOverwrite = false;
};

class UserDialogs : public MessageSink {
public:
    // The chosen file's full path, or empty when the dialog was cancelled.
    virtual QString openFile(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual QString saveFile(QWidget* parent, const FileDialogOptions& options) = 0;
};

// Message boxes and file dialogs of Qt, over the active window.
class QtUserDialogs : public UserDialogs {
public:
    void showMessage(MessageKind kind, const QString& text) override;
    QString openFile(QWidget* parent, const FileDialogOptions& options) override;
    QString saveFile(QWidget* parent, const FileDialogOptions& options) override;
};

// "Zip Files (*.zip)|*.zip|All (*.*)|*.*" in the form Qt's file dialogs take.
QString toQtFilter(const QString& pairs);

} // namespace tolvex
