// The map list, the include list, their dialogs and list files, driven through the real main
// window on the offscreen platform. Only message boxes, file pickers and sound are fakes.
#include "support/fakedialogs.h"
#include "support/silentsound.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/directorylistbox.h"
#include "ui/filelistbox.h"
#include "ui/forminclude.h"
#include "ui/formupdate.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/openmapdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using namespace tolvex;

namespace {

// A temporary program directory with a settings file, and a game install whose map directory
// holds copies of real maps under names that sort differently with and without letter case.
struct World {
    // Root of the install, the settings and the saved files. Declared first, so it is destroyed
    // last: the directory is removed after the window that works in it has gone.
    QTemporaryDir tmp;
    QString programDir, installDir, mapDir;
    FakeUserDialogs dialogs;
    SilentSound sound;
    // Declared last, so it is destroyed first, while the fakes whose addresses it was given still
    // exist.
    std::unique_ptr<TMainForm> form;

    World() {
        // Program and install directory are siblings, so a path in one is never inside the other.
        programDir = tmp.filePath(QStringLiteral("prog"));
        installDir = tmp.filePath(QStringLiteral("q2"));
        mapDir = installDir + QStringLiteral("/baseq2/maps");
        QDir().mkpath(programDir);
        QDir().mkpath(mapDir);
        // Without letter case the three names sort as door, ladder, Zcubes. By character code
        // Zcubes would come first, since 'Z' is 0x5A and 'd' is 0x64.
        copyMap(QStringLiteral("compiled/q2_door.bsp"), QStringLiteral("door.bsp"));
        copyMap(QStringLiteral("compiled/q2_cubes.bsp"), QStringLiteral("Zcubes.bsp"));
        copyMap(QStringLiteral("maps/q2_ladder.map"), QStringLiteral("ladder.map"));
        // Three entries that are no maps to pick: a wrong extension, a dot file, and a folder
        // whose name fits the "*.bsp" mask.
        writeFile(mapDir + QStringLiteral("/notes.txt"), "not a map");
        writeFile(mapDir + QStringLiteral("/.hidden.bsp"), "hidden");
        QDir().mkpath(mapDir + QStringLiteral("/folder.bsp"));
        // Must be on disk before the form is built, as the form gets programDir in its
        // constructor. The map directory named here is where the picker and the scans look for
        // maps.
        writeFile(programDir + QStringLiteral("/tolvex.ini"),
                  QStringLiteral(
                      "[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\nDefaultMapDir=%3\r\n")
                      .arg(installDir, tmp.filePath(QStringLiteral("out")), mapDir)
                      .toLocal8Bit());
        // The services hold plain pointers, so this World keeps ownership of both fakes.
        MainFormServices services;
        services.dialogs = &dialogs;
        services.sound = &sound;
        form = std::make_unique<TMainForm>(services, programDir);
        // Drops what the start of the window may have reported, so that messageLines() holds just
        // what a test itself brings about.
        dialogs.messages.entries.clear();
    }

    // mapDir has to exist by now, because QFile::copy makes no directories. It also does not
    // overwrite, so each name can be used once.
    void copyMap(const QString& fixture, const QString& name) {
        QFile::copy(repoFixture(QStringLiteral("q2/ericw-tools/") + fixture), mapDir + u'/' + name);
    }

    // Presses "Add" and answers the picker with these files (Open), or cancels it.
    void pickMaps(const QStringList& names, bool open = true) {
        // The picker is a child of the form and is there before it is first opened, so it can be
        // looked up ahead of the click.
        TOpenMapDialog* picker = child<TOpenMapDialog>(form, "OpenMapDialog");
        // Queued before the click, because the click does not return while the picker is open. The
        // timer fires in the picker's own event loop and presses a button there. When pickMaps
        // returns, the maps have been added and the scan has run, so a test can compare at once.
        QTimer::singleShot(0, picker, [picker, names, open] {
            child<FileListBox>(picker, "FileListBox")->selectFileNames(names);
            (open ? child<QPushButton>(picker, "Button1") : child<QPushButton>(picker, "Button2"))
                ->click();
        });
        // Nothing after this line runs until the timer above has closed the picker.
        child<QToolButton>(form, "SpdBtnAdd")->click();
    }

