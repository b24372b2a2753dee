// Placeholder until the shell lands: builds the bare window so the other areas can link.
#include "app/mainform.h"

#include "packaging/zipmaster.h"

#include <QCloseEvent>
#include <QTableView>

// The program directory is stored and the grid created before the three set-up calls, so those can
// already use both.
TMainForm::TMainForm(const MainFormServices& services, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), m_services(services) {
    m_state.programDir = programDir;
    // The window is the grid's parent, so Qt deletes the grid along with it.
    SortGridFiles = new QTableView(this);
    setUpViewArea();
    setUpListsArea();
    setUpPackagingArea();
}

TMainForm::~TMainForm() = default;

// A caller gets an empty list here, not an error.
QStringList TMainForm::mapList() const { return {}; }
QStringList TMainForm::includeList() const { return {}; }
void TMainForm::SetUpPackageGrid() {}
void TMainForm::UpdateMapListButtons() {}
void TMainForm::UpdateIncludeListButtons() {}
void TMainForm::ApplyWindowPreset(int, int) {}
void TMainForm::MMWindow640Click() {}
void TMainForm::MMWindow800Click() {}
void TMainForm::MMWindow1024Click() {}
void TMainForm::MMFileExitClick() {}
void TMainForm::MMOptionDirClick() {}
void TMainForm::MMOptionAutoSfxClick() {}
void TMainForm::MMHelpAboutClick() {}
// Accepting the event lets the window close at once, without a question.
void TMainForm::closeEvent(QCloseEvent* event) { event->accept(); }
void TMainForm::buildLayout() {}
void TMainForm::buildMenu() {}
void TMainForm::connectHandlers() {}
