#pragma once
// The self-extractor options dialog: caption, opening message with its buttons, command line,
// overwrite mode and icon of the programs packing makes, kept in the [SFX] section of the
// settings file.

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tolvex {

class UserDialogs;

class TSfxForm : public QDialog {
    Q_OBJECT
public:
    // Shows the stored options at once (FormCreate). `customIconPath` is the icon file chosen
    // under "Other" (CustomIconPath), empty when none is; the caller keeps it for the whole run,
    // across openings of the dialog.
    TSfxForm(const QString& programDir, UserDialogs& dialogs, QString& customIconPath,
             QWidget* owner);

    void FormCreate();
    void RBTolvexClick();
    void RBSfxClick();
    void RBCustomClick();
    void BtnCustomClick();
    void BtnOKClick();
    void BtnCancelClick();

protected:
    // Only OK and Cancel close the dialog (the window has no close box); Escape is Cancel.
    void reject() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The controls, each with its name as objectName.
    QLabel* Label1 = nullptr;
    QLineEdit* EditCaption = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* EditPop = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton *RBOk = nullptr, *RBOkCancel = nullptr, *RBYesNo = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLineEdit* EditCommand = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton *RBConfirm = nullptr, *RBAlways = nullptr, *RBNever = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QRadioButton *RBTolvex = nullptr, *RBSfx = nullptr, *RBCustom = nullptr;
    QPushButton* BtnCustom = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* ImgIcon = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton *BtnCancel = nullptr, *BtnOK = nullptr;

    // Loads an icon file into the preview; a file that is not a loadable icon is reported and
    // the preview keeps its picture.
    bool loadPreview(const QString& path);
    // An icon chosen under "Other" (picked, or stored): refused with the conversion's message
    // unless it is one 32x32 image of 16 colours, else loaded into the preview.
    bool takeCustomIcon(const QString& path);

    QString m_programDir;
    UserDialogs& m_dialogs;
    QString& m_customIconPath;
};

} // namespace tolvex