    // Presses the include list's "Add" and runs `act` while the include dialog is up; `act`
    // must close it.
    void withIncludeDialog(std::function<void(TFormInclude*)> act) {
        // The same pattern as pickMaps, but this dialog is found as the active modal widget once
        // it is up. A failed QVERIFY in here leaves just the lambda, not the test function.
        QTimer::singleShot(0, form.get(), [act] {
            auto* dialog = qobject_cast<TFormInclude*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            act(dialog);
            // A refused rule or a check that fails inside `act` leaves the dialog open. Rejecting
            // it lets the click below return, where the test would otherwise hang.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Looked up within the panel, since the include dialog has a "BtnAdd" of its own.
        child<QPushButton>(includeListPanel(form), "BtnAdd")->click();
    }

    // Replaces the text the dialog starts with and presses its "Add". A refused rule leaves the
    // dialog up and withIncludeDialog closes it, so the call returns either way and the test has
    // to look at the lists to see what happened.
    void typeRule(const QString& rule) {
        withIncludeDialog([rule](TFormInclude* d) {
            child<QLineEdit>(d, "EditRule")->setText(rule);
            child<QPushButton>(d, "BtnAdd")->click();
        });
    }

    // The paths of the package as the session holds them. The tests expect them sorted without
    // letter case, for example door.bsp, Readme_door.txt, Zcubes.bsp.
    QStringList custom() const { return form->session().customList().toStringList(); }
    QStringList messageLines() const { return dialogs.messages.lines(); }
    // True when all three are enabled. The negated form therefore shows that at least one is
    // disabled, not that all are.
    bool mapButtonsEnabled() const {
        return child<QToolButton>(form, "SpdBtnDelete")->isEnabled() &&
               child<QToolButton>(form, "SpdBtnSave")->isEnabled() &&
               child<QToolButton>(form, "SpdBtnClear")->isEnabled();
    }
    bool includeButtonsEnabled() const {
        return child<QPushButton>(includeListPanel(form), "BtnDelete")->isEnabled() &&
               child<QPushButton>(includeListPanel(form), "BtnSave")->isEnabled() &&
               child<QPushButton>(includeListPanel(form), "BtnClear")->isEnabled();
    }
    // Makes the selection exactly these rows. Each row must exist, because item() returns null
    // past the end and the result is used unchecked.
    void selectRows(QListWidget* list, const QList<int>& rows) {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
};

// Package paths are relative to the install directory and start with a slash: installDir +
// kDoorBsp is the file door.bsp in mapDir.
const QString kDoorBsp = QStringLiteral("/baseq2/maps/door.bsp");
const QString kCubesBsp = QStringLiteral("/baseq2/maps/Zcubes.bsp");

} // namespace

// Every test function builds its own World, so no list, file or recorded message passes from one
// to the next and each can be run alone. The actions are clicks on the real widgets. The checks
// compare three things that have to agree: the visible list, the session's package paths and the
// grid rows.
class TestListsWindow : public QObject {
    Q_OBJECT
private slots:
    void pickerListsMapFilesOfTheMapDirectory();
    void tabSkipsCheckBoxesAndButtons();
    void addKeepsSortedPlaceAndNoRepeats();
    void cancelledPickerStillRescans();
    void addWithoutMapDirectoryStops();
    void deleteAndClear();
    void listFilesLoadAndSave_data();
    void listFilesLoadAndSave();
    void loadingAMapListRescans();
    void saveDialogOffersTheNameLastChosen();
    void optionBoxesRescanOnlyWithMaps();
    void includeDialogOpensAtInstallDirectory();
    void typedRules();
    void pickedFiles();
    void outsideInstallDirectory();
    void deleteAndClearIncludeList();
    void loadingAnIncludeListReplacesItsRules();
    void dropMaps();
    void damagedMapShownOnProgressWhileItsMessageIsUp();
};

void TestListsWindow::pickerListsMapFilesOfTheMapDirectory() {
    World w;
    TOpenMapDialog* picker = child<TOpenMapDialog>(w.form, "OpenMapDialog");
    QCOMPARE(picker->windowTitle(), QStringLiteral("Open/Add Maps..."));
    // The picker is not opened here. Setting its directory fills the file list straight away.
    QVERIFY(picker->setDirectory(w.mapDir));
    // Normal files matching the mask only: no hidden file, no folder, no other extension.
    QCOMPARE(listTexts(child<FileListBox>(picker, "FileListBox")),
             (QStringList{QStringLiteral("door.bsp"), QStringLiteral("ladder.map"),
                          QStringLiteral("Zcubes.bsp")}));
    // Three masks: both kinds at index 0, *.map at 1 and *.bsp at 2.
    QCOMPARE(child<FilterComboBox>(picker, "FilterComboBox")->count(), 3);
    QCOMPARE(child<FilterComboBox>(picker, "FilterComboBox")->itemText(0),
             QStringLiteral("All map files (*.bsp;*.map)"));
    // The new mask takes effect inside the call, so the list can be read on the next line without
    // running the event loop.
    child<FilterComboBox>(picker, "FilterComboBox")->setCurrentIndex(1);
    QCOMPARE(listTexts(child<FileListBox>(picker, "FileListBox")),
             QStringList{QStringLiteral("ladder.map")});
    child<FilterComboBox>(picker, "FilterComboBox")->setCurrentIndex(2);
    QCOMPARE(listTexts(child<FileListBox>(picker, "FileListBox")),
             (QStringList{QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")}));
    QCOMPARE(child<QPushButton>(picker, "Button1")->text(), QStringLiteral("Open"));
    QCOMPARE(child<QPushButton>(picker, "Button2")->text(), QStringLiteral("Cancel"));
}

void TestListsWindow::tabSkipsCheckBoxesAndButtons() {
    World w;
    TMainForm& f = *w.form;
    // Looks at the Tab bit alone, so a click may still give these the focus. Qt::ClickFocus is 2
    // and Qt::TabFocus is 1: 2 & 1 is 0 and passes, while Qt::StrongFocus, 11, gives 1 and fails.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             child<QCheckBox>(f, "CBSky"), child<QCheckBox>(f, "CBSounds"),
             child<QCheckBox>(f, "CBTextures"), child<QCheckBox>(f, "CBBsp"),
             child<QCheckBox>(f, "CBMap"), child<QCheckBox>(f, "CBFileId"),
             child<QPushButton>(includeListPanel(f), "BtnAdd"),
             child<QPushButton>(includeListPanel(f), "BtnDelete"),
             child<QPushButton>(includeListPanel(f), "BtnClear"),
             child<QPushButton>(includeListPanel(f), "BtnLoad"),
             child<QPushButton>(includeListPanel(f), "BtnSave")})
        QVERIFY2(!(widget->focusPolicy() & Qt::TabFocus), qPrintable(widget->objectName()));
    // Stricter for the tool buttons: they take no focus at all, so clicking one leaves the focus
    // where it was.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             child<QToolButton>(f, "SpdBtnAdd"), child<QToolButton>(f, "SpdBtnDelete"),
             child<QToolButton>(f, "SpdBtnLoad"), child<QToolButton>(f, "SpdBtnClear"),
             child<QToolButton>(f, "SpdBtnSave")})
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
    // The counterpart to the checks above: the list itself must stay reachable with Tab.
    QVERIFY(child<QListWidget>(f, "ListBoxMaps")->focusPolicy() & Qt::TabFocus);
}

void TestListsWindow::addKeepsSortedPlaceAndNoRepeats() {
    World w;
    // With no maps listed there is nothing to delete, save or clear.
    QVERIFY(!w.mapButtonsEnabled());
    // Named in the reverse of the expected order, so the rows below show the list's sorting and
    // not the order of picking.
    w.pickMaps({QStringLiteral("Zcubes.bsp"), QStringLiteral("door.bsp")});
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             (QStringList{QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")}));
    QVERIFY(w.mapButtonsEnabled());
    // The scan and the refresh followed: both maps' own files, one grid row each, zip enabled.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, kCubesBsp}));
    // gridRowCount() includes the heading, row 0: two files make three rows.
    QCOMPARE(gridModel(w.form)->gridRowCount(), w.custom().size() + 1);
    QVERIFY(child<QAction>(w.form, "MMFileZip")->isEnabled());
    // The row is searched for by name, because the grid's order may depend on the locale. The
    // search starts after the heading, and -1 means not found.
    int doorRow = -1;
    for (int row = 1; row < gridModel(w.form)->gridRowCount(); ++row)
        if (gridModel(w.form)->cell(row, 0) == QLatin1String("door"))
            doorRow = row;
    // Also guards the cell() calls below, which would otherwise be asked for row -1.
    QVERIFY(doorRow > 0);
    // Name and extension are separate cells: "door" in column 0, "bsp" in column 1.
    QCOMPARE(gridModel(w.form)->cell(doorRow, 1), QStringLiteral("bsp"));
    QCOMPARE(gridModel(w.form)->cell(doorRow, 3), QStringLiteral("Yes"));

    // A name already listed in another letter case adds nothing; a new one goes to its place.
    // The picker reads the directory afresh, so a file that appeared since shows.
    writeFile(w.mapDir + QStringLiteral("/DOOR.BSP"),
              readFile(w.mapDir + QStringLiteral("/door.bsp")));
    // Two names are picked and one row is gained. The listed map keeps its first spelling,
    // door.bsp.
    w.pickMaps({QStringLiteral("DOOR.BSP"), QStringLiteral("ladder.map")});
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             (QStringList{QStringLiteral("door.bsp"), QStringLiteral("ladder.map"),
                          QStringLiteral("Zcubes.bsp")}));
    // A repeat is passed over silently.
    QVERIFY(w.messageLines().isEmpty());
}

void TestListsWindow::cancelledPickerStillRescans() {
    World w;
    w.pickMaps({QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")});
    // The next scan drops a map whose file has gone; cancelling the picker still scans.
    QVERIFY(QFile::remove(w.mapDir + QStringLiteral("/Zcubes.bsp")));
    // ladder.map is selected in the picker before Cancel is pressed, so its absence below shows
    // that a cancelled selection is dropped.
    w.pickMaps({QStringLiteral("ladder.map")}, false);
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             QStringList{QStringLiteral("door.bsp")});
    // The map that was dropped from the list takes its own file out of the package as well.
    QCOMPARE(w.custom(), QStringList{kDoorBsp});
    // Compared to the character, including the two spaces after the name.
    QCOMPARE(w.messageLines(),
             QStringList{QStringLiteral(
                 "Information: Zcubes.bsp  not found and will be removed from map list.")});
}

void TestListsWindow::addWithoutMapDirectoryStops() {
    World w;
    // Changed in the session after the window was built, so the click must read the directory
    // afresh.
    w.form->session().directories().defaultMapDir =
        w.tmp.filePath(QStringLiteral("no-such-folder"));
    // A scan builds the package anew from the maps and the rules, and this path comes from
    // neither. While it is still there, no scan has run. Other tests use the same marker.
    addToCustomList(w.form->session(), {QStringLiteral("/marker")});
    child<QToolButton>(w.form, "SpdBtnAdd")
        ->click(); // the picker must not open: nothing would answer it
    // The path is shown with the platform's own separators.
    QCOMPARE(w.messageLines(),
             QStringList{QStringLiteral("Error: Cannot open the default map directory \"%1\".")
                             .arg(QDir::toNativeSeparators(
                                 w.tmp.filePath(QStringLiteral("no-such-folder"))))});
    QVERIFY(!child<TOpenMapDialog>(w.form, "OpenMapDialog")->isVisible());
    QCOMPARE(w.custom(), QStringList{QStringLiteral("/marker")}); // no rescan
}

void TestListsWindow::deleteAndClear() {
    World w;
    w.pickMaps(
        {QStringLiteral("door.bsp"), QStringLiteral("ladder.map"), QStringLiteral("Zcubes.bsp")});
    // The map that stays is the one previewed last, so that the refresh after the delete shows
    // nothing new, whichever row the locale's order puts first.
    auto* grid = child<QTableView>(w.form, "SortGridFiles");
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == QLatin1String("Zcubes"))
            grid->setCurrentIndex(grid->model()->index(row, 0));
    // A pixmap set by hand, so that the test can tell whether the window keeps the preview or
    // clears it.
    child<QLabel>(w.form, "Image")->setPixmap(QPixmap(4, 4));

    // Without a selection nothing happens, not even a rescan (which would drop the missing map).
    QVERIFY(QFile::remove(w.mapDir + QStringLiteral("/ladder.map")));
    child<QListWidget>(w.form, "ListBoxMaps")->clearSelection();
    child<QToolButton>(w.form, "SpdBtnDelete")->click();
    // Still three although ladder.map is no longer on disk: a scan would have removed it with a
    // message.
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 3);
    QVERIFY(w.messageLines().isEmpty());

    // Rows 0 and 1 are door.bsp and ladder.map in the sorted list, so Zcubes.bsp at row 2 remains.
    w.selectRows(child<QListWidget>(w.form, "ListBoxMaps"), {0, 1});
    child<QToolButton>(w.form, "SpdBtnDelete")->click();
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             QStringList{QStringLiteral("Zcubes.bsp")});
    // The refresh after the delete also withdraws the deleted maps' files.
    QCOMPARE(w.custom(), QStringList{kCubesBsp});
    QVERIFY(w.mapButtonsEnabled());
    // Maps remain, so the preview stays.
    QVERIFY(!child<QLabel>(w.form, "Image")->pixmap().isNull());

