#pragma once
// The main window. Its handlers are defined beside the area they belong to:
//   app/mainform.cpp                 shell: start-up, layout, menu, presets, directories, About
//   analysis/mainform_view.cpp       scan, package contents view, preview
//   lists/mainform_lists.cpp         map list and include list commands
//   packaging/mainform_packaging.cpp packing, its progress, the self-extractor options
// Every control carries its name as objectName so tests find it with findChild.

#include "session/appstate.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;

namespace tolvex {

class PackageGridModel;
class SoundPlayer;
class TFormUpdate;
class TOpenMapDialog;
class UserDialogs;
class ZipMaster;

// What the program gets from outside; tests pass fakes for the seams.
struct MainFormServices {
    UserDialogs* dialogs = nullptr; // message boxes and file pickers
    SoundPlayer* sound = nullptr;   // preview sound
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Runs the start-up steps (FormCreate) with `programDir` as the program directory.
    TMainForm(const MainFormServices& services, const QString& programDir,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    AppState& state() { return m_state; }
    UserDialogs& dialogs() { return *m_services.dialogs; }

    // The entries of the map list and the lines of the include list, in their order.
    QStringList mapList() const;
    QStringList includeList() const;

    // --- shell (app/mainform.cpp)
    void SetUpPackageGrid();
    void UpdateMapListButtons();
    void UpdateIncludeListButtons();
    void ApplyWindowPreset(int width, int height);
    void MMWindow640Click();
    void MMWindow800Click();
    void MMWindow1024Click();
    void MMFileExitClick();
    void MMOptionDirClick();
    void MMOptionAutoSfxClick();
    void MMHelpAboutClick();

    // --- scan, view, preview (analysis/mainform_view.cpp)
    void ScanMapList();
    void RefreshPackageView();
    void UpdateZipCommand();
    void SortGridFilesSelectCell(int column, int row);
    void ClearPreview();

    // --- map list and include list (lists/mainform_lists.cpp)
    void SpdBtnAddClick();
    void SpdBtnDeleteClick();
    void SpdBtnClearClick();
    void SpdBtnLoadClick();
    void SpdBtnSaveClick();
    void CBCheckClick();
    void CBFileIdClick();
    void BtnAddClick();
    void BtnDeleteClick();
    void BtnClearClick();
    void BtnLoadClick();
    void BtnSaveClick();
    static void RemoveEmptyEntries(QListWidget* list);

    // --- packing (packaging/mainform_packaging.cpp)
    void MMFileZipClick();
    void MMOptionSfxClick();

    // Controls, by their names.
    QStatusBar* StatusBar = nullptr;
    QFrame *PanelL = nullptr, *PanelLT = nullptr, *PanelLB = nullptr;
    QListWidget* ListBoxMaps = nullptr;
    QToolButton *SpdBtnAdd = nullptr, *SpdBtnDelete = nullptr, *SpdBtnLoad = nullptr,
                *SpdBtnClear = nullptr, *SpdBtnSave = nullptr;
    QGroupBox *GBCheckFor = nullptr, *GBInclude = nullptr;
    QCheckBox *CBSky = nullptr, *CBSounds = nullptr, *CBTextures = nullptr, *CBBsp = nullptr,
              *CBMap = nullptr, *CBFileId = nullptr;
    QFrame *PanelR = nullptr, *PanelRT = nullptr;
    QLabel* PanelRTT = nullptr;
    QTableView* SortGridFiles = nullptr;
    PackageGridModel* SortGridModel = nullptr;
    QFrame *PanelRB = nullptr, *PanelRBR = nullptr, *PanelRBL = nullptr, *PanelRBLR = nullptr,
           *PanelRBLL = nullptr;
    QLabel* Image = nullptr;
    QPushButton *BtnAdd = nullptr, *BtnDelete = nullptr, *BtnClear = nullptr, *BtnLoad = nullptr,
                *BtnSave = nullptr;
    QLabel* PanelRBLLT = nullptr;
    QListWidget* ListBoxInclude = nullptr;

    QMenu *MMFile = nullptr, *MMOption = nullptr, *MMWindow = nullptr, *MMhelp = nullptr;
    QAction *MMFileZip = nullptr, *N1 = nullptr, *MMFileExit = nullptr, *MMOptionDir = nullptr,
            *MMOptionSfx = nullptr, *MMOptionAutoSfx = nullptr, *MMWindow640 = nullptr,
            *MMWindow800 = nullptr, *MMWindow1024 = nullptr, *MMHelpAbout = nullptr;

    // Windows that live for the whole run, created at start-up after the main window.
    TOpenMapDialog* OpenMapDialog = nullptr;
    TFormUpdate* FormUpdate = nullptr;
    std::unique_ptr<ZipMaster> zipMaster;

    // The name the shared save dialog offers next: the one last chosen by any of its users.
    QString saveDialogFileName;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    void connectHandlers();
    // Each area sets up what it owns. setUpViewArea (grid model and settings, scan progress
    // window) is called by the layout right after SortGridFiles is created; the other two (map
    // picker; archive component) by the constructor after the start-up steps.
    void setUpViewArea();
    void setUpListsArea();
    void setUpPackagingArea();

    MainFormServices m_services;
    AppState m_state;
    bool m_shownOnce = false;
};

} // namespace tolvex
