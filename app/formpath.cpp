/*
 * Gives the directory setup dialog its object name and title and takes the application state and
 * user dialogs from its caller.
 */
#include "app/formpath.h"

#include "app/appstate.h"

TFormPath::TFormPath(AppState& state, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormPath"));
    setWindowTitle(QStringLiteral("Setup Directories"));
}

void TFormPath::BtnInstallClick() {}
void TFormPath::BtnMapClick() {}
void TFormPath::BtnOutputClick() {}
void TFormPath::BtnOKClick() {}