    // Set again, so that the last check of this test depends on Clear alone.
    child<QLabel>(w.form, "Image")->setPixmap(QPixmap(4, 4));
    child<QToolButton>(w.form, "SpdBtnClear")->click();
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 0);
    QVERIFY(w.custom().isEmpty());
    QVERIFY(!w.mapButtonsEnabled());
    // With an empty package there is nothing to zip.
    QVERIFY(!child<QAction>(w.form, "MMFileZip")->isEnabled());
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());
}

// Both lists' files, as each panel's Load and Save set up the shared dialogs: loaded lines
// trimmed and empty ones dropped (the map list sorted, the include list in file order, repeats
// kept in both), saved one entry a line, another extension warned about and loaded, and the
// failures named.
void TestListsWindow::listFilesLoadAndSave_data() {
    // Qt Test calls this function first and then runs listFilesLoadAndSave once for each row.
    // Every QFETCH there must match a column here in name and type, and the values of a row must
    // follow the order of the columns.
    QTest::addColumn<QString>("list");   // objectNames of the list and its buttons
    QTest::addColumn<QString>("prefix"); // "SpdBtn" or "Btn"
    QTest::addColumn<QString>("kind");   // in the dialog titles
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    // Byte arrays for the file to load and the file expected from a save, so that line ends are
    // compared exactly as they stand.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("otherEntry"); // the one line of a file with another extension
    // Decides two things in the test: what the list shows after a failed load, and whether the
    // Save button can still be clicked in the last step.
    QTest::addColumn<bool>("failureKeepsTheList");
    // Split at "\n" and trimmed, the bytes give Zcubes.bsp, two empty lines, door.bsp and
    // Zcubes.bsp. Three entries are left, and sorting puts door.bsp first. The lone "\r" at the
    // end is trimmed like a blank.
    QTest::newRow("map list") << "ListBoxMaps"
                              << "SpdBtn"
                              << "Map List"
                              << "Map list files (*.dml)|*.dml"
                              << "dml"
                              << QByteArray(" Zcubes.bsp\t\r\n\r\n  \r\n\tdoor.bsp \nZcubes.bsp\r")
                              << QStringList{"door.bsp", "Zcubes.bsp", "Zcubes.bsp"}
                              << QByteArray("door.bsp\r\nZcubes.bsp\r\nZcubes.bsp\r\n")
                              << "ladder.map" << true;
    // Load clears the include list first, so a file that cannot be read leaves it empty.
    QTest::newRow("include list")
        << "ListBoxInclude"
        << "Btn"
        << "Include List"
        << "Include list files (*.dil)|*.dil"
        << "dil"
        << QByteArray(
               "  /baseq2/new.txt \r\n\r\n\t/baseq2/maps/Readme_<map>.txt\n/baseq2/new.txt\r")
        << QStringList{"/baseq2/new.txt", "/baseq2/maps/Readme_<map>.txt", "/baseq2/new.txt"}
        << QByteArray("/baseq2/new.txt\r\n/baseq2/maps/Readme_<map>.txt\r\n/baseq2/new.txt\r\n")
        << "/baseq2/third.txt" << false;
}

