/*
 * Edits the self-extractor settings kept for a program directory. FormCreate reads them into the
 * controls at the end of construction, and BtnOKClick gathers the controls into a fresh
 * SfxSettings and writes it back, so Cancel leaves the stored settings alone. The icon group is
 * driven by the toggled signals of its radio buttons, which load the preview and enable or disable
 * the browse button. The path of a custom icon lives in the caller's string and changes at once,
 * whether the dialog ends with OK or Cancel.
 */
#include "ui/sfxform.h"

#include "core/datafiles.h"
#include "core/filebytes.h"
#include "packaging/sfxconvert.h"
#include "packaging/sfxsettings.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace tolvex {

namespace {

// Returns the widget with its own type, so that a control can be created, named, placed and stored
// in its member in one expression. The position is relative to the widget's parent.
template <class W> W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Radio buttons with the same parent exclude each other, so the group box passed as parent decides
// which buttons form one choice.
QRadioButton* radio(QWidget* parent, const char* name, const char* caption, int left, int top,
                    int width, bool selected = false) {
    auto* button =
        place(new QRadioButton(QLatin1String(caption), parent), name, left, top, width, 17);
    button->setChecked(selected);
    return button;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text, int left, int top, int width) {
    return place(new QLineEdit(QLatin1String(text), parent), name, left, top, width, 24);
}

const char* const kHelpLines[] = {
    "| (vertical bar) is the command / argument separator.",
    ">< is the actual extraction directory selected by user. ",
    "Example 1: ",
    "notepad.exe|><Readme.txt",
    "This will run notepad to show \"Readme.txt\" in the actual ",
    "extraction dir.",
    "Example 2: ",
    "notepad.exe|><\\main\\maps\\mymap.txt",
    "(just make sure all files exists)",
};

// The picture the preview shows before any icon file is loaded: 32 by 32, 16 colours.
QPixmap builtInIcon() {
    // The table has 16 entries, of which the drawing uses three: 0 white, 1 dark blue, 2 light
    // grey.
    QImage image(32, 32, QImage::Format_Indexed8);
    image.setColorCount(16);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 128));
    image.setColor(2, qRgb(192, 192, 192));
    // A new QImage has uninitialized pixels, so the margin around the drawing needs this fill.
    image.fill(0);
    // Draws a small window from 4 to 27 both ways: a blue title band in rows 4 to 8, a blue
    // outline and a grey inside. For example (10, 6) is blue, (10, 15) grey, and (2, 2) stays
    // white.
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
            image.setPixel(x, y, (y < 9 || x == 4 || x == 27 || y == 27) ? 1 : 2);
    return QPixmap::fromImage(image);
}

} // namespace

