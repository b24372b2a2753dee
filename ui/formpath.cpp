/*
 * Lets the user choose the install, map and output directories in fields that cannot be typed in.
 * The constructor fills them from the settings through a local copy, so the caller's
 * WorkingDirectories stays untouched until OK. Each browse button opens a directory picker at a
 * fitting start and puts the picker's directory into its field. OK refuses an empty field, then
 * updates the settings and the caller's object in step and closes the dialog.
 */
#include "ui/formpath.h"

#include "core/gameinstall.h"
#include "core/inifile.h"
#include "session/directories.h"
#include "ui/directorylistbox.h"
#include "ui/formpathdlg.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace tolvex {

namespace {
// Decides whether a field's text can serve as a start directory: a path that is empty, has
// vanished or names a file gives false and is not handed to the picker.
bool namesDirectory(const QString& text) {
    return !text.isEmpty() && QFileInfo(text).isDir();
}
} // namespace

TFormPath::TFormPath(WorkingDirectories& directories, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_directories(directories), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormPath"));
    setWindowTitle(QStringLiteral("Setup Directories"));
    // A dialog frame without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(425, 128);
    setFont(windowFont());

    struct Row {
        const char* label;
        const char* edit;
        const char* button;
        QLineEdit** field;
        QPushButton** browse;
    };
    // Each row carries the addresses of the member pointers, so the loop can store the new widgets
    // in the members that the tab order, the connections and the filling of the fields below rely
    // on.
    const Row rows[] = {
        {"Quake 2 Install Directory:", "EditInstall", "BtnInstall", &EditInstall, &BtnInstall},
        {"Default Map Directory:", "EditMap", "BtnMap", &EditMap, &BtnMap},
        {"Default Output Directory:", "EditOutput", "BtnOutput", &EditOutput, &BtnOutput},
    };
    int top = 8;
    for (const Row& row : rows) {
        auto* label = new QLabel(QLatin1String(row.label), this);
        // The labels take the room left of the 249-pixel fields.
        label->setGeometry(4, top + 3, 140, 16);
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(row.edit));
        field->setReadOnly(true);
        field->setGeometry(144, top, 249, 21);
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QLatin1String(row.button));
        button->setGeometry(396, top, 25, 21);
        *row.field = field;
        *row.browse = button;
        if (row.field == &EditInstall) {
            QPalette red = label->palette();
            red.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(red);
        }
        top += 32;
    }
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry((425 - 75) / 2, 100, 75, 25);
    BtnOK->setDefault(true);

    // The widgets were created row by row, which would make Tab alternate between fields and
    // buttons; this chain visits the three fields first, then their buttons, then OK.
    setTabOrder(EditInstall, EditMap);
    setTabOrder(EditMap, EditOutput);
    setTabOrder(EditOutput, BtnInstall);
    setTabOrder(BtnInstall, BtnMap);
    setTabOrder(BtnMap, BtnOutput);
    setTabOrder(BtnOutput, BtnOK);

    connect(BtnInstall, &QPushButton::clicked, this, &TFormPath::BtnInstallClick);
    connect(BtnMap, &QPushButton::clicked, this, &TFormPath::BtnMapClick);
    connect(BtnOutput, &QPushButton::clicked, this, &TFormPath::BtnOutputClick);
    connect(BtnOK, &QPushButton::clicked, this, &TFormPath::BtnOKClick);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // FormCreate: the stored values, not the directories in use.
    WorkingDirectories stored = m_directories;
    stored.readFromSettings();
    EditInstall->setText(stored.gameInstallDir);
    EditOutput->setText(stored.defaultOutputDir);
    EditMap->setText(stored.defaultMapDir);
}

void TFormPath::BtnInstallClick() {
    TFormPathDlg picker(QLatin1String(TFormPathDlg::kInstallCaption), m_dialogs, this);
    if (namesDirectory(EditInstall->text()))
        picker.setDirectory(EditInstall->text());
    picker.exec();
    // Whichever way the picker closed.
    EditInstall->setText(picker.directory());
    // Filled in only while empty, so a map directory chosen earlier survives a change of the
    // install directory.
    if (EditMap->text().isEmpty())
        EditMap->setText(defaultMapDirOf(picker.directory()));
}

// The picker starts at the field's own directory if that exists, or at the install directory if
// the field is empty. A field naming a directory that is gone meets neither test, so the picker
// keeps its own start. The result of exec() is not consulted: the field takes the picker's
// directory however it closed.
void TFormPath::pickInto(QLineEdit* field, const QString& caption) {
    TFormPathDlg picker(caption, m_dialogs, this);
    if (namesDirectory(field->text()))
        picker.setDirectory(field->text());
    if (namesDirectory(EditInstall->text()) && field->text().isEmpty())
        picker.setDirectory(EditInstall->text());
    picker.exec();
    field->setText(picker.directory());
}

void TFormPath::BtnMapClick() {
    pickInto(EditMap, QStringLiteral("Select Default Map Directory"));
}
void TFormPath::BtnOutputClick() {
    pickInto(EditOutput, QStringLiteral("Select Default Output Directory"));
}

void TFormPath::BtnOKClick() {
    // Tested in this order, and the first empty field ends the click, so one message appears even
    // when all three are empty.
    const struct {
        QLineEdit* field;
        const char* message;
    } checks[] = {
        {EditInstall, "Incomplete Quake 2 Install Directory!"},
        {EditOutput, "Incomplete Output Directory!"},
        {EditMap, "Incomplete Map Directory!"},
    };
    for (const auto& check : checks) {
        if (check.field->text().isEmpty()) {
            m_dialogs.showMessage(MessageKind::Error, QLatin1String(check.message));
            return;
        }
    }
    // Each write is followed at once by its directory; a failed write stops there and the
    // dialog stays open.
    runGuarded(m_dialogs, [this] {
        IniFile ini(m_directories.settingsPath());
        ini.writeString(kPathSection, kGameInstallDirKey, EditInstall->text());
        m_directories.gameInstallDir = EditInstall->text();
        // If this write throws, the install directory has already changed in the settings and in
        // memory, while output and map keep their old values in both.
        ini.writeString(kPathSection, kDefaultOutputDirKey, EditOutput->text());
        m_directories.defaultOutputDir = EditOutput->text();
        ini.writeString(kPathSection, kDefaultMapDirKey, EditMap->text());
        m_directories.defaultMapDir = EditMap->text();
        accept();
    });
}

} // namespace tolvex