void TestListsWindow::listFilesLoadAndSave() {
    QFETCH(QString, list);
    QFETCH(QString, prefix);
    QFETCH(QString, kind);
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, loaded);
    QFETCH(QByteArray, saved);
    QFETCH(QString, otherEntry);
    QFETCH(bool, failureKeepsTheList);
    World w;
    // The objectName comes from the data row, so the same steps run for either list.
    auto* box = child<QListWidget>(w.form, qPrintable(list));
    // Builds the button's name from prefix and command: "SpdBtn" and "Load" give "SpdBtnLoad",
    // "Btn" and "Load" give "BtnLoad". QAbstractButton is the common base of the tool buttons of
    // one list and the push buttons of the other.
    auto button = [&](const char* command) {
        return child<QAbstractButton>(w.form, qPrintable(prefix + QLatin1String(command)));
    };
    auto listButtonsEnabled = [&] {
        return button("Delete")->isEnabled() && button("Save")->isEnabled() &&
               button("Clear")->isEnabled();
    };

    // Cancelled: nothing runs.
    button("Load")->click();
    // No answer had been queued, which the fake dialogs treat as a cancelled picker.
    QCOMPARE(listTexts(box), QStringList());

    const QString path = w.programDir + QStringLiteral("/list.") + extension;
    writeFile(path, file);
    // Answers are queued before the click that needs them, and each request uses up one.
    w.dialogs.openAnswers.enqueue(path);
    button("Load")->click();
    // A copy, as later clicks add to the same list of requests.
    const FileDialogOptions asked = w.dialogs.openRequests.last();
    QCOMPARE(asked.title, QStringLiteral("Load %1 From...").arg(kind));
    QCOMPARE(asked.directory, w.programDir);
    QCOMPARE(asked.filter, filter);
    QCOMPARE(asked.defaultExtension, extension);
    // No name has been chosen yet, so none is offered.
    QVERIFY(asked.fileName.isEmpty());
    QCOMPARE(listTexts(box), loaded);
    QVERIFY(listButtonsEnabled());
    QVERIFY(w.messageLines().isEmpty());

    // Saved byte for byte, one entry a line.
    const QString savedPath = w.tmp.filePath(QStringLiteral("saved.") + extension);
    // Saved outside the program directory, while the dialog is still expected to start in it.
    w.dialogs.saveAnswers.enqueue(savedPath);
    button("Save")->click();
    // Each entry is followed by "\r\n", the last one too, whatever line ends the loaded file had.
    QCOMPARE(readFile(savedPath), saved);
    const FileDialogOptions save = w.dialogs.saveRequests.last();
    QCOMPARE(save.title, QStringLiteral("Save %1 To...").arg(kind));
    QCOMPARE(save.directory, w.programDir);
    QCOMPARE(save.filter, filter);
    QCOMPARE(save.defaultExtension, extension);
    // The dialog is asked to confirm before it replaces an existing file.
    QVERIFY(save.confirmOverwrite);
    QVERIFY(save.fileName.isEmpty());

    // Another extension: the warning while the list is still the old one, then the list loads.
    const QString other = w.programDir + QStringLiteral("/list.txt");
    writeFile(other, otherEntry.toLatin1() + "\r\n");
    QStringList listWhileWarned;
    // The hook runs while the message is up, so it catches the list at that moment. It refers to
    // locals of this function and is therefore taken out again right after the click.
    w.dialogs.onMessage = [&](MessageKind, const QString&) { listWhileWarned = listTexts(box); };
    w.dialogs.openAnswers.enqueue(other);
    button("Load")->click();
    w.dialogs.onMessage = nullptr;
    // The warning comes before anything is replaced, for the include list as well.
    QCOMPARE(listWhileWarned, loaded);
    QCOMPARE(
        w.messageLines(),
        QStringList{QStringLiteral("Warning: Loading a file with its extension name other than "
                                   "default '%1'\nis not suggested. You have been warned!")
                        .arg(extension)});
    // The old entries are replaced, not added to.
    QCOMPARE(listTexts(box), QStringList{otherEntry});

    // A file that cannot be opened is named.
    w.dialogs.messages.entries.clear();
    const QString missing = w.programDir + QStringLiteral("/missing.") + extension;
    // The path has the list's own extension, so the failed open is the one thing to report.
    w.dialogs.openAnswers.enqueue(missing);
    button("Load")->click();
    QCOMPARE(w.messageLines(), QStringList{QStringLiteral("Error: Cannot open file ") +
                                           QDir::toNativeSeparators(missing)});
    QCOMPARE(listTexts(box), failureKeepsTheList ? QStringList{otherEntry} : QStringList());
    // The buttons follow the list: one entry left keeps them enabled, an empty list disables them.
    QCOMPARE(listButtonsEnabled(), failureKeepsTheList);

    // The save fails where a folder stands.
    w.dialogs.messages.entries.clear();
    // A folder at the path makes the open for writing fail whatever rights the test runs with,
    // which a read-only file would not do for an administrator.
    const QString folder = w.tmp.filePath(QStringLiteral("folder.") + extension);
    QDir().mkpath(folder);
    w.dialogs.saveAnswers.enqueue(folder);
    // Clicking a disabled button does nothing, so with an empty list the queued answer stays for
    // the direct call below. Either way exactly one save is tried and one error recorded.
    button("Save")->click();
    if (!failureKeepsTheList) // the button is disabled with the list empty; the command still runs
        includeListPanel(w.form)->BtnSaveClick();
    QCOMPARE(w.messageLines(), QStringList{QStringLiteral("Error: Cannot create file ") +
                                           QDir::toNativeSeparators(folder)});
}

