#pragma once
// What the main window's panels share: the package session they show and change, the dialog
// seam, the preview's sound, and the main window's one save dialog, whose file name field
// offers the name last chosen by any of its users (the two list saves and packing).

#include <QString>

class QWidget;

namespace tolvex {

class PackageSession;
class SoundPlayer;
class UserDialogs;
struct ChosenFile;
struct FileDialogOptions;
struct ListFileKind;

struct MainWindowContext {
    PackageSession& session;
    UserDialogs& dialogs;
    SoundPlayer* sound = nullptr;
    QString saveDialogFileName;

    // The shared save dialog with `options`, offering the name last chosen; the chosen path
    // (then the name offered next) and type, or an empty path when cancelled.
    ChosenFile runSaveDialog(QWidget* parent, FileDialogOptions options);
    // The shared open dialog as a list's "Load" sets it up; the chosen path, or empty when
    // cancelled. A file with another extension is loaded all the same, after a warning.
    QString chooseListFileToLoad(QWidget* parent, const QString& title, const ListFileKind& kind);
    // The shared save dialog as a list's "Save" sets it up; the chosen path, or empty.
    QString chooseListFileToSave(QWidget* parent, const QString& title, const ListFileKind& kind);
};

} // namespace tolvex
