#pragma once
// The seam for everything that waits on the user outside our own windows: message boxes and the
// standard open and save file dialogs. The program uses Qt's; tests answer through a fake.

#include "core/messages.h"

#include <QString>

class QFileDialog;
class QWidget;

namespace tolvex {

struct FileDialogOptions {
    QString title;
    QString directory;
    // Display text and mask pairs separated by "|": "Zip Files (*.zip)|*.zip". The dialog shows
    // each display text as it stands and filters by its masks.
    QString filter;
    // Without the dot; added to a chosen name that has no extension.
    QString defaultExtension;
    // The name the dialog offers at first (may be a full path).
    QString fileName;
    // Ask before an existing file is chosen for saving.
    bool confirmOverwrite = false;
};

// What a save dialog was closed with.
struct ChosenFile {
    QString path; // the chosen file's full path; empty when the dialog was cancelled
    int type = 0; // the display text and mask pair of the filter chosen, counted from 0
};

class UserDialogs : public MessageSink {
public:
    // A message box whose details (the whole of a list the text names the start of) show on
    // request and can be selected and copied; without details, a message as any other.
    virtual void showDetailedMessage(MessageKind kind, const QString& text,
                                     const QString& details) = 0;
    // The chosen file's full path, or empty when the dialog was cancelled.
    virtual QString openFile(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual ChosenFile saveFile(QWidget* parent, const FileDialogOptions& options) = 0;
};

// Message boxes and file dialogs of Qt, over the active window.
class QtUserDialogs : public UserDialogs {
public:
    void showMessage(MessageKind kind, const QString& text) override;
    void showDetailedMessage(MessageKind kind, const QString& text,
                             const QString& details) override;
    QString openFile(QWidget* parent, const FileDialogOptions& options) override;
    ChosenFile saveFile(QWidget* parent, const FileDialogOptions& options) override;
};

// "Zip Files (*.zip)|*.zip|All (*.*)|*.*" in the form Qt's file dialogs take: each display text
// followed by its masks in brackets, which a dialog made by fileDialog() does not show.
QStringList toQtFilters(const QString& pairs);

// Qt's file dialog as the program shows it, not yet run: a name typed without extension takes
// the chosen type's single extension, else the default one.
QFileDialog* fileDialog(QWidget* parent, const FileDialogOptions& options);
// Which pair of the options' filter the dialog has chosen (0 when it cannot tell).
int chosenFilterType(const QFileDialog& dialog, const FileDialogOptions& options);

} // namespace tolvex
