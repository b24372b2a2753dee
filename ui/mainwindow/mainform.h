#pragma once
// The main window: a frame over its three panels (the map list with its options, the package
// contents with the preview, the include list), the menu and the status bar. It runs the
// start-up steps, the shell's commands and packing, and the follow-ups that tie the panels
// together (rescan and refresh after a list command). Every control carries its given name as
// objectName, so tests find it with findChild.

#include "packaging/packprogress.h"
#include "session/packagesession.h"
#include "ui/mainwindow/mainwindowcontext.h"

#include <QMainWindow>
#include <QSet>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStatusBar;

namespace tolvex {

class IncludeListPanel;
class MapListPanel;
class PackagePanel;
class ScanProgress;
class SoundPlayer;
class TFormUpdate;
class TProgressForm;
class UserDialogs;

// What the program gets from outside; tests pass fakes for the seams.
struct MainFormServices {
    UserDialogs* dialogs = nullptr; // message boxes and file pickers
    SoundPlayer* sound = nullptr;   // preview sound
    // Shows the progress of the scan and the refresh; the window's own progress window when
    // none is given.
    ScanProgress* scanProgress = nullptr;
};

class TMainForm : public QMainWindow, private PackObserver {
    Q_OBJECT
public:
    // Runs the start-up steps (FormCreate) with `programDir` as the program directory.
    TMainForm(const MainFormServices& services, const QString& programDir,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    PackageSession& session() { return m_session; }

    // The operations the commands share.
    void SetUpPackageGrid();
    void ScanMapList();
    void RefreshPackageView();
    void UpdateZipCommand();
    void ClearPreview();
    void ApplyWindowPreset(int width, int height);
    // After an option changed: as after a map list command, if the map list has entries.
    void rescanIfMaps();

    // The menu's commands.
    void MMFileZipClick();
    void MMFileExitClick();
    void MMOptionDirClick();
    void MMOptionSfxClick();
    void MMOptionAutoSfxClick();
    // Turns the extended search on or off, keeps it in the settings file and rescans.
    void MMOptionExtendedClick();
    void MMWindow640Click();
    void MMWindow800Click();
    void MMWindow1024Click();
    void MMHelpAboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildLayout();
    void connectHandlers();
    // Shows or hides what the extended search adds to the status bar.
    void showSearchStatus();
    // After a map list command: UpdateMapListButtons, the scan, the refresh, and for "Delete",
    // "Clear" and "Load" ClearPreview.
    void followMapListChange(bool clearPreview);
    // Each progress report of a packing run, as the session passes it on.
    void packProgress(ProgressType type, const PackProgressUpdate& update) override;
    void ZipMasterProgress(const PackProgressUpdate& update);

    MainFormServices m_services;
    PackageSession m_session;
    MainWindowContext m_context;
    // The icon chosen under "Other" in the self-extractor options outlives each opening of
    // that dialog.
    QString m_customIconPath;
    QSet<QString> m_shownWarnings;           // the package view's warnings already shown
    TProgressForm* m_progressForm = nullptr; // while packing runs
    TFormUpdate* m_formUpdate = nullptr;

    MapListPanel* m_mapListPanel = nullptr;
    PackagePanel* m_packagePanel = nullptr;
    IncludeListPanel* m_includeListPanel = nullptr;
    QStatusBar* m_statusBar = nullptr;
    // With the extended search on, the status bar's right end sums the package up and offers
    // to show only the missing rows.
    QLabel* m_summary = nullptr;
    QCheckBox* m_missingOnly = nullptr;
    QMenu *m_fileMenu = nullptr, *m_optionMenu = nullptr, *m_windowMenu = nullptr,
          *m_helpMenu = nullptr;
    QAction *m_makeZip = nullptr, *m_exit = nullptr, *m_directories = nullptr, *m_sfx = nullptr,
            *m_autoSfx = nullptr, *m_extended = nullptr, *m_window640 = nullptr,
            *m_window800 = nullptr, *m_window1024 = nullptr, *m_about = nullptr;
};

} // namespace tolvex
