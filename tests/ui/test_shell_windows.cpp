// The shell's windows on the offscreen platform: start-up with and without a settings file, the
// main window's controls and commands, the directory setup and its picker, the About box.
#include "support/fakedialogs.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/about.h"
#include "ui/directorylistbox.h"
#include "ui/formpath.h"
#include "ui/formpathdlg.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/mainwindow/windowpreset.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace tolvex;

namespace {

// Acts on the next modal window as soon as its event loop runs, as a user would.
class ModalDriver : public QObject {
public:
    // The constructor starts a timer that looks for an active modal window every 5 ms. Ticks
    // arrive only while an event loop runs, so the driver must exist before the call that blocks
    // in the dialog; the dialog's own loop then delivers them. The timer stops before m_act runs,
    // because the action may itself start another event loop, and a further tick there would run
    // the action a second time.
    explicit ModalDriver(std::function<void(QWidget*)> act) : m_act(std::move(act)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_timer.stop();
                ++seen;
                m_act(modal);
            }
        });
        m_timer.start(5);
    }
    // Becomes 1 when a modal window was handled and stays 0 when none came up, as the timer is not
    // started again. Tests compare it to prove that a window opened, or that none did.
    int seen = 0;

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

// Ends the modal loop of a QDialog, message boxes included, with Rejected. Drivers also use it for
// a window they did not expect, so that the blocked call returns and the test fails on its checks
// instead of hanging.
void rejectModal(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
}

// Searches the application's top-level widgets instead of taking a form, because the first-start
// test asks while the TMainForm constructor is still running and the caller has no finished form
// yet.
bool mainWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TMainForm*>(w) && w->isVisible())
            return true;
    return false;
}

// A bare file name: tests join it to their own temporary program directory, so no run sees
// another's settings.
const QString kSettings = QStringLiteral("tolvex.ini");

// QDesktopServices::setUrlHandler calls its receiver through a slot found by name. That is why
// this small class needs Q_OBJECT and why the method name must match the string "open" passed in
// aboutBoxLinksAndCloses.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

} // namespace

class TestAppWindow : public QObject {
    Q_OBJECT

    QString m_startDir;
    // Stands in for the user's message boxes and records what would have been shown. The forms and
    // pickers hold on to it by pointer or reference, so it lives in the test object and outlasts
    // the windows created inside the test functions.
    FakeUserDialogs m_dialogs;

    // Only the dialogs are replaced; the other services keep the defaults of MainFormServices. The
    // pointer stays valid over the whole run, since init() assigns a fresh value to the same
    // object.
    MainFormServices services() {
        MainFormServices s;
        s.dialogs = &m_dialogs;
        return s;
    }

private slots:
    // Qt Test calls this before each test function and, for data-driven ones, before each row. The
    // message record therefore starts empty each time, which the exact comparisons of
    // messages.lines() rely on.
    void init() {
        m_startDir = QDir::currentPath();
        m_dialogs = FakeUserDialogs();
    }
    // Runs after a failed test too. QCOMPARE and QVERIFY leave the test function at the first
    // failure, so restoring the directory at the end of a test would be skipped there. It is
    // needed because the directory list moves the whole process.
    void cleanup() { QDir::setCurrent(m_startDir); }

    // With no settings file in the empty program directory, the constructor of TMainForm itself
    // runs the setup, so the driver has to be created before the form. What the driver sees goes
    // into locals and is checked afterwards, because a failing check inside the lambda returns
    // only from the lambda.
    void firstStartShowsSetupBeforeMainWindow() {
        QTemporaryDir programDir;
        // Both start at the failing value, so the checks below cannot pass if the driver's action
        // did not run.
        bool wasSetup = false, mainShown = true;
        ModalDriver user([&](QWidget* modal) {
            auto* setup = qobject_cast<TFormPath*>(modal);
            wasSetup = setup != nullptr;
            mainShown = mainWindowVisible();
            if (!setup)
                return rejectModal(modal);
            QCOMPARE(setup->windowTitle(), QStringLiteral("Setup Directories"));
            // The fields are read-only for the keyboard, but setText still fills them, which
            // spares the test three trips through the pickers. None of these directories is
            // created here: OK asks for a complete set of paths and accepts these as they are.
            child<QLineEdit>(setup, "EditInstall")->setText(QStringLiteral("/games/q2"));
            child<QLineEdit>(setup, "EditOutput")->setText(QStringLiteral("/home/me/out"));
            child<QLineEdit>(setup, "EditMap")->setText(QStringLiteral("/games/q2/baseq2/maps"));
            child<QPushButton>(setup, "BtnOK")->click();
        });
        TMainForm form(services(), programDir.path());
        QCOMPARE(user.seen, 1);
        QVERIFY(wasSetup);
        QVERIFY(!mainShown);
        QCOMPARE(form.session().directories().gameInstallDir, QStringLiteral("/games/q2"));
        QCOMPARE(form.session().directories().defaultOutputDir, QStringLiteral("/home/me/out"));
        QCOMPARE(form.session().directories().defaultMapDir,
                 QStringLiteral("/games/q2/baseq2/maps"));
        // Compared as bytes, which fixes the order install, output, map and the CR LF line ends on
        // each platform, not only on Windows.
        QCOMPARE(
            readFile(programDir.filePath(kSettings)),
            QByteArray("[Path]\r\nGameInstallDir=/games/q2\r\nDefaultOutputDir=/home/me/out\r\n"
                       "DefaultMapDir=/games/q2/baseq2/maps\r\n"));
        // A failure prints the recorded messages, so the log tells what the setup complained
        // about.
        QVERIFY2(m_dialogs.messages.entries.isEmpty(),
                 qPrintable(m_dialogs.messages.lines().join(u'\n')));
    }

    // Rejecting the setup does not stop the start: the constructor still returns a usable form,
    // with empty directories. As no file is written, the next start is again one without settings.
    void setupClosedWithoutOkWritesNothing() {
        QTemporaryDir programDir;
        ModalDriver user(rejectModal);
        TMainForm form(services(), programDir.path());
        QCOMPARE(user.seen, 1);
        QVERIFY(!QFileInfo::exists(programDir.filePath(kSettings)));
        QVERIFY(form.session().directories().gameInstallDir.isEmpty());
        QVERIFY(form.session().directories().defaultMapDir.isEmpty());
    }