// A loaded map list is scanned as any other change of it; a file of blank lines empties the list
// and the preview; a file that cannot be read leaves the package as it was.
void TestListsWindow::loadingAMapListRescans() {
    World w;
    // Gives the list an entry that the loaded file lacks, so that replacing can be told from
    // adding.
    w.pickMaps({QStringLiteral("ladder.map")});
    const QString path = w.programDir + QStringLiteral("/maps.dml");
    writeFile(path, "Zcubes.bsp\r\ndoor.bsp\r\n");
    w.dialogs.openAnswers.enqueue(path);
    child<QToolButton>(w.form, "SpdBtnLoad")->click();
    // Neither ladder.map nor its files remain in the package.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, kCubesBsp}));

    const QString blank = w.programDir + QStringLiteral("/blank.dml");
    // Both lines trim to nothing, so the load succeeds with no entries. That is a different case
    // from a file that cannot be read, which is tried further down.
    writeFile(blank, " \r\n\t\r\n");
    child<QLabel>(w.form, "Image")->setPixmap(QPixmap(4, 4));
    w.dialogs.openAnswers.enqueue(blank);
    child<QToolButton>(w.form, "SpdBtnLoad")->click();
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 0);
    QVERIFY(!w.mapButtonsEnabled());
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());

    // Fills the list again, so that the failed load has something to leave alone.
    w.pickMaps({QStringLiteral("door.bsp")});
    addToCustomList(w.form->session(), {QStringLiteral("/marker")});
    w.dialogs.openAnswers.enqueue(w.programDir + QStringLiteral("/missing.dml"));
    child<QToolButton>(w.form, "SpdBtnLoad")->click();
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             QStringList{QStringLiteral("door.bsp")});
    // The marker is still there: a failed load does not start a scan.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, QStringLiteral("/marker")}));
}

// The shared save dialog offers the name last chosen, to both lists' Save; an empty map list is
// still written by the command, though its button is disabled.
void TestListsWindow::saveDialogOffersTheNameLastChosen() {
    World w;
    w.pickMaps({QStringLiteral("Zcubes.bsp"), QStringLiteral("door.bsp")});
    const QString path = w.tmp.filePath(QStringLiteral("saved.dml"));
    // This answer is the name that the later requests are expected to offer.
    w.dialogs.saveAnswers.enqueue(path);
    child<QToolButton>(w.form, "SpdBtnSave")->click();
    QCOMPARE(readFile(path), QByteArray("door.bsp\r\nZcubes.bsp\r\n"));
    // Empties the list and disables its Save button, which is why the command is called directly
    // below.
    child<QToolButton>(w.form, "SpdBtnClear")->click();
    w.dialogs.saveAnswers.enqueue(path);
    mapListPanel(w.form)->SpdBtnSaveClick();
    QCOMPARE(w.dialogs.saveRequests.last().fileName, path);
    // No entries give a file of zero bytes. The two lines saved before are gone, so the file was
    // written anew.
    QCOMPARE(readFile(path), QByteArray());
    includeListPanel(w.form)->BtnSaveClick(); // cancelled
    // The include list's Save is offered the name chosen for the map list, as both go through the
    // same dialog.
    QCOMPARE(w.dialogs.saveRequests.last().fileName, path);
}

void TestListsWindow::optionBoxesRescanOnlyWithMaps() {
    World w;
    addToCustomList(w.form->session(), {QStringLiteral("/marker")});
    // The box starts unticked, so one click turns it on. The boxes keep their state until the
    // first map arrives, and the scan for that map then applies it.
    child<QCheckBox>(w.form, "CBMap")->click();
    QVERIFY(child<QCheckBox>(w.form, "CBMap")->isChecked());
    QCOMPARE(w.custom(), QStringList{QStringLiteral("/marker")}); // empty map list: no scan
    child<QCheckBox>(w.form, "CBFileId")->click();
    QCOMPARE(w.custom(), QStringList{QStringLiteral("/marker")});

    w.pickMaps({QStringLiteral("door.bsp")});
    // Each ticked box adds one path for door.bsp: door.map beside it and door.txt in the txt
    // folder. Neither file exists in this World, so the package names them whether or not they are
    // on disk. The marker is gone because adding the map ran a scan.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, QStringLiteral("/baseq2/maps/door.map"),
                                      QStringLiteral("/baseq2/txt/door.txt")}));
    // A second click unticks the box. With a map in the list each click is followed by a scan, and
    // the paths leave one box at a time.
    child<QCheckBox>(w.form, "CBMap")->click();
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, QStringLiteral("/baseq2/txt/door.txt")}));
    child<QCheckBox>(w.form, "CBFileId")->click();
    QCOMPARE(w.custom(), QStringList{kDoorBsp});
    // This box starts ticked, since the map's own file was in the package from the beginning.
    child<QCheckBox>(w.form, "CBBsp")->click();
    QCOMPARE(w.custom(), QStringList());
    // The buttons depend on the map list, which still has door.bsp, and not on the package, which
    // is now empty.
    QVERIFY(w.mapButtonsEnabled());
}

