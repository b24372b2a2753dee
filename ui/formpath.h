#pragma once
// The directory setup: the three working directories, each chosen with the directory picker.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolvex {

struct WorkingDirectories;
class UserDialogs;

class TFormPath : public QDialog {
    Q_OBJECT
public:
    // Fills the fields from the settings file of `directories`; OK writes them there and into
    // `directories`.
    TFormPath(WorkingDirectories& directories, UserDialogs& dialogs, QWidget* parent = nullptr);

    void BtnInstallClick();
    void BtnMapClick();
    void BtnOutputClick();
    void BtnOKClick();

private:
    // The controls, each with its name as objectName.
    QLineEdit *EditInstall = nullptr, *EditMap = nullptr, *EditOutput = nullptr;
    QPushButton *BtnInstall = nullptr, *BtnMap = nullptr, *BtnOutput = nullptr, *BtnOK = nullptr;

    // The map and output rows: pick a directory into the field.
    void pickInto(QLineEdit* field, const QString& caption);

    WorkingDirectories& m_directories;
    UserDialogs& m_dialogs;
};

} // namespace tolvex