    // The first row lists its keys in another order than the program writes them, so they must be
    // found by name and not by position. The second has no [Path] section at all: the existence of
    // the file decides whether the setup is shown, not its contents.
    void startWithSettingsShowsNoSetup_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("dirs"); // install, output, map
        QTest::newRow("directories")
            << QByteArray(
                   "[Path]\r\nDefaultMapDir=/m\r\nGameInstallDir=/g\r\nDefaultOutputDir=/o\r\n")
            << QStringList{"/g", "/o", "/m"};
        QTest::newRow("only SFX") << QByteArray("[SFX]\r\nCaption=x\r\n")
                                  << QStringList{"", "", ""};
    }
    void startWithSettingsShowsNoSetup() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, dirs);
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), settings);
        // No window is expected, yet the driver is needed: should the setup open after all, it is
        // closed and seen becomes 1, where without a driver the constructor would wait for ever.
        ModalDriver user(rejectModal);
        TMainForm form(services(), programDir.path());
        QCOMPARE(user.seen, 0);
        QCOMPARE(form.session().directories().programDir, programDir.path());
        QCOMPARE((QStringList{form.session().directories().gameInstallDir,
                              form.session().directories().defaultOutputDir,
                              form.session().directories().defaultMapDir}),
                 dirs);
        // Reading must not rewrite the file. A start that saved its directories again would change
        // the key order of the first row and add a section to the second.
        QCOMPARE(readFile(programDir.filePath(kSettings)), settings);
        // The program directory holds nothing but the settings file, so the stock entries have to
        // be there without any data files beside it.
        QVERIFY(!form.session().stock().texture.entries().isEmpty());
    }

    // Fixes the look and state of a form that has just been built, before any list has an entry. A
    // [Path] section without keys is enough to keep the setup away.
    void initialControlStates() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "[Path]\r\n");
        TMainForm form(services(), programDir.path());
        QCOMPARE(form.windowTitle(), QStringLiteral("Tolvex v1.0"));

        // These tool buttons act on the map list, the push buttons further down on the include
        // list. In both sets Add and Load are usable from the start, while Delete, Clear and Save
        // wait until there is an entry to act on.
        const struct {
            const char* name;
            const char* caption;
            bool enabled;
        } buttons[] = {
            {"SpdBtnAdd", "Add", true},    {"SpdBtnDelete", "Delete", false},
            {"SpdBtnLoad", "Load", true},  {"SpdBtnClear", "Clear", false},
            {"SpdBtnSave", "Save", false},
        };
        for (const auto& b : buttons) {
            auto* button = form.findChild<QToolButton*>(QLatin1String(b.name));
            // QVERIFY2 names the missing control; a plain check would report only the source line,
            // which is the same for the whole table.
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QLatin1String(b.caption));
            QCOMPARE(button->isEnabled(), b.enabled);
            QCOMPARE(button->size(), QSize(41, 17));
            // The tool buttons take no focus at all, whereas the push buttons and tick boxes below
            // are only barred from the Tab order and may still take focus by a click.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        const struct {
            const char* name;
            const char* caption;
            bool enabled;
        } pushButtons[] = {
            {"BtnAdd", "Add", true},   {"BtnDelete", "Delete", false}, {"BtnClear", "Clear", false},
            {"BtnLoad", "Load", true}, {"BtnSave", "Save", false},
        };
        // Starts at -1 so that a first button at y = 0 still passes. The comparison is strict, so
        // two buttons side by side at the same height fail; the table must therefore be kept in
        // screen order.
        int lastTop = -1;
        for (const auto& b : pushButtons) {
            auto* button = form.findChild<QPushButton*>(QLatin1String(b.name));
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QLatin1String(b.caption));
            QCOMPARE(button->isEnabled(), b.enabled);
            QCOMPARE(button->size(), QSize(51, 17));
            QVERIFY(!(button->focusPolicy() & Qt::TabFocus));
            QVERIFY(button->y() > lastTop); // top to bottom in this order
            lastTop = button->y();
        }
        const struct {
            const char* name;
            const char* caption;
            bool ticked;
        } boxes[] = {
            {"CBSky", "Sky", true},  {"CBSounds", "Sounds", true}, {"CBTextures", "Textures", true},
            {"CBBsp", ".bsp", true}, {"CBMap", ".map", false},     {"CBFileId", ".txt", false},
        };
        for (const auto& b : boxes) {
            auto* box = form.findChild<QCheckBox*>(QLatin1String(b.name));
            QVERIFY2(box, b.name);
            QCOMPARE(box->text(), QLatin1String(b.caption));
            QCOMPARE(box->isChecked(), b.ticked);
            QVERIFY(!(box->focusPolicy() & Qt::TabFocus));
        }
        // The parents show which group a box belongs to: one box of each group is checked here,
        // and the titles of both groups follow.
        QCOMPARE(child<QCheckBox>(form, "CBSky")->parent(), child<QGroupBox>(form, "GBCheckFor"));
        QCOMPARE(child<QCheckBox>(form, "CBFileId")->parent(), child<QGroupBox>(form, "GBInclude"));
        QCOMPARE(child<QGroupBox>(form, "GBCheckFor")->title(), QStringLiteral("Check For"));
        QCOMPARE(child<QGroupBox>(form, "GBInclude")->title(), QStringLiteral("Include"));

        // Only the presence of these names is checked, as plain widgets; the lookups below rely on
        // some of them with their exact type.
        for (const char* name :
             {"StatusBar", "PanelL", "PanelLT", "PanelLB", "ListBoxMaps", "PanelR", "PanelRT",
              "PanelRTT", "SortGridFiles", "PanelRB", "PanelRBR", "Image", "PanelRBL", "PanelRBLR",
              "PanelRBLL", "PanelRBLLT", "ListBoxInclude"})
            QVERIFY2(form.findChild<QWidget*>(QLatin1String(name)), name);
        QCOMPARE(child<QFrame>(form, "PanelL")->maximumWidth(), 161);
        QCOMPARE(child<QFrame>(form, "PanelLB")->maximumHeight(), 210);
        QCOMPARE(child<QFrame>(form, "PanelRB")->maximumHeight(), 146);
        QCOMPARE(child<QFrame>(form, "PanelRBR")->maximumWidth(), 143);
        QCOMPARE(child<QFrame>(form, "PanelRBLR")->maximumWidth(), 64);
        QCOMPARE(child<QStatusBar>(form, "StatusBar")->maximumHeight(), 19);
        QCOMPARE(child<QLabel>(form, "PanelRTT")->text(), QStringLiteral("PACKAGE CONTENTS"));
        QCOMPARE(child<QLabel>(form, "PanelRBLLT")->text(), QStringLiteral("Also Include ..."));
        QCOMPARE(child<QListWidget>(form, "ListBoxMaps")->toolTip(), QStringLiteral("Map List"));
        QCOMPARE(child<QListWidget>(form, "ListBoxInclude")->toolTip(),
                 QStringLiteral("Include List"));
        QCOMPARE(child<QFrame>(form, "PanelRBR")->toolTip(), QStringLiteral("Image Preview"));
        QCOMPARE(child<QListWidget>(form, "ListBoxMaps")->selectionMode(),
                 QAbstractItemView::ExtendedSelection);
        QVERIFY(form.session().mapList().isEmpty());
        QVERIFY(form.session().includeList().isEmpty());
        QVERIFY(child<QStatusBar>(form, "StatusBar")->currentMessage().isEmpty());
        QVERIFY(child<QLabel>(form, "Image")->pixmap().isNull());

        // The grid: a title row over one empty row.
        QCOMPARE(gridModel(form)->gridRowCount(), 2);
        QCOMPARE(gridModel(form)->columnCount(), 4);
        // Row 0 of the grid model is the title row and counts in gridRowCount(), so an empty
        // package has two rows: the titles and one blank row 1.
        const char* titles[] = {"File Name", "Type", "Directory", "Exists"};
        const int widths[] = {110, 48, 230, 2000};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(gridModel(form)->cell(0, c), QLatin1String(titles[c]));
            QVERIFY(gridModel(form)->cell(1, c).isEmpty());
            QCOMPARE(child<QTableView>(form, "SortGridFiles")->columnWidth(c), widths[c]);
        }

        // The menu, exactly: captions, order, the tick item, no shortcuts.
        const QList<QPair<QMenu*, QStringList>> menus = {
            {child<QMenu>(form, "MMFile"), {"Make &Zip...", "", "E&xit"}},
            {child<QMenu>(form, "MMOption"),
             {"&Directories...", "Sf&x...", "&Auto Convert to Sfx", "&Extended Search"}},
            {child<QMenu>(form, "MMWindow"), {"640x480", "800x600", "1024x768"}},
            {child<QMenu>(form, "MMhelp"), {"About..."}},
        };
        QStringList titlesSeen;
        for (QAction* top : form.menuBar()->actions())
            titlesSeen << top->text();
        QCOMPARE(titlesSeen, QStringList({"&File", "&Option", "&Window", "&Help"}));
        for (const auto& [menu, items] : menus) {
            QStringList texts;
            for (QAction* a : menu->actions()) {
                // A separator is noted as an empty string, so its place counts as well: File must
                // read "Make &Zip...", "", "E&xit".
                texts << (a->isSeparator() ? QString() : a->text());
                QVERIFY(a->shortcut().isEmpty());
                // Comparing the action's pointer makes this exact in both directions: MMFileZip
                // must be disabled, and any other disabled entry fails. The next check works the
                // same way for the two entries that carry a tick. The separator passes both, being
                // enabled and not checkable.
                QCOMPARE(a->isEnabled(), a != child<QAction>(form, "MMFileZip"));
                QCOMPARE(a->isCheckable(), a == child<QAction>(form, "MMOptionAutoSfx") ||
                                               a == child<QAction>(form, "MMOptionExtended"));
            }
            QCOMPARE(texts, items);
        }
        QVERIFY(child<QAction>(form, "N1")->isSeparator());
        QVERIFY(!child<QAction>(form, "MMOptionAutoSfx")->isChecked());
        QVERIFY(!child<QAction>(form, "MMOptionExtended")->isChecked());
        QVERIFY(child<QAction>(form, "MMFileZip")->objectName() == QStringLiteral("MMFileZip"));
        QVERIFY(child<QAction>(form, "MMHelpAbout")->objectName() == QStringLiteral("MMHelpAbout"));
    }

    // The lists are changed straight in the session, so the test itself asks the panels to catch
    // up: first the show step, which refills the list widget, then the update step, which sets the
    // buttons. The lists go from empty to filled and back, so that buttons which only ever switch
    // on would be caught.
    void listButtonsFollowTheLists() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "");
        TMainForm form(services(), programDir.path());
        form.session().addMapName(QStringLiteral("q2dm1.bsp"));
        mapListPanel(form)->showMapList();
        mapListPanel(form)->UpdateMapListButtons();
        for (QWidget* w : {static_cast<QWidget*>(child<QToolButton>(form, "SpdBtnDelete")),
                           static_cast<QWidget*>(child<QToolButton>(form, "SpdBtnSave")),
                           static_cast<QWidget*>(child<QToolButton>(form, "SpdBtnClear"))})
            QVERIFY(w->isEnabled());
        // The map list now has an entry and the include list has none, so its Delete must stay
        // off: the two sets of buttons do not follow each other. The lookup starts at the include
        // panel to reach that panel's own button.
        QVERIFY(!child<QPushButton>(includeListPanel(form), "BtnDelete")->isEnabled());
        QCOMPARE(listTexts(child<QListWidget>(form, "ListBoxMaps")), QStringList({"q2dm1.bsp"}));
        // Added with b before a on purpose: the include list keeps the order of adding, and a
        // sorting list would swap the two in the comparison below.
        form.session().addFileRule(QStringLiteral("/baseq2/b.txt"));
        form.session().addFileRule(QStringLiteral("/baseq2/a.txt"));
        includeListPanel(form)->showIncludeList();
        includeListPanel(form)->UpdateIncludeListButtons();
        QVERIFY(child<QPushButton>(includeListPanel(form), "BtnDelete")->isEnabled() &&
                child<QPushButton>(includeListPanel(form), "BtnSave")->isEnabled() &&
                child<QPushButton>(includeListPanel(form), "BtnClear")->isEnabled());
        QCOMPARE(listTexts(child<QListWidget>(form, "ListBoxInclude")),
                 QStringList({"/baseq2/b.txt", "/baseq2/a.txt"}));
        form.session().clearMaps();
        // The rules are withdrawn by their positions, 0 and 1, which empties the include list.
        form.session().withdrawRules({0, 1});
        mapListPanel(form)->showMapList();
        includeListPanel(form)->showIncludeList();
        mapListPanel(form)->UpdateMapListButtons();
        includeListPanel(form)->UpdateIncludeListButtons();
        QVERIFY(!child<QToolButton>(form, "SpdBtnDelete")->isEnabled() &&
                !child<QToolButton>(form, "SpdBtnSave")->isEnabled() &&
                !child<QToolButton>(form, "SpdBtnClear")->isEnabled());
        QVERIFY(!child<QPushButton>(includeListPanel(form), "BtnDelete")->isEnabled() &&
                !child<QPushButton>(includeListPanel(form), "BtnSave")->isEnabled() &&
                !child<QPushButton>(includeListPanel(form), "BtnClear")->isEnabled());
        // Add must survive the empty state, or there would be no way to fill the lists again.
        QVERIFY(child<QPushButton>(includeListPanel(form), "BtnAdd")->isEnabled() &&
                child<QToolButton>(form, "SpdBtnAdd")->isEnabled());
    }

    // QAction::trigger() flips a checkable action by itself before it emits triggered, so a
    // handler that flipped it again would undo the choice. A direct call to MMOptionAutoSfxClick
    // has no such flip before it and must still change the tick. The states run off, on, off, on.
    void autoSfxTickFlipsOncePerChoice() {
        QTemporaryDir programDir;
        // Even an empty file counts as settings. Without it the constructor would open the setup
        // and, as there is no ModalDriver here, wait in it.
        writeFile(programDir.filePath(kSettings), "");
        TMainForm form(services(), programDir.path());
        child<QAction>(form, "MMOptionAutoSfx")->trigger();
        QVERIFY(child<QAction>(form, "MMOptionAutoSfx")->isChecked());
        child<QAction>(form, "MMOptionAutoSfx")->trigger();
        QVERIFY(!child<QAction>(form, "MMOptionAutoSfx")->isChecked());
        form.MMOptionAutoSfxClick();
        QVERIFY(child<QAction>(form, "MMOptionAutoSfx")->isChecked());
    }

    void presetsSetTheOuterBounds() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "");
        TMainForm form(services(), programDir.path());
        form.show();
        // The frame around a window is known only once the window system has shown it, and
        // frameGeometry() includes that frame.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // The form starts with the 640 x 480 preset, before any menu choice. The comparisons retry
        // because a window system may apply a new geometry only after some events have been
        // processed.
        QTRY_COMPARE(form.frameGeometry(), windowPresetBounds(screen, 640, 480));
        child<QAction>(form, "MMWindow1024")->trigger();
        QTRY_COMPARE(form.frameGeometry(), windowPresetBounds(screen, 1024, 768));
        child<QAction>(form, "MMWindow800")->trigger();
        QTRY_COMPARE(form.frameGeometry(), windowPresetBounds(screen, 800, 600));
    }

    // A map name that was not saved is in the list, yet the form closes at once, without a
    // question and without a message. The file listing at the end shows that nothing was written
    // on the way out either.
    void exitClosesWithoutAsking() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "");
        TMainForm form(services(), programDir.path());
        form.show();
        form.session().addMapName(QStringLiteral("q2dm1.bsp"));
        mapListPanel(form)->showMapList();
        child<QAction>(form, "MMFileExit")->trigger();
        QVERIFY(!form.isVisible());
        QVERIFY(m_dialogs.messages.entries.isEmpty());
        QCOMPARE(QDir(programDir.path()).entryList(QDir::Files), QStringList({kSettings}));
    }

    void directoriesMenuOpensTheStoredValues() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "[Path]\r\nGameInstallDir=/stored\r\n");
        TMainForm form(services(), programDir.path());
        // Makes the value in use differ from the one in the file, so the test can tell which of
        // them the setup shows. It must be the file's "/stored", and cancelling must leave
        // "/in-use" in the session.
        form.session().directories().gameInstallDir = QStringLiteral("/in-use");
        QString shown;
        ModalDriver user([&](QWidget* modal) {
            // For any other window shown stays empty, and the comparison below fails.
            if (auto* setup = qobject_cast<TFormPath*>(modal))
                shown = child<QLineEdit>(setup, "EditInstall")->text();
            rejectModal(modal);
        });
        child<QAction>(form, "MMOptionDir")->trigger();
        QCOMPARE(user.seen, 1);
        QCOMPARE(shown, QStringLiteral("/stored"));
        QCOMPARE(form.session().directories().gameInstallDir, QStringLiteral("/in-use"));
    }

    // --- directory setup

    void setupOkChecksInOrder_data() {
        // The first gap in the order install, output, map decides, and only that one is reported:
        // with all three empty the message is still the one about the install directory alone.
        QTest::addColumn<QStringList>("fields"); // install, output, map
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty")
            << QStringList{"", "", ""} << "Error: Incomplete Quake 2 Install Directory!";
        QTest::newRow("only map") << QStringList{"", "", "/m"}
                                  << "Error: Incomplete Quake 2 Install Directory!";
        QTest::newRow("install and map")
            << QStringList{"/g", "", "/m"} << "Error: Incomplete Output Directory!";
        QTest::newRow("install and output")
            << QStringList{"/g", "/o", ""} << "Error: Incomplete Map Directory!";
    }
    // Works on the setup window alone, without a main form and without exec(): click() runs the OK
    // handler directly. The result of a QDialog that was not finished equals Rejected, so that
    // comparison means that OK did not accept.
    void setupOkChecksInOrder() {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QTemporaryDir programDir;
        WorkingDirectories state;
        state.programDir = programDir.path();
        TFormPath setup(state, m_dialogs);
        child<QLineEdit>(setup, "EditInstall")->setText(fields[0]);
        child<QLineEdit>(setup, "EditOutput")->setText(fields[1]);
        child<QLineEdit>(setup, "EditMap")->setText(fields[2]);
        child<QPushButton>(setup, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines(), QStringList{message});
        QCOMPARE(setup.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(programDir.filePath(kSettings)));
        // The fields cannot be typed into; for a user their contents come from the pickers.
        QVERIFY(child<QLineEdit>(setup, "EditInstall")->isReadOnly() &&
                child<QLineEdit>(setup, "EditMap")->isReadOnly() &&
                child<QLineEdit>(setup, "EditOutput")->isReadOnly());
    }

    // The order behind OK matters here: the directories reach the shared state only when the file
    // has been written. After a failed write the state must still be empty, or the session would
    // use directories that the next start does not know.
    void unwritableSettingsKeepSetupOpen() {
        QTemporaryDir programDir;
        // A folder of that name also defeats a user with administrator rights, for whom taking
        // away write permission would change nothing.
        QVERIFY(QDir(programDir.path()).mkdir(kSettings)); // a folder where the file should be
        WorkingDirectories state;
        state.programDir = programDir.path();
        TFormPath setup(state, m_dialogs);
        child<QLineEdit>(setup, "EditInstall")->setText(QStringLiteral("/g"));
        child<QLineEdit>(setup, "EditOutput")->setText(QStringLiteral("/o"));
        child<QLineEdit>(setup, "EditMap")->setText(QStringLiteral("/m"));
        child<QPushButton>(setup, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines(),
                 QStringList{"Error: Unable to write to " +
                             QDir::toNativeSeparators(programDir.filePath(kSettings)) + "."});
        QCOMPARE(m_dialogs.messages.entries.first().kind, MessageKind::Unexpected);
        QCOMPARE(setup.result(), int(QDialog::Rejected));
        QVERIFY(state.gameInstallDir.isEmpty() && state.defaultOutputDir.isEmpty() &&
                state.defaultMapDir.isEmpty());
    }

    // The two rows separate filling from overwriting: the install picker derives a map directory
    // only for an empty field and leaves a value that is already there.
    void installPickerFillsTheMapField_data() {
        QTest::addColumn<QString>("mapBefore");
        QTest::newRow("map field empty") << QString();
        QTest::newRow("map field kept") << QStringLiteral("/somewhere/maps");
    }
    void installPickerFillsTheMapField() {
        QFETCH(QString, mapBefore);
        QTemporaryDir programDir, install;
        // This file alone satisfies the install picker's check, on Windows and elsewhere, so its
        // OK button closes the picker without a warning.
        writeFile(install.filePath(QStringLiteral("QUAKE2.EXE")), "MZ");
        WorkingDirectories state;
        state.programDir = programDir.path();
        TFormPath setup(state, m_dialogs);
        child<QLineEdit>(setup, "EditInstall")->setText(install.path());
        child<QLineEdit>(setup, "EditMap")->setText(mapBefore);
        QString startedAt;
        bool createHidden = false;
        ModalDriver user([&](QWidget* modal) {
            auto* picker = qobject_cast<TFormPathDlg*>(modal);
            if (!picker)
                return rejectModal(modal);
            startedAt = picker->directory();
            // isHidden() asks whether a widget was hidden itself, while isVisible() would also
            // depend on the windows around it. Choosing the game's directory offers no way to
            // create a folder.
            createHidden = child<QLineEdit>(picker, "EditDir")->isHidden() &&
                           child<QPushButton>(picker, "BtnCreate")->isHidden();
            child<QPushButton>(picker, "BtnOK")->click();
        });
        // This click returns only after the picker has closed; until then the driver above acts
        // from within the picker's event loop.
        child<QPushButton>(setup, "BtnInstall")->click();
        QCOMPARE(user.seen, 1);
        // The picker gives its directory as the system writes it ("\\" between parts on Windows).
        const QString installDir = QDir::toNativeSeparators(install.path());
        QCOMPARE(startedAt, installDir);
        QVERIFY(createHidden);
        QCOMPARE(child<QLineEdit>(setup, "EditInstall")->text(), installDir);
        // With an install directory of /tmp/x and an empty map field, the field becomes
        // /tmp/x/baseq2/maps. That folder does not exist in this test, so the path is composed
        // without looking for it.
        QCOMPARE(child<QLineEdit>(setup, "EditMap")->text(),
                 mapBefore.isEmpty() ? installDir + QDir::toNativeSeparators("/baseq2/maps")
                                     : mapBefore);
        QVERIFY(m_dialogs.messages.entries.isEmpty());
        // Picking a directory moves the whole process there, which is why cleanup() restores it.
        // The program directory in the state is kept apart from this, so the settings file still
        // goes to its old place.
        QCOMPARE(QDir::currentPath(), install.path());
        QCOMPARE(state.programDir, programDir.path());
    }

    void otherPickersStartWhereTheirFieldSays_data() {
        QTest::addColumn<QString>("ownField"); // "install", "missing", "existing" or empty
        QTest::addColumn<QString>("startsAt"); // "install", "cwd", "own"
        QTest::newRow("empty field starts at install") << QString() << "install";
        QTest::newRow("missing directory starts at cwd") << "missing"
                                                         << "cwd";
        QTest::newRow("existing directory starts there") << "existing"
                                                         << "own";
    }
    // The start directory is chosen in three steps: an empty field falls back to the install
    // field, a path that does not exist to the process directory, and an existing one is used
    // itself. Four separate temporary directories keep the possible answers apart.
    void otherPickersStartWhereTheirFieldSays() {
        QFETCH(QString, ownField);
        QFETCH(QString, startsAt);
        QTemporaryDir programDir, install, own, cwd;
        QDir::setCurrent(cwd.path());
        WorkingDirectories state;
        state.programDir = programDir.path();
        TFormPath setup(state, m_dialogs);
        child<QLineEdit>(setup, "EditInstall")->setText(install.path());
        // When ownField is empty neither branch applies, and EditOutput stays as empty as it was
        // created.
        if (ownField == QLatin1String("missing"))
            child<QLineEdit>(setup, "EditOutput")->setText(own.filePath(QStringLiteral("gone")));
        else if (ownField == QLatin1String("existing"))
            child<QLineEdit>(setup, "EditOutput")->setText(own.path());
        QString startedAt, caption;
        bool createShown = false;
        ModalDriver user([&](QWidget* modal) {
            auto* picker = qobject_cast<TFormPathDlg*>(modal);
            if (picker) {
                startedAt = picker->directory();
                caption = picker->windowTitle();
                createShown = !child<QLineEdit>(picker, "EditDir")->isHidden() &&
                              !child<QPushButton>(picker, "BtnCreate")->isHidden();
            }
            rejectModal(modal); // closed by the window system: the field still takes the directory
        });
        child<QPushButton>(setup, "BtnOutput")->click();
        QCOMPARE(user.seen, 1);
        QCOMPARE(caption, QStringLiteral("Select Default Output Directory"));
        QVERIFY(createShown);
        const QString expected = startsAt == QLatin1String("install") ? install.path()
                                 : startsAt == QLatin1String("own")   ? own.path()
                                                                      : cwd.path();
        QCOMPARE(startedAt, QDir::toNativeSeparators(expected));
        // In the "missing" row this also replaces the path to "gone": the field ends with the
        // process directory, although the picker was rejected.
        QCOMPARE(child<QLineEdit>(setup, "EditOutput")->text(), QDir::toNativeSeparators(expected));
        // The output picker leaves the map field alone; deriving a map directory belongs to the
        // install picker.
        QVERIFY(child<QLineEdit>(setup, "EditMap")->text().isEmpty());
    }

    // The caption passed to the constructor selects the behaviour: kInstallCaption turns on
    // install mode, in which OK looks for the game first, and another caption makes OK accept any
    // directory, even an empty one. The pickers are not shown; the clicks reach their handlers
    // directly.
    void installPickerWantsTheGame() {
        QTemporaryDir empty, linuxInstall;
        // The mixed case is deliberate: where a baseq2 folder counts as an installation, it is
        // found whatever its letter case.
        QVERIFY(QDir(linuxInstall.path()).mkdir(QStringLiteral("BaseQ2")));
        TFormPathDlg picker(QLatin1String(TFormPathDlg::kInstallCaption), m_dialogs);
        QVERIFY(picker.installMode());
        child<DirectoryListBox>(picker, "DirectoryListBox")->setDirectory(empty.path());
        child<QPushButton>(picker, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines(),
                 QStringList{"Warning: Can not locate quake2.exe in your selected directory, "
                             "\nplease try again!"});
        // The refusal leaves the picker unfinished, so the same one can be sent to another
        // directory and tried again.
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        child<DirectoryListBox>(picker, "DirectoryListBox")->setDirectory(linuxInstall.path());
        child<QPushButton>(picker, "BtnOK")->click();
#ifdef Q_OS_WIN
        // On Windows the game is its quake2.exe, in any letter case; a baseq2 folder is not.
        QCOMPARE(m_dialogs.messages.entries.size(), 2);
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        writeFile(linuxInstall.filePath(QStringLiteral("QUAKE2.EXE")), "MZ");
        child<QPushButton>(picker, "BtnOK")->click();
#endif
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // The number of warnings so far depends on the platform, 2 on Windows and 1 elsewhere.
        // Keeping it lets the last check say "no further warning" for both.
        const qsizetype warnings = m_dialogs.messages.entries.size();

        TFormPathDlg other(QStringLiteral("Select Default Map Directory"), m_dialogs);
        QVERIFY(!other.installMode());
        child<DirectoryListBox>(other, "DirectoryListBox")->setDirectory(empty.path());
        child<QPushButton>(other, "BtnOK")->click();
        QCOMPARE(other.result(), int(QDialog::Accepted));
        QCOMPARE(m_dialogs.messages.entries.size(), warnings);
    }

    // The picker's size is its outer size, frame included, centred on the screen; a mount point
    // with a long name does not widen it.
    void pickerHasItsOuterSize_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("install") << QString::fromLatin1(TFormPathDlg::kInstallCaption);
        QTest::newRow("map directory") << QStringLiteral("Select Default Map Directory");
    }
    void pickerHasItsOuterSize() {
        QFETCH(QString, caption);
        TFormPathDlg picker(caption, m_dialogs);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // moveCenter keeps the size of 319 x 298 and works in whole pixels. On a screen of 800 x
        // 800 the centre is (399, 399), which puts the top left corner at (240, 251). The whole
        // screen counts, with no space taken off for task bars.
        QRect outer(0, 0, 319, 298);
        outer.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
        QTRY_COMPARE(picker.frameGeometry(), outer);
    }

    // The list box, the path line, the drive box and the process's current directory have to move
    // together; after the moves the test looks at these places and counts the signals.
    void folderListMovesTheProcessDirectory() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("a/b")));
        // The capital C makes the order visible: sorted by character code, "C" would come before
        // "b".
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("a/C")));
        TFormPathDlg picker(QStringLiteral("Select Default Map Directory"), m_dialogs);
        auto* folders = child<DirectoryListBox>(picker, "DirectoryListBox");
        auto* drives = child<DriveComboBox>(picker, "DriveComboBox");
        QSignalSpy changes(folders, &DirectoryListBox::directoryChanged);
        folders->setDirectory(root.filePath(QStringLiteral("a")));
        QCOMPARE(QDir::currentPath(), root.filePath(QStringLiteral("a")));
        QCOMPARE(child<QLineEdit>(picker, "EditCurrDir")->text(),
                 QDir::toNativeSeparators(root.filePath("a")));
        QCOMPARE(changes.count(), 1);
        // The chain from the root down, then the sub-folders, letter case ignored in their order.
        QStringList paths;
        for (int i = 0; i < folders->count(); ++i)
            paths << DirectoryListBox::entryPath(folders->item(i));
        QCOMPARE(paths.first(), QDir::toNativeSeparators(QDir::rootPath()));
        // The current directory is followed by its two sub-folders, so these are the last three
        // entries. The number of entries before them depends on where the temporary directory
        // lies.
        QCOMPARE(paths.mid(paths.size() - 3),
                 QStringList({QDir::toNativeSeparators(root.filePath("a")),
                              QDir::toNativeSeparators(root.filePath("a/b")),
                              QDir::toNativeSeparators(root.filePath("a/C"))}));
        // Opening an entry (a double-click) moves there.
        emit folders->itemDoubleClicked(folders->item(paths.size() - 1));
        QCOMPARE(picker.directory(), QDir::toNativeSeparators(root.filePath("a/C")));
        QCOMPARE(QDir::currentPath(), root.filePath(QStringLiteral("a/C")));
        QCOMPARE(child<QLineEdit>(picker, "EditCurrDir")->text(),
                 QDir::toNativeSeparators(root.filePath("a/C")));
        // A path that names no directory changes nothing.
        folders->setDirectory(root.filePath(QStringLiteral("none")));
        QCOMPARE(picker.directory(), QDir::toNativeSeparators(root.filePath("a/C")));
        // Two signals for two real moves, to a and to a/C: the refused path emitted none.
        QCOMPARE(changes.count(), 2);
        QVERIFY(drives->count() >= 1);
        QCOMPARE(drives->drive(), DriveComboBox::rootOf(root.path()));

        // Choosing a drive goes to its current directory: where the process is when that is on
        // it; on Windows the one the system keeps for each drive (here: the folder of the data
        // files, on the drive of the checkout, visited before); else its root.
        QHash<QString, QString> current;
