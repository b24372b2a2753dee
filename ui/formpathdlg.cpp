/*
 * Runs a small folder browser whose result is the directory the folder list stands at. Choosing a
 * drive moves the list, and a change in the list updates the path field and the drive box through
 * DirectoryListBoxChange, so the other controls follow the list. The caption selects the mode:
 * under the install caption, folder making is hidden and OK demands a directory that looks like a
 * game install. A caller may set a start directory before exec() and reads directory() afterwards.
 */
#include "ui/formpathdlg.h"

#include "core/gameinstall.h"
#include "ui/directorylistbox.h"
#include "ui/outerbounds.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvex {

const char* const TFormPathDlg::kInstallCaption = "Select Quake 2 Install Directory";

namespace {
// Characters a folder name cannot hold, in the order they are tested and listed.
const QChar kForbidden[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'};

QString forbiddenList() {
    QStringList chars;
    for (QChar c : kForbidden)
        chars << QString(c);
    return chars.join(u' ');
}
} // namespace

TFormPathDlg::TFormPathDlg(const QString& caption, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs),
      m_installMode(caption == QLatin1String(kInstallCaption)) {
    setObjectName(QStringLiteral("FormPathDlg"));
    setFont(windowFont());
    setWindowTitle(caption);
    // Sizeable, without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    driveCombo = new DriveComboBox(this);
    folderList = new DirectoryListBox(this);
    EditCurrDir = new QLineEdit(this);
    EditCurrDir->setObjectName(QStringLiteral("EditCurrDir"));
    EditCurrDir->setReadOnly(true);
    EditDir = new QLineEdit(this);
    EditDir->setObjectName(QStringLiteral("EditDir"));
    EditDir->setFixedWidth(97);
    BtnCreate = new QPushButton(QStringLiteral("Create"), this);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(driveCombo);
    layout->addWidget(folderList, 1);
    layout->addWidget(EditCurrDir);
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(EditDir);
    createRow->addWidget(BtnCreate);
    createRow->addStretch(1);
    layout->addLayout(createRow);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(BtnOK);
    okRow->addStretch(1);
    layout->addLayout(okRow);

    if (m_installMode) {
        EditDir->hide();
        BtnCreate->hide();
    }

    connect(folderList, &DirectoryListBox::directoryChanged, this,
            &TFormPathDlg::DirectoryListBoxChange);
    connect(driveCombo, &DriveComboBox::driveChanged, this, [this](const QString& root) {
        folderList->setDirectory(DriveComboBox::currentDirectoryOn(root));
    });
    connect(BtnOK, &QPushButton::clicked, this, &TFormPathDlg::BtnOKClick);
    connect(BtnCreate, &QPushButton::clicked, this, &TFormPathDlg::BtnCreateClick);

    // Outer size 319 by 298, centred on the screen.
    resize(319, 298);
    // resize() leaves the frame out of its count, so the outer bounds are set in this callback. On
    // a 1920 by 1080 screen at the origin the centre is (959, 539), which puts the top left corner
    // at (800, 391).
    placeWhenFramed(this, [this] {
        QRect outer(0, 0, 319, 298);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            outer.moveCenter(screen->geometry().center());
        setOuterBounds(this, outer);
    });
    // No change signal has reached the dialog yet; without this call the path field would stay
    // empty until the folder list first moves.
    DirectoryListBoxChange();
    // The keyboard starts in the folder list: arrows move through it, Enter opens a folder.
    folderList->setFocus();
}

QString TFormPathDlg::directory() const {
    return folderList->directory();
}

void TFormPathDlg::setDirectory(const QString& directory) {
    folderList->setDirectory(directory);
}

void TFormPathDlg::DirectoryListBoxChange() {
    EditCurrDir->setText(folderList->directory());
    driveCombo->showDriveOf(folderList->directory());
}

// Outside install mode the directory is accepted without a look at its contents. In install mode a
// failed check shows the warning and leaves the dialog open, so the user can browse on.
void TFormPathDlg::BtnOKClick() {
    if (!m_installMode || looksLikeGameInstall(directory())) {
        accept();
        return;
    }
    m_dialogs.showMessage(
        MessageKind::Warning,
        QStringLiteral(
            "Can not locate quake2.exe in your selected directory, \nplease try again!"));
}

// An empty name, or one whose folder already exists, makes nothing and just clears the field. A
// new folder is made inside the listed directory, and the list is refreshed to show it, but it is
// not opened here.
void TFormPathDlg::BtnCreateClick() {
    const QString name = EditDir->text();
    if (!name.isEmpty()) {
        for (QChar c : kForbidden) {
            // The order of kForbidden decides, not the position in the name: "a?b/c" is stopped by
            // the slash. The message lists all nine characters either way.
            if (name.contains(c)) {
                m_dialogs.showMessage(MessageKind::Error,
                                      QStringLiteral("Can't contain ") + forbiddenList());
                EditDir->clear();
                return;
            }
        }
        bool done = false;
        runGuarded(m_dialogs, [&] {
            const QString path = QDir(folderList->directory()).filePath(name);
            // A plain file of that name is not a directory, so mkdir() is tried and fails; the
            // exception then skips the line that sets done.
            if (!QFileInfo(path).isDir()) {
                if (!QDir().mkdir(path))
                    throw UnexpectedError(QStringLiteral("Cannot create directory"));
                folderList->refresh();
            }
            done = true;
        });
        // A folder that could not be made keeps its name in the field.
        if (!done)
            return;
    }
    EditDir->clear();
}

} // namespace tolvex