// The dialogs object and the custom icon path are held by reference, so both must outlive this
// form.
TSfxForm::TSfxForm(const QString& programDir, UserDialogs& dialogs, QString& customIconPath,
                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_programDir(programDir), m_dialogs(dialogs), m_customIconPath(customIconPath) {
    setObjectName(QStringLiteral("SfxForm"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("SFX Options"));
    setFixedSize(567, 371);
    move(screen()->availableGeometry().center() - rect().center());

    Label1 = place(new QLabel(QStringLiteral("Caption"), this), "Label1", 16, 16, 46, 16);
    EditCaption = edit(this, "EditCaption", "Install Quake 2 Map", 72, 14, 481);

    GroupBox4 =
        place(new QGroupBox(
                  QStringLiteral(
                      "Specify a message given before the main extraction dialog shows itself."),
                  this),
              "GroupBox4", 16, 40, 537, 97);
    EditPop = edit(GroupBox4, "EditPop", "<none>", 8, 16, 521);
    Label2 = place(new QLabel(QStringLiteral("Style"), GroupBox4), "Label2", 8, 40, 30, 16);
    RBOk = radio(GroupBox4, "RBOk", "Show only an 'OK' button", 40, 40, 273, true);
    RBOkCancel = radio(GroupBox4, "RBOkCancel",
                       "Show buttons 'OK' and 'Cancel', user click Cancel will stop extraction.",
                       40, 56, 457);
    RBYesNo =
        radio(GroupBox4, "RBYesNo",
              "Show buttons 'Yes' and 'No', user click No will stop extraction.", 40, 72, 473);

    GroupBox5 =
        place(new QGroupBox(QStringLiteral("Command Line to Execute After Extracting"), this),
              "GroupBox5", 16, 144, 361, 217);
    EditCommand = edit(GroupBox5, "EditCommand", "<none>", 8, 16, 345);
    Memo1 = place(new QPlainTextEdit(GroupBox5), "Memo1", 8, 48, 345, 161);
    QStringList help;
    for (const char* line : kHelpLines)
        help << QLatin1String(line);
    Memo1->setPlainText(help.join(u'\n'));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setBackgroundRole(QPalette::Window);
    QPalette memoPalette = Memo1->palette();
    // A text edit paints its text area with the Base colour; giving Base the window's colour makes
    // the help look like part of the dialog.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Window));
    Memo1->setPalette(memoPalette);
    // The help text wraps at the box's edge, in the window's font, and shows whole.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    GroupBox2 = place(new QGroupBox(QStringLiteral("Overwrite Mode"), this), "GroupBox2", 384, 144,
                      169, 73);
    RBConfirm = radio(GroupBox2, "RBConfirm", "Confirm", 8, 16, 113, true);
    RBAlways = radio(GroupBox2, "RBAlways", "Always", 8, 32, 113);
    RBNever = radio(GroupBox2, "RBNever", "Never", 8, 48, 113);

    GroupBox3 = place(new QGroupBox(QStringLiteral("Icon"), this), "GroupBox3", 384, 224, 169, 105);
    RBTolvex = radio(GroupBox3, "RBTolvex", "Tolvex", 8, 16, 73, true);
    RBSfx = radio(GroupBox3, "RBSfx", "SFX default", 8, 32, 97);
    RBCustom = radio(GroupBox3, "RBCustom", "Other", 8, 48, 57);
    BtnCustom =
        place(new QPushButton(QStringLiteral("..."), GroupBox3), "BtnCustom", 80, 48, 17, 17);
    // Matches the initial choice of RBTolvex; RBCustomClick enables it.
    BtnCustom->setEnabled(false);
    Panel1 = place(new QFrame(GroupBox3), "Panel1", 120, 32, 37, 37);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A plain child widget does not paint its own background, so without this the white set below
    // would not show.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    ImgIcon = place(new QLabel(Panel1), "ImgIcon", 3, 3, 32, 32);
    ImgIcon->setPixmap(builtInIcon());
    // The note spans the group's inside, as its text is wider in this font than in the
    // layout's.
    Label3 = place(new QLabel(QStringLiteral("( MUST be 32x32 16 colors)"), GroupBox3), "Label3", 8,
                   72, 153, 13);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);

    for (QGroupBox* group : {GroupBox4, GroupBox5, GroupBox2, GroupBox3})
        placeBelowTitle(group);

    BtnCancel =
        place(new QPushButton(QStringLiteral("Cancel"), this), "BtnCancel", 384, 336, 81, 25);
    BtnOK = place(new QPushButton(QStringLiteral("OK"), this), "BtnOK", 472, 336, 83, 25);

    // A choice's action runs whenever its button becomes selected, by the user or by our code.
    connect(RBTolvex, &QRadioButton::toggled, this, [this](bool on) {
        // Moving the choice makes two buttons emit toggled, the one left with false and the one
        // chosen with true; only the latter may act.
        if (on)
            RBTolvexClick();
    });
    connect(RBSfx, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RBSfxClick();
    });
    connect(RBCustom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RBCustomClick();
    });
    connect(BtnCustom, &QPushButton::clicked, this, &TSfxForm::BtnCustomClick);
    connect(BtnOK, &QPushButton::clicked, this, &TSfxForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TSfxForm::BtnCancelClick);

    // Comes after the connections, because selecting RBSfx or RBCustom in there relies on their
    // handlers to set up the browse button and the preview.
    FormCreate();
}