#ifdef Q_OS_WIN
        const QString elsewhere = sourceDataDir();
        // When the checkout and the temporary directory share a drive there is no second directory
        // to remember, and current stays empty.
        if (DriveComboBox::rootOf(elsewhere) != DriveComboBox::rootOf(root.path())) {
            folders->setDirectory(elsewhere);
            current.insert(DriveComboBox::rootOf(elsewhere), elsewhere);
            folders->setDirectory(root.filePath(QStringLiteral("a/C")));
        }
        QVERIFY(drives->count() >= 2); // a drive of the system and wine's Z:
#endif
        for (int i = 0; i < drives->count(); ++i) {
            // Read anew in each pass, because the previous pass has moved the process to another
            // drive.
            const QString here = QDir::currentPath();
            const QString drive = drives->itemData(i).toString();
            drives->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by
            // the user, so the test sends it itself.
            emit drives->activated(i);
            // If the process is at /tmp/r/a/C and the drive is /, it stays at /tmp/r/a/C. For
            // another drive the directory remembered above is expected, and without one the
            // drive's root.
            const QString expected = DriveComboBox::rootOf(here) == drive
                                         ? here
                                         : current.value(drive, QDir::cleanPath(drive));
            QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(picker.directory())), expected);
            QCOMPARE(drives->drive(), drive);
        }
    }

    // The keyboard goes down level by level: Enter opens the highlighted entry and leaves the
    // picker open, a single click only highlights, and OK takes the current directory.
    void enterOpensAndOkAccepts() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("a/b/c")));
        TFormPathDlg picker(QStringLiteral("Select Default Map Directory"), m_dialogs);
        picker.setDirectory(root.path());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto* folders = child<DirectoryListBox>(picker, "DirectoryListBox");
        // Focus arrives with the window's activation, some events after the window is exposed,
        // hence the retry. The key presses below assume that the list has it.
        QTRY_COMPARE(QApplication::focusWidget(), folders); // where the keyboard starts
        for (const char* below : {"a", "a/b"}) {
            QTest::keyClick(folders, Qt::Key_Down); // from the current directory to its folder
            // In a dialog an unhandled Enter would press the default button and close the window.
            // The list has to consume the key, and the visibility check would notice if it did
            // not.
            QTest::keyClick(folders, Qt::Key_Return);
            QVERIFY(picker.isVisible());
            QCOMPARE(picker.directory(),
                     QDir::toNativeSeparators(root.filePath(QLatin1String(below))));
            QCOMPARE(child<QLineEdit>(picker, "EditCurrDir")->text(),
                     QDir::toNativeSeparators(root.filePath(QLatin1String(below))));
        }
        // The last entry is the only sub-folder of a/b, namely c.
        QListWidgetItem* c = folders->item(folders->count() - 1);
        // An item view receives its mouse events in the viewport, and visualItemRect gives
        // positions in the viewport's coordinates, so the click goes there and not to the list
        // itself.
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                          folders->visualItemRect(c).center());
        QCOMPARE(folders->currentItem(), c);
        QCOMPARE(picker.directory(),
                 QDir::toNativeSeparators(root.filePath(QStringLiteral("a/b"))));
        // The Enter key of the number pad is a key of its own in Qt, apart from Key_Return used
        // above, and must open the entry as well.
        QTest::keyClick(folders, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(picker.directory(),
                 QDir::toNativeSeparators(root.filePath(QStringLiteral("a/b/c"))));
        QVERIFY(picker.isVisible());
        child<QPushButton>(picker, "BtnOK")->click();
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.directory(),
                 QDir::toNativeSeparators(root.filePath(QStringLiteral("a/b/c"))));
    }

    // The name field is emptied after success, after a refused character and after the name of an
    // existing folder, which passes without a message. Only when the system fails to create the
    // folder does the name stay, here because a file already has it.
    void createMakesAFolderHere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("madeFolder");
        QTest::addColumn<QString>("fieldAfter");
        const QString refusal = QStringLiteral("Error: Can't contain \\ / : * ? \" < > |");
        QTest::newRow("new name") << "maps" << QString() << true << QString();
        QTest::newRow("slash") << "a/b" << refusal << false << QString();
        QTest::newRow("colon") << "c:" << refusal << false << QString();
        QTest::newRow("bar") << "x|y" << refusal << false << QString();
        QTest::newRow("existing folder") << "old" << QString() << false << QString();
        QTest::newRow("a file of that name")
            << "file"
            << "Error: Cannot create directory." << false << "file";
        QTest::newRow("empty") << QString() << QString() << false << QString();
    }
    void createMakesAFolderHere() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, madeFolder);
        QFETCH(QString, fieldAfter);
        QTemporaryDir here;
        QVERIFY(QDir(here.path()).mkdir(QStringLiteral("old")));
        writeFile(here.filePath(QStringLiteral("file")), "x");
        TFormPathDlg picker(QStringLiteral("Select Default Output Directory"), m_dialogs);
        auto* folders = child<DirectoryListBox>(picker, "DirectoryListBox");
        folders->setDirectory(here.path());
        // Starts with two entries, "old" and "file". Counting them again afterwards also catches a
        // folder made by mistake from part of a refused name, such as "a" from "a/b".
        const QStringList before =
            QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        child<QLineEdit>(picker, "EditDir")->setText(name);
        child<QPushButton>(picker, "BtnCreate")->click();
        QCOMPARE(m_dialogs.messages.lines(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(child<QLineEdit>(picker, "EditDir")->text(), fieldAfter);
        // Creating a folder does not enter it: the picker and the process stay where they were.
        QCOMPARE(picker.directory(), QDir::toNativeSeparators(here.path()));
        QCOMPARE(QDir::currentPath(), here.path());
        const QStringList after =
            QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(after.size(), before.size() + (madeFolder ? 1 : 0));
        if (madeFolder) {
            QVERIFY(QFileInfo(here.filePath(name)).isDir());
            // The new folder must show up in the list without a change of directory, so the list
            // has to be read again after the creation.
            QStringList shown;
            for (int i = 0; i < folders->count(); ++i)
                shown << DirectoryListBox::entryPath(folders->item(i));
            QVERIFY(shown.contains(QDir::toNativeSeparators(here.filePath(name))));
        }
    }

    // --- About box

    // Qt's file dialogs show each type's display text as given (not its masks a second time),
    // filter by its masks, and tell which type was chosen. (Qt's own dialog: Windows shows its
    // native one, which a test cannot drive.)
    void fileDialogsShowTheTypesAsGiven() {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.zip"), "");
        writeFile(dir.filePath("b.pkz"), "");
        FileDialogOptions options;
        options.title = QStringLiteral("Save to ...");
        options.directory = dir.path();
        // Display texts and masks alternate, separated by bars, so these six parts make three
        // types. The masks of one type are separated by semicolons.
        options.filter = QStringLiteral("Zip Files (*.zip)|*.zip|Quake 2 pack (*.pkz)|*.pkz|"
                                        "All map files (*.bsp;*.map)|*.bsp;*.map");
        options.defaultExtension = QStringLiteral("zip");
        const std::unique_ptr<QFileDialog> dialog(fileDialog(nullptr, options));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->show();
        // fileTypeCombo, and further down listView and fileNameEdit, are the object names that Qt
        // gives to the parts of its own dialog. They exist only because the native one is switched
        // off above.
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QStringList types;
        for (int i = 0; i < combo->count(); ++i)
            types << combo->itemText(i);
        QCOMPARE(types, QStringList({"Zip Files (*.zip)", "Quake 2 pack (*.pkz)",
                                     "All map files (*.bsp;*.map)"}));
        // The user picks the pack's type: the folder is listed, and filtered again, in the
        // background.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
        // The type is counted from 0, as in the combo box: 1 is the pack.
        QCOMPARE(chosenFilterType(*dialog, options), 1);
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // Reads the names below the view's root index, which is the folder shown; the model itself
        // also holds the folders above it.
        const auto listed = [files] {
            QStringList names;
            for (int i = 0; i < files->model()->rowCount(files->rootIndex()); ++i)
                names << files->model()->index(i, 0, files->rootIndex()).data().toString();
            return names;
        };
        QTRY_COMPARE(listed(), QStringList{"b.pkz"});
        // A name typed without extension takes the chosen type's.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("xmap");
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is still virtual, so QFileDialog's version runs, with its check of the name and
        // its extension.
        static_cast<QDialog*>(dialog.get())->accept(); // as its Save button does
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The default extension in the options is zip, so the ending pkz can only come from the
        // type chosen in the combo box.
        QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath("xmap.pkz")});
    }

    // A message with details shows them on request, whole, in a text that can be selected and
    // copied; without details it is a box as any other.
    void detailsShowOnRequestAndCanBeCopied() {
        QString text, details, shown;
        bool copyable = false;
        ModalDriver driver([&](QWidget* modal) {
            // Closes the box on each way out of the lambda, including the early return of a failed
            // QVERIFY. The driver acts only once, so a box left open would block
            // showDetailedMessage for good.
            const auto closed = qScopeGuard([modal] { rejectModal(modal); });
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            details = box->detailedText();
            QAbstractButton* show = nullptr; // "Show Details...", beside OK
            // QMessageBox gives its details button the action role while OK has the accept role,
            // so the button is found without relying on its caption, which may be translated.
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    show = button;
            show->click();
            // The text field is part of the box but hidden until the button is clicked, so its
            // visibility shows that the click worked.
            auto* edit = box->findChild<QTextEdit*>();
            QVERIFY(edit && edit->isVisible());
            shown = edit->toPlainText();
            edit->selectAll();
            copyable = edit->isReadOnly() && edit->textCursor().selection().toPlainText() == shown;
        });
        // Uses the real dialogs in place of the recording ones, and blocks until the driver has
        // closed the box.
        QtUserDialogs().showDetailedMessage(MessageKind::Information, "First twenty.",
                                            "All:\na\nb");
        QCOMPARE(driver.seen, 1);
        QCOMPARE(text, QString("First twenty."));
        QCOMPARE(details, QString("All:\na\nb"));
        QCOMPARE(shown, details);
        QVERIFY(copyable);
    }

    void aboutBoxLinksAndCloses() {
        QStringList opened;
        // The second argument replaces the way links are opened, so no browser or mail program
        // starts. The lambda may refer to about before it is constructed, because it runs only on
        // a click. If the owner is wrong, QCOMPARE leaves the lambda before the address is added,
        // and the list below is short as well.
        TAboutForm about(nullptr, [&opened, &about](QWidget* owner, const QString& target) {
            QCOMPARE(owner, &about);
            opened << target;
        });
        QCOMPARE(about.windowTitle(), QStringLiteral("About Tolvex"));
        QCOMPARE(about.size(), QSize(468, 266));
        QCOMPARE(child<QLabel>(about, "Logo")->pixmap().size(), QSize(340, 128));
        QCOMPARE(child<QLabel>(about, "Logo")->geometry(), QRect(72, 8, 340, 128));
        QCOMPARE(child<QLabel>(about, "Software")->text(), QStringLiteral("Tolvex"));
        QCOMPARE(child<QLabel>(about, "Label1")->text(), QStringLiteral("Version 1.0"));
        QCOMPARE(child<QLabel>(about, "Label2")->text(), QStringLiteral("by"));
        QCOMPARE(child<QLabel>(about, "Label4")->text(), QLatin1String(TolvexLinks::kDownloadPage));
        QCOMPARE(child<QPushButton>(about, "BtnOK")->geometry(), QRect(208, 232, 75, 25));
        about.show();
        QTest::mouseClick(child<QLabel>(about, "Logo"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(about, "Label4"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(about, "Label5"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(about, "Author"), Qt::LeftButton);
        // Four clicks give three addresses in this order, so a label that started or stopped
        // opening something, or opened another address, would show up here.
        QCOMPARE(opened, QStringList({TolvexLinks::kHomePage, TolvexLinks::kDownloadPage,
                                      TolvexLinks::kAuthorMail}));
#ifndef Q_OS_WIN
        // The shell's own way here: the desktop's handler of the address's scheme. (On Windows
        // it is ShellExecute, which no test can answer.)
        UrlRecorder recorder;
        // While this handler is set, openUrl passes mailto addresses to the recorder's slot
        // instead of the desktop. It is removed before the recorder goes out of scope, as Qt would
        // otherwise keep a handler whose object is gone.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
        TAboutForm::openWithShell(&about, QLatin1String(TolvexLinks::kAuthorMail));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(recorder.urls, QStringList{TolvexLinks::kAuthorMail});
#endif
        // Following links leaves the box open; only OK ends it.
        QVERIFY(about.isVisible());
        child<QPushButton>(about, "BtnOK")->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void aboutMenuShowsTheBoxModally() {
        QTemporaryDir programDir;
        writeFile(programDir.filePath(kSettings), "");
        TMainForm form(services(), programDir.path());
        bool wasAbout = false;
        ModalDriver user([&](QWidget* modal) {
            auto* about = qobject_cast<TAboutForm*>(modal);
            // The parent must be the main form itself, which keeps the box in front of that window
            // and blocks it.
            wasAbout = about && about->parentWidget() == &form;
            if (about)
                child<QPushButton>(about, "BtnOK")->click();
            else
                rejectModal(modal);
        });
        // trigger() returns only when the box is closed, so the driver's results are complete on
        // the next line.
        child<QAction>(form, "MMHelpAbout")->trigger();
        QCOMPARE(user.seen, 1);
        QVERIFY(wasAbout);
        // The box is a child of the form, so without being destroyed after use one would stay
        // behind for each visit to the menu until the form goes.
        QVERIFY(!form.findChild<TAboutForm*>());
    }
};

// Creates the QApplication that widgets need and runs the private slots in the order of their
// declaration. The moc file is included below because the classes with Q_OBJECT are defined in
// this source file and not in a header.
QTEST_MAIN(TestAppWindow)
#include "test_shell_windows.moc"
