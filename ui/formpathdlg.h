#pragma once
// The directory picker: a small modal folder browser that can also make folders. Its result is
// the folder list's current directory, which is also the process's current directory when it
// closes.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolvex {

class DirectoryListBox;
class DriveComboBox;

class UserDialogs;

class TFormPathDlg : public QDialog {
    Q_OBJECT
public:
    // The caption of the install picker, which checks the chosen directory.
    static const char* const kInstallCaption;

    TFormPathDlg(const QString& caption, UserDialogs& dialogs, QWidget* parent = nullptr);

    bool installMode() const { return m_installMode; }
    QString directory() const;

    void DirectoryListBoxChange();
    void BtnOKClick();
    void BtnCreateClick();

    // objectNames "DriveComboBox" and "DirectoryListBox".
    DriveComboBox* driveCombo = nullptr;
    DirectoryListBox* folderList = nullptr;
    QLineEdit* EditCurrDir = nullptr;
    QLineEdit* EditDir = nullptr;
    QPushButton* BtnCreate = nullptr;
    QPushButton* BtnOK = nullptr;

private:
    UserDialogs& m_dialogs;
    bool m_installMode;
};

} // namespace tolvex
