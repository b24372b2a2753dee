#pragma once
// The directory setup: the three working directories, each chosen with the directory picker.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolvex {

struct AppState;
class UserDialogs;

class TFormPath : public QDialog {
    Q_OBJECT
public:
    // Fills the fields from the settings file of `state`; OK writes them there and into `state`.
    TFormPath(AppState& state, UserDialogs& dialogs, QWidget* parent = nullptr);

    void BtnInstallClick();
    void BtnMapClick();
    void BtnOutputClick();
    void BtnOKClick();

    QLineEdit *EditInstall = nullptr, *EditMap = nullptr, *EditOutput = nullptr;
    QPushButton *BtnInstall = nullptr, *BtnMap = nullptr, *BtnOutput = nullptr, *BtnOK = nullptr;

private:
    // The map and output rows: pick a directory into the field.
    void pickInto(QLineEdit* field, const QString& caption);

    AppState& m_state;
    UserDialogs& m_dialogs;
};

} // namespace tolvex