void TestListsWindow::includeDialogOpensAtInstallDirectory() {
    World w;
    // The one plain file directly in the install directory, so the dialog's file list has a known
    // content.
    writeFile(w.installDir + QStringLiteral("/readme.txt"), "x");
    // The values are collected while the dialog is open and compared after it has closed. A check
    // that failed inside the lambda would leave just the lambda. Capturing by reference works
    // because withIncludeDialog returns after the lambda has run.
    QString title, rule, sorry, usage, dir;
    QStringList files, filters;
    bool sorryHidden = false, filesShown = false;
    w.withIncludeDialog([&](TFormInclude* d) {
        title = d->windowTitle();
        rule = child<QLineEdit>(d, "EditRule")->text();
        dir = child<DirectoryListBox>(d, "DirectoryListBox")->directory();
        files = listTexts(child<FileListBox>(d, "FileListBox"));
        for (int i = 0; i < child<FilterComboBox>(d, "FilterComboBox")->count(); ++i)
            filters << child<FilterComboBox>(d, "FilterComboBox")->itemText(i);
        sorryHidden = child<QTextEdit>(d, "MemoSorry")->isHidden();
        filesShown = child<FileListBox>(d, "FileListBox")->isVisible() &&
                     child<FilterComboBox>(d, "FilterComboBox")->isVisible();
        sorry = child<QTextEdit>(d, "MemoSorry")->toPlainText();
        usage = child<QTextEdit>(d, "MemoUsage")->toPlainText();
        child<QPushButton>(d, "BtnCancel")->click();
    });
    QCOMPARE(title, QStringLiteral("Also Include..."));
    QCOMPARE(rule, QStringLiteral("/"));
    // Compared as canonical paths, since a temporary directory may be reached through a symbolic
    // link.
    QCOMPARE(QDir(dir).canonicalPath(), QDir(w.installDir).canonicalPath());
    QCOMPARE(files, QStringList{QStringLiteral("readme.txt")});
    QCOMPARE(filters.size(), 7);
    QCOMPARE(filters.first(), QStringLiteral("All files (*.*)"));
    QCOMPARE(filters.last(), QStringLiteral("Q2 Texture (*.wal)"));
    QVERIFY(sorryHidden);
    QVERIFY(filesShown);
    // The first line of the text is empty, and the blanks at the line ends belong to it.
    QCOMPARE(
        sorry.split(u'\n'),
        (QStringList{QString(), QStringLiteral("Sorry folks!"), QStringLiteral("Please stay in "),
                     QStringLiteral("Quake 2 install "), QStringLiteral("directory, click "),
                     QStringLiteral("here bring you "), QStringLiteral("back.")}));
    QCOMPARE(usage.split(u'\n').size(), 6);
    QCOMPARE(usage.split(u'\n').last(), QStringLiteral("/baseq2/pics\\<MAP>.pcx"));
    // Closing with Cancel adds no rule, although the field held "/".
    QCOMPARE(child<QListWidget>(w.form, "ListBoxInclude")->count(), 0);
    QVERIFY(!w.includeButtonsEnabled());
}

void TestListsWindow::typedRules() {
    World w;
    // Without maps a rule without the placeholder is still added.
    w.typeRule(QStringLiteral("/baseq2/docs/all.txt"));
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxInclude")),
             QStringList{QStringLiteral("/baseq2/docs/all.txt")});
    // A rule without a placeholder goes into the package as the path it is.
    QCOMPARE(w.custom(), QStringList{QStringLiteral("/baseq2/docs/all.txt")});
    QVERIFY(w.includeButtonsEnabled());
    // The heading and one file.
    QCOMPARE(gridModel(w.form)->gridRowCount(), 2);

    w.pickMaps({QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")});
    // With the placeholder over two maps: one line, two package entries, no rescan.
    QFile::remove(w.mapDir + QStringLiteral("/Zcubes.bsp"));
    // The rule gives one path for each listed map: Readme_door.txt and Readme_Zcubes.txt. The
    // placeholder is understood in any letter case, as other tests write it <MAP> and <map>. The
    // list line keeps the spelling as typed.
    w.typeRule(QStringLiteral("/baseq2/maps/Readme_<Map>.txt"));
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxInclude")),
             (QStringList{QStringLiteral("/baseq2/docs/all.txt"),
                          QStringLiteral("/baseq2/maps/Readme_<Map>.txt")}));
    // Five paths from two maps and two rules. Zcubes.bsp is among them although its file was just
    // deleted, which shows that adding a rule does not check the maps again.
    QCOMPARE(w.custom(),
             (QStringList{QStringLiteral("/baseq2/docs/all.txt"), kDoorBsp,
                          QStringLiteral("/baseq2/maps/Readme_door.txt"),
                          QStringLiteral("/baseq2/maps/Readme_Zcubes.txt"), kCubesBsp}));
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 2);
    QCOMPARE(gridModel(w.form)->gridRowCount(), w.custom().size() + 1);

    // Refused rules keep the dialog open; an empty field adds nothing.
    QStringList afterRefusals;
    bool stillOpen = false;
    // Three attempts in one dialog: a rule ending in a backslash, an empty field, and a rule
    // ending in a slash. The first and the last are refused with a message, so two messages are
    // expected from three tries.
    w.withIncludeDialog([&](TFormInclude* d) {
        child<QLineEdit>(d, "EditRule")->setText(QStringLiteral("/baseq2/maps\\"));
        child<QPushButton>(d, "BtnAdd")->click();
        child<QLineEdit>(d, "EditRule")->clear();
        child<QPushButton>(d, "BtnAdd")->click();
        child<QLineEdit>(d, "EditRule")->setText(QStringLiteral("/x/"));
        QTest::keyClick(child<QLineEdit>(d, "EditRule"),
                        Qt::Key_Return); // Enter adds, as the button does
        // A refused rule stays in the field, where the user can finish it.
        afterRefusals << child<QLineEdit>(d, "EditRule")->text();
        stillOpen = d->isVisible();
        child<QPushButton>(d, "BtnCancel")->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(afterRefusals, QStringList{QStringLiteral("/x/")});
    QCOMPARE(w.messageLines(), (QStringList{QStringLiteral("Information: Incomplete rule."),
                                            QStringLiteral("Information: Incomplete rule.")}));
    QCOMPARE(child<QListWidget>(w.form, "ListBoxInclude")->count(), 2);
}

void TestListsWindow::pickedFiles() {
    World w;
    QStringList rules;
    bool refusedFirst = false;
    w.withIncludeDialog([&](TFormInclude* d) {
        // Changing the folder rewrites the rule field to that folder, seen from the install
        // directory and ending in a slash. For installDir + "/baseq2" that is "/baseq2/".
        child<DirectoryListBox>(d, "DirectoryListBox")
            ->setDirectory(w.installDir + QStringLiteral("/baseq2"));
        rules << child<QLineEdit>(d, "EditRule")->text();
        child<DirectoryListBox>(d, "DirectoryListBox")->setDirectory(w.mapDir);
        rules << child<QLineEdit>(d, "EditRule")->text();
        child<QPushButton>(d, "BtnOK")->click(); // nothing selected
        refusedFirst = d->isVisible();
        // Selected in the order notes.txt, door.bsp, but added in the order of the file list,
        // door.bsp first.
        child<FileListBox>(d, "FileListBox")
            ->selectFileNames({QStringLiteral("notes.txt"), QStringLiteral("door.bsp")});
        // "OK" takes the selected files and "Add" takes the typed text, so this text must not turn
        // up in the include list.
        child<QLineEdit>(d, "EditRule")->setText(QStringLiteral("/ignored.txt"));
        child<QPushButton>(d, "BtnOK")->click();
    });
    QCOMPARE(rules, (QStringList{QStringLiteral("/baseq2/"), QStringLiteral("/baseq2/maps/")}));
    QVERIFY(refusedFirst);
    QCOMPARE(w.messageLines(), QStringList{QStringLiteral("Information: Please select file(s).")});
    // Top to bottom of the file list, each as it is.
    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxInclude")),
             (QStringList{QStringLiteral("/baseq2/maps/door.bsp"),
                          QStringLiteral("/baseq2/maps/notes.txt")}));
    QCOMPARE(w.custom(), (QStringList{QStringLiteral("/baseq2/maps/door.bsp"),
                                      QStringLiteral("/baseq2/maps/notes.txt")}));
    // The heading and two files.
    QCOMPARE(gridModel(w.form)->gridRowCount(), 3);
    // Files from rules are enough for a zip; the map list is empty here.
    QVERIFY(child<QAction>(w.form, "MMFileZip")->isEnabled());
}

