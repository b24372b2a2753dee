/*
 * Sets up the file dialogs behind a list's Load and Save commands and hands back the chosen path.
 * Both start in the session's program directory with the list kind's filter and extension. Saving
 * goes through a shared routine that offers the last chosen name and remembers the new one, while
 * loading leaves that name alone.
 */
#include "ui/mainwindow/mainwindowcontext.h"

#include "lists/listfile.h"
#include "session/packagesession.h"
#include "ui/userdialogs.h"

namespace tolvex {

namespace {
// A list command's file dialog: its title, the list kind's filter and extension, the program
// directory.
FileDialogOptions listFileOptions(const QString& programDir, const QString& title,
                                  const ListFileKind& kind) {
    FileDialogOptions options;
    options.title = title;
    options.directory = programDir;
    options.filter = kind.filter;
    options.defaultExtension = kind.extension;
    return options;
}
} // namespace

ChosenFile MainWindowContext::runSaveDialog(QWidget* parent, FileDialogOptions options) {
    // Both fields overwrite what the caller put in `options`, so a caller cannot offer a name of
    // its own here.
    options.fileName = saveDialogFileName;
    options.confirmOverwrite = true;
    const ChosenFile chosen = dialogs.saveFile(parent, options);
    // Cancelling keeps the remembered name for the next save.
    if (!chosen.path.isEmpty())
        saveDialogFileName = chosen.path;
    return chosen;
}

QString MainWindowContext::chooseListFileToLoad(QWidget* parent, const QString& title,
                                                const ListFileKind& kind) {
    const QString path =
        dialogs.openFile(parent, listFileOptions(session.directories().programDir, title, kind));
    if (!path.isEmpty())
        warnOnOtherExtension(path, kind, dialogs);
    return path;
}

QString MainWindowContext::chooseListFileToSave(QWidget* parent, const QString& title,
                                                const ListFileKind& kind) {
    return runSaveDialog(parent, listFileOptions(session.directories().programDir, title, kind))
        .path;
}

} // namespace tolvex
