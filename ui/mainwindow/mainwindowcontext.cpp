#include "ui/mainwindow/mainwindowcontext.h"

#include "lists/listfile.h"
#include "session/packagesession.h"
#include "ui/userdialogs.h"

namespace tolvex {

QString MainWindowContext::runSaveDialog(QWidget* parent, FileDialogOptions options) {
    options.fileName = saveDialogFileName;
    options.confirmOverwrite = true;
    const QString path = dialogs.saveFile(parent, options);
    if (!path.isEmpty())
        saveDialogFileName = path;
    return path;
}

QString MainWindowContext::chooseListFileToLoad(QWidget* parent, const QString& title,
                                                const ListFileKind& kind) {
    FileDialogOptions options;
    options.title = title;
    options.directory = session.directories().programDir;
    options.filter = kind.filter;
    options.defaultExtension = kind.extension;
    const QString path = dialogs.openFile(parent, options);
    if (!path.isEmpty())
        warnOnOtherExtension(path, kind, dialogs);
    return path;
}

QString MainWindowContext::chooseListFileToSave(QWidget* parent, const QString& title,
                                                const ListFileKind& kind) {
    FileDialogOptions options;
    options.title = title;
    options.directory = session.directories().programDir;
    options.filter = kind.filter;
    options.defaultExtension = kind.extension;
    return runSaveDialog(parent, options);
}

} // namespace tolvex