void TestListsWindow::outsideInstallDirectory() {
    World w;
    // A sibling whose name starts with the install directory's is outside.
    const QString sibling = w.installDir + QStringLiteral("-old");
    // Cutting the install path off this one would leave "-old/baseq2", so the test for being
    // inside has to compare whole folder names.
    writeFile(sibling + QStringLiteral("/baseq2/x.txt"), "x");
    bool sorryShown = false, filesHidden = false, backInside = false;
    QString ruleOutside, ruleBack;
    w.withIncludeDialog([&](TFormInclude* d) {
        // Goes inside first, so that the rule field has a known value before the step outside.
        child<DirectoryListBox>(d, "DirectoryListBox")->setDirectory(w.mapDir);
        child<DirectoryListBox>(d, "DirectoryListBox")
            ->setDirectory(sibling + QStringLiteral("/baseq2"));
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents.
        sorryShown = !child<QTextEdit>(d, "MemoSorry")->isHidden();
        filesHidden = child<FileListBox>(d, "FileListBox")->isHidden() &&
                      child<FilterComboBox>(d, "FilterComboBox")->isHidden();
        // Outside there is no path relative to the install directory, so the field keeps the last
        // one from inside.
        ruleOutside = child<QLineEdit>(d, "EditRule")->text();
        child<QPushButton>(d, "BtnOK")->click(); // nothing can be picked out here
        // Sent to the viewport, because a text edit is a scroll area and takes its mouse events
        // there.
        QTest::mouseClick(child<QTextEdit>(d, "MemoSorry")->viewport(), Qt::LeftButton);
        backInside = child<QTextEdit>(d, "MemoSorry")->isHidden() &&
                     !child<FileListBox>(d, "FileListBox")->isHidden();
        // The click leads to the install directory itself, hence "/", and not to the folder last
        // visited inside.
        ruleBack = child<QLineEdit>(d, "EditRule")->text();
        child<QPushButton>(d, "BtnCancel")->click();
    });
    QVERIFY(sorryShown);
    QVERIFY(filesHidden);
    QCOMPARE(ruleOutside, QStringLiteral("/baseq2/maps/"));
    QCOMPARE(w.messageLines(), QStringList{QStringLiteral("Information: Please select file(s).")});
    QVERIFY(backInside);
    QCOMPARE(ruleBack, QStringLiteral("/"));
    QCOMPARE(child<QListWidget>(w.form, "ListBoxInclude")->count(), 0);
}

void TestListsWindow::deleteAndClearIncludeList() {
    World w;
    w.pickMaps({QStringLiteral("door.bsp")});
    w.typeRule(QStringLiteral("/baseq2/readme.txt"));
    w.typeRule(QStringLiteral("/baseq2/maps/<MAP>.bsp"));
    w.typeRule(QStringLiteral("/baseq2/readme.txt"));
    w.typeRule(QStringLiteral("/baseq2/other.txt"));
    // One map and four rules give three paths. The repeated rule counts once, and the placeholder
    // rule yields door.bsp, which the map had already brought in. The include list still shows all
    // four lines in the order typed.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, QStringLiteral("/baseq2/other.txt"),
                                      QStringLiteral("/baseq2/readme.txt")}));

    // Deleting one of two equal lines withdraws its file although the other line stands; the
    // placeholder rule takes the map's own file with it until the next scan.
    w.selectRows(child<QListWidget>(w.form, "ListBoxInclude"), {1, 2});
    // Rows 1 and 2 are the placeholder rule and the second readme.txt. Their paths, door.bsp and
    // readme.txt, leave the package, so other.txt is all that remains.
    child<QPushButton>(includeListPanel(w.form), "BtnDelete")->click();
    QCOMPARE(
        listTexts(child<QListWidget>(w.form, "ListBoxInclude")),
        (QStringList{QStringLiteral("/baseq2/readme.txt"), QStringLiteral("/baseq2/other.txt")}));
    QCOMPARE(w.custom(), QStringList{QStringLiteral("/baseq2/other.txt")});
    QCOMPARE(gridModel(w.form)->gridRowCount(), w.custom().size() + 1);
    child<QCheckBox>(w.form, "CBSky")->click(); // a rescan brings them back
    // The scan starts again from what is listed: door.bsp from the map list, readme.txt and
    // other.txt from the two rules left.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, QStringLiteral("/baseq2/other.txt"),
                                      QStringLiteral("/baseq2/readme.txt")}));

    child<QListWidget>(w.form, "ListBoxInclude")->clearSelection();
    // With nothing selected the command changes nothing.
    child<QPushButton>(includeListPanel(w.form), "BtnDelete")->click();
    QCOMPARE(child<QListWidget>(w.form, "ListBoxInclude")->count(), 2);

    child<QPushButton>(includeListPanel(w.form), "BtnClear")->click();
    QCOMPARE(child<QListWidget>(w.form, "ListBoxInclude")->count(), 0);
    QVERIFY(!w.includeButtonsEnabled());
    // Clearing withdraws the rules' files and leaves the map's own.
    QCOMPARE(w.custom(), QStringList{kDoorBsp});
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 1);
}

