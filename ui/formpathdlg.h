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
    // Opens the folder list at `directory`.
    void setDirectory(const QString& directory);

    void DirectoryListBoxChange();
    void BtnOKClick();
    void BtnCreateClick();

private:
    // The controls, each with its name as objectName; the drive box and the folder list are
    // "DriveComboBox" and "DirectoryListBox".
    DriveComboBox* driveCombo = nullptr;
    DirectoryListBox* folderList = nullptr;
    QLineEdit* EditCurrDir = nullptr;
    QLineEdit* EditDir = nullptr;
    QPushButton* BtnCreate = nullptr;
    QPushButton* BtnOK = nullptr;
    UserDialogs& m_dialogs;
    bool m_installMode;
};

} // namespace tolvex