bool TSfxForm::loadPreview(const QString& path) {
    // Only a regular file of an icon's size: a FIFO or a device named as the icon is not read.
    const auto bytes = readFileUpTo(path, kMaxSfxIconFileSize);
    // The file's suffix goes along as the format name, "ico" for "my.icon.ico". When nothing could
    // be read, the null image leads to the same message as a file that does not decode.
    const QImage image =
        bytes ? QImage::fromData(*bytes, QFileInfo(path).suffix().toLatin1().constData())
              : QImage();
    if (image.isNull()) {
        m_dialogs.showMessage(
            MessageKind::Error,
            QStringLiteral("Cannot load the icon %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ImgIcon->setPixmap(QPixmap::fromImage(image));
    return true;
}

// Both steps report their own failure, so on false the user has been told and the caller just
// stops. An empty refusal means that the icon is accepted.
bool TSfxForm::takeCustomIcon(const QString& path) {
    // The conversion's own rule, said now instead of after a whole package has been packed.
    const QString refusal = checkSfxIcon(path);
    if (!refusal.isEmpty()) {
        m_dialogs.showMessage(MessageKind::Error, refusal);
        return false;
    }
    return loadPreview(path);
}

// Exact text matches pick the message style and the overwrite mode. A stored value that matches
// none leaves the selection as it stands, which on opening is RBOk and RBConfirm. The icon
// differs: text other than "tolvex" and "sfx" is taken as the path of an icon file.
void TSfxForm::FormCreate() {
    const SfxSettings stored = SfxSettings::read(m_programDir, SfxSettings::IconDefault::Tolvex);
    EditCaption->setText(stored.caption);
    EditPop->setText(stored.message);

    if (stored.messageType == QLatin1String("Standard"))
        RBOk->setChecked(true);
    else if (stored.messageType == QLatin1String("Information"))
        RBOkCancel->setChecked(true);
    else if (stored.messageType == QLatin1String("Confirmation"))
        RBYesNo->setChecked(true);

    EditCommand->setText(stored.commandLine);

    if (stored.overwriteMode == QLatin1String("Confirm"))
        RBConfirm->setChecked(true);
    else if (stored.overwriteMode == QLatin1String("Always"))
        RBAlways->setChecked(true);
    else if (stored.overwriteMode == QLatin1String("Never"))
        RBNever->setChecked(true);

    if (stored.icon == QLatin1String("tolvex")) {
        RBTolvex->setChecked(true);
        // RBTolvex is already selected by the constructor, so setChecked emits nothing then and
        // the preview has to be loaded here.
        loadPreview(dataFileOrExpected(m_programDir, QStringLiteral("tolvex.ico")));
    } else if (stored.icon == QLatin1String("sfx")) {
        RBSfx->setChecked(true);
        loadPreview(dataFileOrExpected(m_programDir, QStringLiteral("sfx.ico")));
    } else {
        // The order matters: selecting RBCustom runs RBCustomClick, which clears the custom path
        // and hides the picture. Showing the picture and storing the path must therefore follow.
        // If the stored icon is refused, the path stays empty and OK asks for an icon.
        RBCustom->setChecked(true);
        ImgIcon->show();
        if (takeCustomIcon(stored.icon))
            m_customIconPath = stored.icon;
    }
}

void TSfxForm::RBTolvexClick() {
    if (!loadPreview(dataFileOrExpected(m_programDir, QStringLiteral("tolvex.ico"))))
        return;
    // Reached only with the new picture loaded. The picture must be shown again because
    // RBCustomClick may have hidden it.
    BtnCustom->setEnabled(false);
    ImgIcon->show();
}

void TSfxForm::RBSfxClick() {
    if (!loadPreview(dataFileOrExpected(m_programDir, QStringLiteral("sfx.ico"))))
        return;
    BtnCustom->setEnabled(false);
    ImgIcon->show();
}

// Each change to "Other" starts without an icon: going from a picked file to "SFX default" and
// back means picking the file again. The hidden picture tells the user so until BtnCustomClick
// accepts one.
void TSfxForm::RBCustomClick() {
    BtnCustom->setEnabled(true);
    m_customIconPath.clear();
    ImgIcon->hide();
}

void TSfxForm::BtnCustomClick() {
    FileDialogOptions options;
    options.title = QStringLiteral("Select An Icon");
    options.filter = QStringLiteral("Icon files (*.ico)|*.ICO");
    const QString path = m_dialogs.openFile(this, options);
    // A cancelled file dialog gives an empty path. That and a refused icon both leave the earlier
    // path and picture in place.
    if (path.isEmpty() || !takeCustomIcon(path))
        return;
    // Made absolute, since this text is what OK stores and it must not depend on the working
    // directory of a later run.
    m_customIconPath = QFileInfo(path).absoluteFilePath();
    ImgIcon->show();
}

void TSfxForm::BtnOKClick() {
    // Without this check an empty icon path would be written to the settings. The path counts only
    // while RBCustom is selected.
    if (RBCustom->isChecked() && m_customIconPath.isEmpty()) {
        m_dialogs.showMessage(MessageKind::Information,
                              QStringLiteral("Please select a custom icon."));
        return;
    }
    // The reverse of the mapping in FormCreate, so both places must use the same words: RBNever is
    // written as "Never", and reading "Never" selects RBNever. The last branch of each choice
    // covers the button that is not tested.
    SfxSettings chosen;
    chosen.caption = EditCaption->text();
    chosen.message = EditPop->text();
    chosen.messageType = RBOkCancel->isChecked() ? QStringLiteral("Information")
                         : RBYesNo->isChecked()  ? QStringLiteral("Confirmation")
                                                 : QStringLiteral("Standard");
    chosen.commandLine = EditCommand->text();
    chosen.overwriteMode = RBAlways->isChecked()  ? QStringLiteral("Always")
                           : RBNever->isChecked() ? QStringLiteral("Never")
                                                  : QStringLiteral("Confirm");
    chosen.icon = RBSfx->isChecked()      ? QStringLiteral("sfx")
                  : RBCustom->isChecked() ? m_customIconPath
                                          : QStringLiteral("tolvex");
    // Set only after write has returned. If write throws, the flag stays false and the dialog
    // remains open with the user's entries.
    bool written = false;
    runGuarded(m_dialogs, [&] {
        chosen.write(m_programDir);
        written = true;
    });
    if (written)
        done(QDialog::Accepted);
}

// Calls done directly because reject is overridden to do nothing in this class.
void TSfxForm::BtnCancelClick() {
    done(QDialog::Rejected);
}

void TSfxForm::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Escape with reject, which has no effect here, so the plain key is handled
    // first. Other keys, and Escape with a modifier, go on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tolvex