// Loading an include list replaces the rules: the old rules' files leave the package before
// the new rules are applied over the maps; after a file that cannot be read none are left.
void TestListsWindow::loadingAnIncludeListReplacesItsRules() {
    World w;
    w.pickMaps({QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")});
    // In the package before the load, so that its absence afterwards shows the old rules were
    // withdrawn.
    w.typeRule(QStringLiteral("/baseq2/old.txt"));
    const QString path = w.programDir + QStringLiteral("/rules.dil");
    writeFile(path, "/baseq2/new.txt\r\n/baseq2/maps/Readme_<map>.txt\r\n");
    w.dialogs.openAnswers.enqueue(path);
    child<QPushButton>(includeListPanel(w.form), "BtnLoad")->click();
    // Two maps, one plain rule and one placeholder rule over two maps: 2 + 1 + 2 = 5 paths,
    // without old.txt.
    QCOMPARE(w.custom(), (QStringList{QStringLiteral("/baseq2/maps/door.bsp"),
                                      QStringLiteral("/baseq2/maps/Readme_door.txt"),
                                      QStringLiteral("/baseq2/maps/Readme_Zcubes.txt"),
                                      QStringLiteral("/baseq2/maps/Zcubes.bsp"),
                                      QStringLiteral("/baseq2/new.txt")}));
    QCOMPARE(gridModel(w.form)->gridRowCount(), w.custom().size() + 1);

    w.dialogs.openAnswers.enqueue(w.programDir + QStringLiteral("/missing.dil"));
    child<QPushButton>(includeListPanel(w.form), "BtnLoad")->click();
    // The rules were cleared before the file was tried, so just the maps' own files are left.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, kCubesBsp}));
}

// Drags files over a widget and drops them there, as a file manager does.
static bool dropFiles(QWidget* target, const QStringList& paths) {
    // Lives on the stack and is lent to both events. sendEvent returns after the handler has
    // finished, so the data outlasts its use.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter gets no drop, as in a real drag. False thus means that one
    // of the two steps was refused.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void TestListsWindow::dropMaps() {
    World w;
    const QString elsewhere = w.tmp.filePath(QStringLiteral("elsewhere.bsp"));
    writeFile(elsewhere, "x");
    // Item views receive drags on their viewport, not on the frame around it.
    QWidget* target = child<QListWidget>(w.form, "ListBoxMaps")->viewport();
    // One drop with every case: two maps, a file of the map directory with another extension, and
    // a .bsp from another directory. The drop as a whole is accepted and the files are sorted out
    // afterwards.
    QVERIFY(dropFiles(target, {w.mapDir + QStringLiteral("/Zcubes.bsp"),
                               w.mapDir + QStringLiteral("/notes.txt"), elsewhere,
                               w.mapDir + QStringLiteral("/door.bsp")}));

    QCOMPARE(listTexts(child<QListWidget>(w.form, "ListBoxMaps")),
             (QStringList{QStringLiteral("door.bsp"), QStringLiteral("Zcubes.bsp")}));
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, kCubesBsp}));
    QVERIFY(w.mapButtonsEnabled());
    // A single warning covers both refused files, so that a large drop does not bring up a row of
    // messages.
    QCOMPARE(w.dialogs.messages.entries.size(), 1);
    const RecordingSink::Entry warning = w.dialogs.messages.entries.first();
    QCOMPARE(warning.kind, MessageKind::Warning);
    QVERIFY(warning.text.contains(QDir::toNativeSeparators(w.mapDir)));
    QVERIFY(warning.text.contains(QStringLiteral("notes.txt")));
    QVERIFY(warning.text.contains(QStringLiteral("elsewhere.bsp")));

    // Anything but local files is refused.
    QMimeData text;
    text.setText(QStringLiteral("door.bsp"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The text is a map's name but carries no URL, so the drag is turned away before any drop.
    QVERIFY(!enter.isAccepted());

    // Only files that are not maps of the map directory: a warning and no rescan.
    w.dialogs.messages.entries.clear();
    addToCustomList(w.form->session(), {QStringLiteral("/marker")});
    // Accepted as a drop, since these are local files, though nothing is added.
    QVERIFY(dropFiles(target, {elsewhere}));
    QCOMPARE(w.dialogs.messages.entries.size(), 1);
    QCOMPARE(child<QListWidget>(w.form, "ListBoxMaps")->count(), 2);
    // The marker is still in the package, so no scan followed.
    QCOMPARE(w.custom(), (QStringList{kDoorBsp, kCubesBsp, QStringLiteral("/marker")}));
}

// The progress window paints only a few times a second, but a reader's message about a map goes
// up over it naming that map, whichever worker read it.
void TestListsWindow::damagedMapShownOnProgressWhileItsMessageIsUp() {
    World w;
    // Four letters and 200 zero bytes, 204 in all. The map reader answers this file with the
    // message expected below.
    writeFile(w.mapDir + QStringLiteral("/zz_bad.bsp"), QByteArray("PSBI") + QByteArray(200, 0));
    const QString path = w.programDir + QStringLiteral("/maps.dml");
    // The damaged map comes last of four, which is why the progress bar is expected at 4.
    writeFile(path, "door.bsp\r\nladder.map\r\nZcubes.bsp\r\nzz_bad.bsp\r\n");
    TFormUpdate* progress = child<TFormUpdate>(w.form, "FormUpdate");
    QStringList shown;
    // Takes a snapshot while the message is up: the message, the map named in the progress window,
    // the bar's value, and 1 when the window is visible. Read after the load it would be too late,
    // as the window is hidden by then.
    w.dialogs.onMessage = [&](MessageKind, const QString& text) {
        shown << text + u'|' + child<QLabel>(progress, "Msg2")->text() + u'|' +
                     QString::number(child<QProgressBar>(progress, "ProgressBar")->value()) + u'|' +
                     QString::number(progress->isVisible());
    };
    w.dialogs.openAnswers.enqueue(path);
    child<QToolButton>(w.form, "SpdBtnLoad")->click();
    // The hook refers to locals of this function, so it is removed as soon as the load is done.
    w.dialogs.onMessage = nullptr;
    // A list of one: the three sound maps bring no message.
    QCOMPARE(shown, QStringList{QStringLiteral("Invalid BSP file.|zz_bad.bsp|4|1")});
    QVERIFY(!progress->isVisible());
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestListsWindow)
#include "test_listpanels.moc"
