// The package contents grid, its refresh and the preview, on a real main window (offscreen), with
// a recording sound player and the dialog seam faked.
#include "analysis/packagerows.h"
#include "core/pathresolver.h"
#include "support/fakedialogs.h"
#include "support/hostilefiles.h"
#include "support/picturefixtures.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "support/ziptestutil.h"
#include "ui/formupdate.h"
#include "ui/imageloader.h"
#include "ui/mainwindow/formleftout.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/soundplayer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace tolvex;

namespace {

class RecordingSound : public SoundPlayer {
public:
    void play(const QString& path) override { calls << QStringLiteral("play ") + path; }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

// The real progress window, remembering what it was asked to show.
class RecordingFormUpdate : public TFormUpdate {
public:
    using TFormUpdate::TFormUpdate;
    void begin(const QString& caption, const QString& message1, int maximum) override {
        begins << QStringLiteral("%1|%2|%3").arg(caption, message1).arg(maximum);
        TFormUpdate::begin(caption, message1, maximum);
    }
    void step(const QString& message2, int position) override {
        messages << message2;
        positions << position;
        TFormUpdate::step(message2, position);
    }
    QStringList begins;
    QStringList messages;
    QList<int> positions;
};

// A main window started from a program directory whose settings file names the install, so no
// directory setup shows.
struct Window {
    Window() {
        writeFile(programDir.filePath(QStringLiteral("tolvex.ini")),
                  QStringLiteral(
                      "[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\nDefaultMapDir=%3\r\n")
                      .arg(install.path(), programDir.path(),
                           install.path() + QStringLiteral("/baseq2/maps"))
                      .toLocal8Bit());
        MainFormServices services;
        services.dialogs = &dialogs;
        services.sound = &sound;
        services.scanProgress = progress.get();
        form = std::make_unique<TMainForm>(services, programDir.path());
    }

    void refresh(const QStringList& entries) {
        form->session().replaceCustomList({});
        addToCustomList(form->session(), entries);
        form->RefreshPackageView();
    }
    QString inInstall(const QString& relative) const {
        return QDir(install.path()).filePath(relative);
    }
    PackageGridModel& grid() { return *gridModel(form); }
    QStringList row(int gridRow) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid().cell(gridRow, c);
        return cells;
    }
    QStringList column(int c) {
        QStringList cells;
        for (int r = 1; r < grid().gridRowCount(); ++r)
            cells << grid().cell(r, c);
        return cells;
    }
    // Selects a data row as the user does, which runs the preview.
    void select(int gridRow) {
        child<QTableView>(form, "SortGridFiles")->setCurrentIndex(grid().index(gridRow - 1, 0));
    }
    int currentGridRow() {
        return child<QTableView>(form, "SortGridFiles")->currentIndex().row() + 1;
    }

    QTemporaryDir programDir;
    QTemporaryDir install;
    FakeUserDialogs dialogs;
    RecordingSound sound;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<RecordingFormUpdate> progress = std::make_unique<RecordingFormUpdate>();
};

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An uncompressed 24-bit Targa picture of one colour, without the TGA 2.0 footer (as older game
// pictures are).
QByteArray tgaBytes(int width, int height, QRgb colour) {
    QByteArray bytes = tgaHeader(2, width, height, 24);
    for (int i = 0; i < width * height; ++i) {
        bytes += char(qBlue(colour));
        bytes += char(qGreen(colour));
        bytes += char(qRed(colour));
    }
    return bytes;
}

} // namespace

class TestViewWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void gridIsSetUpAsAStringGrid();
    void modelBehavesAsAStringGrid();
    void titleClickSortsIgnoringCase();
    void scanReadsTheOptionsAndDropsMissingMaps();
    void rowTextsComeFromTheInstallPath_data();
    void rowTextsComeFromTheInstallPath();
    void rootDirectoryKeepsItsSeparator();
    void existsTestsRealFilesInAnyLetterCase();
    void emptyListShowsOneEmptyRowAndNoProgress();
    void progressMovesEveryTenEntries();
    void refreshSortsAscendingCaseSensitiveAndPreviewsRowOne();
    void refreshOfOneEntryDoesNotSort();
    void gridNeverScrollsSideways();
    void sortArrowShowsOnTheSortedColumn();
    void previewRules();
    void pictureIsCentredAndOnlyShrunk();
    void clearPreviewOnlyWhenTheMapListIsEmpty();
    void loaderReadsTheGameFormats();
    void loaderGivesNoPictureForOtherFiles_data();
    void loaderGivesNoPictureForOtherFiles();
    void previewReadsOnlyRegularFiles_data();
    void previewReadsOnlyRegularFiles();
    void aNameThatIsNotUtf8IsSaidOnce();
    void soundPlayerStaysSilentWithoutADevice();
    void gridRowsAreLeftOutAndTakenBack();
    void leftOutFilesAreListedSavedAndLoaded();
};

void TestViewWindow::initTestCase() {
    // The sort orders below are those of an English locale (lower case before upper case).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestViewWindow::gridIsSetUpAsAStringGrid() {
    Window w;
    QTableView* grid = child<QTableView>(w.form, "SortGridFiles");
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 16);
    QVERIFY(grid->showGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
    QVERIFY(grid->isSortingEnabled());
    QVERIFY(!(w.grid().flags(w.grid().index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(w.grid().gridRowCount(), 2);
    QCOMPARE(w.row(0), QStringList({"File Name", "Type", "Directory", "Exists"}));
    QCOMPARE(w.row(1), QStringList({"", "", "", ""}));
    QVERIFY(!child<QAction>(w.form, "MMFileZip")->isEnabled());
}

void TestViewWindow::modelBehavesAsAStringGrid() {
    PackageGridModel model;
    model.setColumnCount(2);
    model.setRowCount(1); // never fewer than the title row
    QCOMPARE(model.gridRowCount(), 1);
    model.setCell(0, 0, QStringLiteral("Name"));
    model.setRows({GridRow{{"b", "1"}, "tip b"}, GridRow{{"A", "2"}, "tip A"},
                   GridRow{{"a"}, "tip a"}, GridRow{{"B", "4"}, "tip B"}});
    QCOMPARE(model.gridRowCount(), 5);
    QCOMPARE(model.cell(3, 1), QString()); // short rows are padded
    QCOMPARE(model.cell(0, 0), QStringLiteral("Name"));
    QCOMPARE(model.cell(9, 0), QString());
    QCOMPARE(model.cell(1, 5), QString());
    model.setCell(7, 0, QStringLiteral("ignored")); // outside the grid: nothing happens
    QCOMPARE(model.gridRowCount(), 5);

    // A persistent index (the view's current row) follows its row through sorts.
    QPersistentModelIndex current = model.index(3, 0); // "B"
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(QStringList({model.cell(1, 1), model.cell(2, 1), model.cell(3, 1), model.cell(4, 1)}),
             QStringList({"2", "", "1", "4"})); // A, a, b, B: equal names keep their order
    // Each row's tooltip travels with it.
    QCOMPARE(QStringList({model.rowTip(1), model.rowTip(2), model.rowTip(3), model.rowTip(4)}),
             QStringList({"tip A", "tip a", "tip b", "tip B"}));
    QCOMPARE(current.row(), 3);
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(model.cell(1, 0) + model.cell(2, 0), QStringLiteral("bB"));
    QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(current.data().toString(), QStringLiteral("B"));
}

void TestViewWindow::titleClickSortsIgnoringCase() {
    Window w;
    w.refresh({"/x/b.wal", "/x/C.wal", "/x/a.wal", "/y/B.wal"});
    w.form->resize(640, 480);
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QHeaderView* titles = child<QTableView>(w.form, "SortGridFiles")->horizontalHeader();
    w.select(4); // "C": stays the current row through the sorts
    // Clicking "Type" and then "File Name" as the user does.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    QCOMPARE(w.grid().sortColumn(), 1);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
    QCOMPARE(w.grid().sortColumn(), 0);
    QCOMPARE(titles->sortIndicatorSection(), 0);
    const QStringList names = w.column(0);
    // Letter case ignored, equal names keep their order: "b" of /x before "B" of /y, or the
    // reverse when the click sorted descending.
    if (titles->sortIndicatorOrder() == Qt::AscendingOrder)
        QCOMPARE(names, QStringList({"a", "b", "B", "C"}));
    else
        QCOMPARE(names, QStringList({"C", "b", "B", "a"}));
    QCOMPARE(w.grid().cell(w.currentGridRow(), 0), QStringLiteral("C"));
}

void TestViewWindow::scanReadsTheOptionsAndDropsMissingMaps() {
    Window w;
    const QString mapDir = w.inInstall(QStringLiteral("baseq2/maps"));
    const QString fixture =
        repoFixture(QStringLiteral("q2/spirit-quake-maps-gpl/compiled/spirit2dm1.bsp"));
    writeFile(mapDir + QStringLiteral("/alpha.bsp"), readFile(fixture));
    writeFile(mapDir + QStringLiteral("/gamma.bsp"), readFile(fixture));
    QListWidget* maps = child<QListWidget>(w.form, "ListBoxMaps");
    for (const char* map : {"alpha.bsp", "beta.bsp", "gamma.bsp", "lost.bsp"})
        w.form->session().addMapName(QLatin1String(map));
    mapListPanel(w.form)->showMapList();
    maps->item(0)->setSelected(true);
    maps->item(2)->setSelected(true);
    child<QCheckBox>(w.form, "CBMap")->setChecked(true);
    child<QCheckBox>(w.form, "CBSky")->setChecked(false);
    child<QCheckBox>(w.form, "CBSounds")->setChecked(false);
    child<QCheckBox>(w.form, "CBTextures")->setChecked(false);

    w.form->ScanMapList();
    QCOMPARE(w.dialogs.messages.lines(),
             QStringList(
                 {"Information: beta.bsp lost.bsp  not found and will be removed from map list."}));
    QCOMPARE(w.form->session().mapList(), QStringList({"alpha.bsp", "gamma.bsp"}));
    QVERIFY(maps->item(0)->isSelected());
    QVERIFY(maps->item(1)->isSelected());
    // Only the map files, .bsp and .map as ticked.
    QCOMPARE(w.form->session().customList().toStringList(),
             QStringList({"/baseq2/maps/alpha.bsp", "/baseq2/maps/alpha.map",
                          "/baseq2/maps/gamma.bsp", "/baseq2/maps/gamma.map"}));
    QCOMPARE(w.progress->begins.size(), 1);
    QVERIFY(w.progress->begins[0].startsWith(QStringLiteral("Scanning Map Files|")));

    child<QCheckBox>(w.form, "CBBsp")->setChecked(false);
    w.form->ScanMapList();
    QCOMPARE(w.form->session().customList().toStringList(),
             QStringList({"/baseq2/maps/alpha.map", "/baseq2/maps/gamma.map"}));
}

void TestViewWindow::rowTextsComeFromTheInstallPath_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("directory"); // below the install
    QTest::newRow("texture") << "/baseq2/textures/city/wall3.wal"
                             << "wall3"
                             << "wal"
                             << "baseq2/textures/city";
    QTest::newRow("two dots") << "/baseq2/textures/a.b.wal"
                              << "a.b"
                              << "wal"
                              << "baseq2/textures";
    QTest::newRow("no dot") << "/baseq2/docs/readme"
                            << "readme"
                            << ""
                            << "baseq2/docs";
    QTest::newRow("backslashes") << "\\baseq2\\sound\\world\\x.wav"
                                 << "x"
                                 << "wav"
                                 << "baseq2/sound/world";
    QTest::newRow("mixed separators") << "/baseq2\\maps/Dm9.BSP"
                                      << "Dm9"
                                      << "BSP"
                                      << "baseq2/maps";
    QTest::newRow("dot in a directory") << "/baseq2/env.old/sky"
                                        << "sky"
                                        << ""
                                        << "baseq2/env.old";
}

void TestViewWindow::rowTextsComeFromTheInstallPath() {
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, directory);
    Window w;
    w.refresh({entry});
    QCOMPARE(w.grid().gridRowCount(), 2);
    QCOMPARE(w.row(1),
             QStringList({name, type, QDir::toNativeSeparators(w.inInstall(directory)), "No"}));
    QVERIFY(child<QAction>(w.form, "MMFileZip")->isEnabled());
}

void TestViewWindow::rootDirectoryKeepsItsSeparator() {
    PathResolver resolver;
    const PackageRow row = packageRow(QString(), QStringLiteral("/nosuchfile.wal"), resolver);
    QCOMPARE(row.cells(), QStringList({"nosuchfile", "wal",
                                       QDir::toNativeSeparators(QStringLiteral("/")), "No"}));
    // The row's path comes back whole, without a doubled separator.
    QCOMPARE(previewPathOfRow(row.directory, row.fileName, row.type),
             QDir::toNativeSeparators(QStringLiteral("/nosuchfile.wal")));
}

void TestViewWindow::existsTestsRealFilesInAnyLetterCase() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("BaseQ2/Textures/City/WALL3.WAL")), "x");
    writeFile(w.inInstall(QStringLiteral("BaseQ2/sound/a.wav")), "x");
    QDir().mkpath(w.inInstall(QStringLiteral("BaseQ2/maps/folder.bsp")));
    w.refresh({"/baseq2/textures/city/wall3.wal", "/baseq2/sound/A.WAV", "\\BASEQ2\\Sound\\a.wav",
               "/baseq2/maps/folder.bsp", "/baseq2/maps/missing.bsp"});
    // Exists by the path each row names.
    QHash<QString, QString> exists;
    for (int r = 1; r < w.grid().gridRowCount(); ++r)
        exists.insert(
            previewPathOfRow(w.grid().cell(r, 2), w.grid().cell(r, 0), w.grid().cell(r, 1)),
            w.grid().cell(r, 3));
    auto existsAt = [&](const QString& relative) {
        return exists.value(QDir::toNativeSeparators(w.inInstall(relative)));
    };
    QCOMPARE(existsAt("baseq2/textures/city/wall3.wal"), QStringLiteral("Yes"));
    QCOMPARE(existsAt("baseq2/sound/A.WAV"), QStringLiteral("Yes"));
    QCOMPARE(existsAt("BASEQ2/Sound/a.wav"), QStringLiteral("Yes"));
    QCOMPARE(existsAt("baseq2/maps/folder.bsp"), QStringLiteral("No"));
    QCOMPARE(existsAt("baseq2/maps/missing.bsp"), QStringLiteral("No"));
    QCOMPARE(exists.size(), 5);

    // The next refresh sees the files as they are then.
    QFile::remove(w.inInstall(QStringLiteral("BaseQ2/sound/a.wav")));
    w.refresh({"/baseq2/sound/A.WAV"});
    QCOMPARE(w.grid().cell(1, 3), QStringLiteral("No"));
}

void TestViewWindow::emptyListShowsOneEmptyRowAndNoProgress() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("baseq2/sound/a.wav")), "x");
    w.refresh({"/baseq2/sound/a.wav", "/baseq2/sound/b.wav"});
    QCOMPARE(w.sound.calls.size(), 1);
    const QString previewed = packagePanel(w.form)->lastPreviewPath();
    w.progress->begins.clear();

    w.refresh({});
    QCOMPARE(w.grid().gridRowCount(), 2);
    QCOMPARE(w.row(1), QStringList({"", "", "", ""}));
    QVERIFY(!child<QAction>(w.form, "MMFileZip")->isEnabled());
    QVERIFY(w.progress->begins.isEmpty());
    QVERIFY(!child<QTableView>(w.form, "SortGridFiles")->currentIndex().isValid());
    QCOMPARE(w.sound.calls.size(), 1);
    QCOMPARE(packagePanel(w.form)->lastPreviewPath(), previewed);
}

void TestViewWindow::progressMovesEveryTenEntries() {
    Window w;
    QStringList entries;
    for (int i = 1; i <= 25; ++i)
        entries << QStringLiteral("/baseq2/textures/t%1.wal").arg(i, 2, 10, QChar(u'0'));
    // All rows arrive in one model reset, not a signal per cell.
    QSignalSpy resets(&w.grid(), &QAbstractItemModel::modelReset);
    QSignalSpy cellChanges(&w.grid(), &QAbstractItemModel::dataChanged);
    w.refresh(entries);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(cellChanges.size(), 0);
    QCOMPARE(w.progress->begins, QStringList({"Updating Custom List|Updating file:|2"}));
    QList<int> expected;
    for (int i = 0; i < 25; ++i)
        expected << i / 10;
    QCOMPARE(w.progress->positions, expected);
    QCOMPARE(w.progress->messages, entries);
    QVERIFY(w.progress->isHidden());
    QCOMPARE(w.grid().gridRowCount(), 26);

    w.progress->begins.clear();
    w.refresh(entries.mid(0, 9));
    QCOMPARE(w.progress->begins, QStringList({"Updating Custom List|Updating file:|0"}));
}

void TestViewWindow::refreshSortsAscendingCaseSensitiveAndPreviewsRowOne() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("x/B.wal")), "x");
    writeFile(w.inInstall(QStringLiteral("z/b.wal")), "x");
    const QStringList entries{"/x/B.wal", "/y/a.wal", "/z/b.wal", "/w/c.wal"};
    w.refresh(entries);
    // Sorted by "File Name" with letter case counting (lower case first), not as the title click
    // would (which keeps B before b).
    QCOMPARE(w.column(0), QStringList({"a", "b", "B", "c"}));
    QCOMPARE(w.currentGridRow(), 1);

    // The user sorts descending by "Exists"; the next refresh shows it ascending again, rows
    // of equal cells in list order.
    child<QTableView>(w.form, "SortGridFiles")->sortByColumn(ColumnExists, Qt::DescendingOrder);
    QCOMPARE(w.column(ColumnExists), QStringList({"Yes", "Yes", "No", "No"}));
    w.select(3);
    w.refresh(entries);
    QCOMPARE(w.column(ColumnExists), QStringList({"No", "No", "Yes", "Yes"}));
    QCOMPARE(w.column(0), QStringList({"c", "a", "B", "b"}));
    QCOMPARE(w.grid().sortColumn(), int(ColumnExists));
    QCOMPARE(w.grid().sortOrder(), Qt::AscendingOrder);
    QCOMPARE(child<QTableView>(w.form, "SortGridFiles")->horizontalHeader()->sortIndicatorOrder(),
             Qt::AscendingOrder);
    QCOMPARE(child<QTableView>(w.form, "SortGridFiles")->horizontalHeader()->sortIndicatorSection(),
             int(ColumnExists));
    QCOMPARE(w.currentGridRow(), 1);
    QCOMPARE(child<QTableView>(w.form, "SortGridFiles")->currentIndex().column(),
             int(ColumnExists));
    QCOMPARE(packagePanel(w.form)->lastPreviewPath(),
             QDir::toNativeSeparators(w.inInstall("w/c.wal")));
}

void TestViewWindow::refreshOfOneEntryDoesNotSort() {
    Window w;
    w.refresh({"/a/one.pcx", "/a/two.pcx"});
    child<QTableView>(w.form, "SortGridFiles")->sortByColumn(0, Qt::DescendingOrder);
    w.refresh({"/a/only.wav"});
    QCOMPARE(w.grid().sortOrder(), Qt::DescendingOrder);
    QCOMPARE(w.currentGridRow(), 1);
    QCOMPARE(w.sound.calls.last(), "play " + QDir::toNativeSeparators(w.inInstall("a/only.wav")));
}

// The grid has a vertical scroll bar only: no key, wheel or scroll bar takes it sideways, and a
// refresh always shows the first row from the left.
void TestViewWindow::gridNeverScrollsSideways() {
    Window w;
    QStringList entries;
    for (int i = 0; i < 60; ++i)
        entries << QStringLiteral("/baseq2/textures/wall%1.wal").arg(i, 2, 10, QChar(u'0'));
    w.refresh(entries);
    w.form->resize(640, 480);
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTableView* grid = child<QTableView>(w.form, "SortGridFiles");
    const auto atLeftTop = [grid] {
        return grid->horizontalScrollBar()->value() == 0 &&
               grid->horizontalHeader()->offset() == 0 && grid->columnAt(0) == 0 &&
               grid->rowAt(0) == 0;
    };
    QVERIFY(atLeftTop());

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), entries.size() - 1);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QCOMPARE(grid->horizontalHeader()->offset(), 0);
    QCOMPARE(grid->columnAt(0), 0);
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    QTest::keyClick(grid, Qt::Key_Right);
    grid->horizontalScrollBar()->setValue(500);
    QWheelEvent sideways(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(-240, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &sideways);
    QCOMPARE(grid->horizontalHeader()->offset(), 0);

    // The refresh that follows (an include Add, a list Load, Make Zip) shows the first row, also
    // when its current cell is in the far "Exists" column.
    w.refresh(entries.mid(0, 50));
    QVERIFY(atLeftTop());
    grid->sortByColumn(ColumnExists, Qt::DescendingOrder);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    w.refresh(entries.mid(0, 50));
    QVERIFY(atLeftTop());
    QCOMPARE(w.currentGridRow(), 1);
    QCOMPARE(grid->currentIndex().column(), int(ColumnExists));
}

// The arrow of the sorted column shows in the visible part of its title, also for "Exists",
// whose column runs far past the right edge.
void TestViewWindow::sortArrowShowsOnTheSortedColumn() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("x/here.wal")), "x");
    w.refresh({"/x/here.wal", "/x/gone.wal", "/x/also.wal"});
    w.form->resize(640, 480);
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QHeaderView* titles = child<QTableView>(w.form, "SortGridFiles")->horizontalHeader();
    // Where the arrow is drawn: what differs between the titles with and without it.
    const auto arrowArea = [titles] {
        const QImage with = titles->grab().toImage();
        titles->setSortIndicatorShown(false);
        const QImage without = titles->grab().toImage();
        titles->setSortIndicatorShown(true);
        QRect area;
        const qreal ratio = with.devicePixelRatio();
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    area |= QRect(int(x / ratio), int(y / ratio), 1, 1);
        return area;
    };
    const auto visiblePartOf = [titles](int column) {
        const int left = titles->sectionViewportPosition(column);
        return QRect(left, 0, qMin(titles->sectionSize(column), titles->width() - left),
                     titles->height());
    };
    QVERIFY(visiblePartOf(ColumnFileName).contains(arrowArea()));

    QTest::mouseClick(
        titles->viewport(), Qt::LeftButton, {},
        QPoint(titles->sectionViewportPosition(ColumnExists) + 5, titles->height() / 2));
    QCOMPARE(w.grid().sortColumn(), int(ColumnExists));
    QCOMPARE(titles->sortIndicatorSection(), int(ColumnExists));
    QRect arrow = arrowArea();
    QVERIFY(!arrow.isEmpty());
    QVERIFY2(visiblePartOf(ColumnExists).contains(arrow),
             qPrintable(QStringLiteral("arrow at %1,%2 %3x%4")
                            .arg(arrow.x())
                            .arg(arrow.y())
                            .arg(arrow.width())
                            .arg(arrow.height())));
    // A refresh keeps the sort column, and its arrow with it.
    w.refresh({"/x/here.wal", "/x/gone.wal"});
    arrow = arrowArea();
    QVERIFY(!arrow.isEmpty() && visiblePartOf(ColumnExists).contains(arrow));
}

void TestViewWindow::previewRules() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("baseq2/sound/Boom.WAV")), "x");
    writeFile(w.inInstall(QStringLiteral("baseq2/pics/p.png")), pngBytes(4, 4));
    w.refresh({"/baseq2/pics/p.png", "/baseq2/sound/boom.Wav", "/baseq2/sound/missing.wav",
               "\\baseq2\\pics\\p.png", "/baseq2/textures/missing.wal"});
    // Sorted by name: boom, missing (wal), missing (wav), p, p.
    QCOMPARE(w.column(0), QStringList({"boom", "missing", "missing", "p", "p"}));
    const QString boomPath = QDir::toNativeSeparators(w.inInstall("baseq2/sound/boom.Wav"));
    // Row 1, a sound in mixed letter case, played the file as it is on disk; the picture is empty.
    QCOMPARE(
        w.sound.calls,
        QStringList({"play " + QDir::toNativeSeparators(w.inInstall("baseq2/sound/Boom.WAV"))}));
    QCOMPARE(packagePanel(w.form)->lastPreviewPath(), boomPath);
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());

    // The same row again, by the same or another cell: nothing.
    w.select(1);
    child<QTableView>(w.form, "SortGridFiles")->setCurrentIndex(w.grid().index(0, 2));
    QCOMPARE(w.sound.calls.size(), 1);

    // A picture stops the sound and shows.
    w.select(4);
    QCOMPARE(w.sound.calls.last(), QStringLiteral("stop"));
    QVERIFY(!child<QLabel>(w.form, "Image")->pixmap().isNull());
    // The row of the same file written with "\": the same path, so nothing happens.
    w.select(5);
    QCOMPARE(w.sound.calls.size(), 2);
    QVERIFY(!child<QLabel>(w.form, "Image")->pixmap().isNull());

    // A missing texture: sound stopped, picture emptied.
    const int missingWal = w.grid().cell(2, 1) == "wal" ? 2 : 3;
    w.select(missingWal);
    QCOMPARE(w.sound.calls.last(), QStringLiteral("stop"));
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());
    // A missing sound is still handed to the player (which stays silent).
    w.select(5 - missingWal);
    QCOMPARE(w.sound.calls.last(),
             "play " + QDir::toNativeSeparators(w.inInstall("baseq2/sound/missing.wav")));

    // The preview path of a row without type ends in ".".
    w.refresh({"/baseq2/docs/readme"});
    QCOMPARE(packagePanel(w.form)->lastPreviewPath(),
             QDir::toNativeSeparators(w.inInstall("baseq2/docs/readme.")));
}

void TestViewWindow::pictureIsCentredAndOnlyShrunk() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("big.png")), pngBytes(400, 200));
    writeFile(w.inInstall(QStringLiteral("small.png")), pngBytes(16, 8));
    w.form->resize(640, 480);
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QLabel* image = child<QLabel>(w.form, "Image");
    QVERIFY(image->alignment() & Qt::AlignHCenter);
    QVERIFY(image->alignment() & Qt::AlignVCenter);
    const QSize box = image->contentsRect().size();
    QVERIFY(box.width() > 100 && box.width() < 143);

    w.refresh({"/big.png", "/small.png"});
    QCOMPARE(image->pixmap().size(), QSize(box.width(), box.width() / 2));
    w.select(2);
    QCOMPARE(image->pixmap().size(), QSize(16, 8));
}

void TestViewWindow::clearPreviewOnlyWhenTheMapListIsEmpty() {
    Window w;
    writeFile(w.inInstall(QStringLiteral("p.png")), pngBytes(4, 4));
    w.refresh({"/p.png"});
    QVERIFY(!child<QLabel>(w.form, "Image")->pixmap().isNull());
    w.form->session().addMapName(QStringLiteral("base1.bsp"));
    mapListPanel(w.form)->showMapList();
    w.form->ClearPreview();
    QVERIFY(!child<QLabel>(w.form, "Image")->pixmap().isNull());
    w.form->session().clearMaps();
    mapListPanel(w.form)->showMapList();
    const QStringList soundCalls = w.sound.calls;
    w.form->ClearPreview();
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());
    QCOMPARE(w.sound.calls, soundCalls);
    QCOMPARE(packagePanel(w.form)->lastPreviewPath(),
             QDir::toNativeSeparators(w.inInstall("p.png")));
}

void TestViewWindow::loaderReadsTheGameFormats() {
    QTemporaryDir install;
    QTemporaryDir programDir;
    QByteArray palette = rampPaletteBytes();
    writeFile(install.filePath("baseq2/pak0.pak"),
              makePak({{"pics/colormap.pcx", makePcx(1, 1, 2, QByteArray(2, '\0'), palette)}}));
    writeFile(install.filePath("baseq2/textures/e1u1/Floor.WAL"),
              makeWal(2, 1, QByteArray("\x10\x20", 2)));
    writeFile(install.filePath("baseq2/env/sky1up.pcx"),
              makePcx(2, 1, 2, QByteArray("\xC2\x30", 2)));
    writeFile(install.filePath("baseq2/env/sky1bk.tga"), tgaBytes(3, 2, qRgb(10, 20, 30)));
    writeFile(install.filePath("baseq2/pics/logo.png"), pngBytes(5, 6));

    // Letter case of the path does not matter; .wal uses the install's palette.
    const QImage wal = loadPreviewImage(install.filePath("baseq2/textures/e1u1/floor.wal"),
                                        install.path(), programDir.path());
    QCOMPARE(wal.size(), QSize(2, 1));
    QCOMPARE(wal.pixel(0, 0), qRgb(16, 255 - 16, 8));
    QCOMPARE(wal.pixel(1, 0), qRgb(32, 255 - 32, 16));
    const QImage pcx = loadPreviewImage(install.filePath("BASEQ2/ENV/SKY1UP.PCX"), install.path());
    QCOMPARE(pcx.size(), QSize(2, 1));
    QCOMPARE(pcx.pixel(1, 0), qRgb(0x30, 255 - 0x30, 0x18));
    const QImage tga = loadPreviewImage(install.filePath("baseq2/env/sky1bk.tga"), install.path());
    QCOMPARE(tga.size(), QSize(3, 2));
    QCOMPARE(tga.pixel(2, 1), qRgb(10, 20, 30));
    QCOMPARE(loadPreviewImage(install.filePath("baseq2/pics/logo.png"), install.path()).size(),
             QSize(5, 6));

    // Without a colormap in the install, the shipped palette (index 16 is 99 75 35).
    QTemporaryDir bare;
    writeFile(programDir.filePath("palette.txt"), readFile(sourceDataFile("palette.txt")));
    writeFile(bare.filePath("t.wal"), makeWal(1, 1, QByteArray("\x10", 1)));
    QCOMPARE(loadPreviewImage(bare.filePath("t.wal"), bare.path(), programDir.path()).pixel(0, 0),
             qRgb(99, 75, 35));
}

void TestViewWindow::loaderGivesNoPictureForOtherFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("compiled map")
        << "dm1.bsp"
        << readFile(repoFixture("q2/spirit-quake-maps-gpl/compiled/spirit2dm1.bsp")).left(4096);
    QTest::newRow("text") << "dm1.txt" << QByteArray("A map for four players.\r\n");
    QTest::newRow("empty wal") << "empty.wal" << QByteArray();
    QTest::newRow("junk pcx") << "junk.pcx" << QByteArray(2000, '\xC1');
    QTest::newRow("cut png") << "cut.png" << pngBytes(50, 50).left(60);
    QTest::newRow("tga with huge size claim")
        << "huge.tga" << tgaBytes(1, 1, 0).replace(12, 4, "\xFF\xFF\xFF\xFF");
    QTest::newRow("wal with huge size claim")
        << "huge.wal" << makeWal(4, 4, QByteArray(16, '\1')).replace(32, 8, QByteArray(8, '\xFF'));
}

void TestViewWindow::loaderGivesNoPictureForOtherFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    QVERIFY(loadPreviewImage(dir.filePath(name), dir.path()).isNull());
    QVERIFY(loadPreviewImage(dir.filePath("missing-" + name), dir.path()).isNull());
    QVERIFY(loadPreviewImage(dir.path(), dir.path()).isNull()); // a directory
}

// The preview reads a picture and hands a sound to the player only when it is a regular file:
// a device or a FIFO in the install (through a link, say; on Windows a device name) shows
// nothing and plays nothing, at once.
void TestViewWindow::previewReadsOnlyRegularFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    for (const char* name : {"sky.png", "sky.tga", "wind.wav"}) {
        QTest::addRow("%s, device", name) << name << "device";
        // A Windows pipe lives in the pipe namespace, never in the install.
        if (hostileFileCanHaveAnyName())
            QTest::addRow("%s, fifo", name) << name << "fifo";
    }
}

void TestViewWindow::previewReadsOnlyRegularFiles() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    Window w;
    QDir().mkpath(w.inInstall("baseq2"));
    const QString file = makeHostileFile(w.inInstall("baseq2/" + name), kind, 0);
    {
        FifoWatch watch(file);
        w.refresh({"/baseq2/" + QFileInfo(file).fileName()}); // previews the first row
        QVERIFY2(!watch.sawReader(), "the preview opened the FIFO and waited for a writer");
    }
    QCOMPARE(w.currentGridRow(), 1);
    QVERIFY(!w.sound.calls.join(' ').contains("play"));
    QVERIFY(child<QLabel>(w.form, "Image")->pixmap().isNull());
    QVERIFY(loadPreviewImage(file, w.install.path()).isNull());
}

// A file whose name is not valid UTF-8 cannot be named through Qt: its row says "No", and a
// warning names the folder and the name with its odd byte escaped, once in a run.
void TestViewWindow::aNameThatIsNotUtf8IsSaidOnce() {
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16; the one kind text cannot carry (a lone surrogate) cannot be "
          "made under wine");
#else
    Window w;
    QDir().mkpath(w.inInstall("baseq2"));
    const QByteArray latin1Name = QFile::encodeName(w.inInstall("baseq2")) + "/caf\xE9.txt";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // As the include dialog's list of files names it, and as a list file's line gives it.
    const QString entry = QString::fromUtf8("/baseq2/caf\xE9.txt");
    w.refresh({entry});
    QCOMPARE(w.row(1).last(), QString("No"));
    const QString warning =
        "Warning: The folder " + w.inInstall("baseq2") +
        " holds a file whose name is not valid UTF-8: caf\\xE9.txt. It cannot be named here, so "
        "it counts as missing; rename it to use it.";
    QCOMPARE(w.dialogs.messages.lines(), QStringList{warning});
    w.refresh({entry, "/baseq2/other.txt"});
    QCOMPARE(w.dialogs.messages.lines(), QStringList{warning});
#endif
}

void TestViewWindow::soundPlayerStaysSilentWithoutADevice() {
    // Whatever audio the machine has (often none here): playing, replacing and stopping sounds,
    // including files that are missing or not sounds, returns at once and reports nothing.
    QTemporaryDir dir;
    QByteArray wav("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00"
                   "\x22\x56\x00\x00\x01\x00\x08\x00"
                   "data\x00\x00\x00\x00",
                   44);
    writeFile(dir.filePath("tick.wav"), wav);
    writeFile(dir.filePath("junk.wav"), "not a sound");
    const std::unique_ptr<SoundPlayer> player = systemSoundPlayer();
    player->play(dir.filePath("tick.wav"));
    player->play(dir.filePath("junk.wav"));
    player->play(dir.filePath("missing.wav"));
    QTest::qWait(50);
    player->stop();
    player->stop();
}

// Delete in the grid (or its context menu) leaves the selected rows' files out: they stay in the
// grid, dimmed, saying so, through a rescan; packing leaves them out and counts them; Take Back
// packs them again.
void TestViewWindow::gridRowsAreLeftOutAndTakenBack() {
    Window w;
    writeFile(w.inInstall("baseq2/maps/dm1.map"), "// an empty map source\n");
    for (const char* file : {"baseq2/a.txt", "baseq2/b.txt", "baseq2/c.txt"})
        writeFile(w.inInstall(file), "x");
    w.form->session().addMapName("dm1.map");
    mapListPanel(w.form)->showMapList();
    for (const char* rule : {"/baseq2/a.txt", "/baseq2/b.txt", "/baseq2/c.txt"})
        w.form->session().addRule(QLatin1String(rule));
    emit mapListPanel(w.form)->mapListChanged(false);
    QCOMPARE(w.column(ColumnFileName), QStringList({"a", "b", "c", "dm1"}));

    auto* grid = child<QTableView>(w.form, "SortGridFiles");
    auto* leaveOut = child<QAction>(grid, "PopupLeaveOut");
    auto* takeBack = child<QAction>(grid, "PopupTakeBack");
    QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(grid->actions().contains(leaveOut) && grid->actions().contains(takeBack));
    grid->selectRow(1);
    grid->selectionModel()->select(w.grid().index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(leaveOut->isEnabled() && !takeBack->isEnabled());
    w.form->show(); // a key goes to the grid of an active window
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(w.form->session().exclusions(),
             QStringList({"/baseq2/b.txt", "/baseq2/maps/dm1.bsp"}));
    // The current row stays where it was, so that Down and Delete go on from there.
    QCOMPARE(grid->currentIndex().row(), 1);
    emit mapListPanel(w.form)->mapListChanged(false); // a rescan keeps them out
    QCOMPARE(w.column(ColumnFileName), QStringList({"a", "b", "c", "dm1"}));
    QList<bool> dimmed;
    for (int r = 0; r < 4; ++r)
        dimmed << w.grid().index(r, 0).data(Qt::ForegroundRole).isValid();
    QCOMPARE(dimmed, QList<bool>({false, true, false, true}));
    QVERIFY(w.grid().index(1, 0).data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(w.grid().index(1, 0).data(Qt::ToolTipRole).toString(),
             QString("include rule /baseq2/b.txt\nleft out by choice"));

    w.dialogs.saveAnswers << w.programDir.filePath("pack.zip");
    w.form->MMFileZipClick();
    QVERIFY(w.dialogs.messages.entries.last().text.endsWith(
        "\r\n\r\n2 files of the package contents were left out by choice."));
    QCOMPARE(entryNames(readZip(w.programDir.filePath("pack.zip"))),
             QStringList({"baseq2/a.txt", "baseq2/c.txt"}));

    grid->selectRow(1);
    QVERIFY(!leaveOut->isEnabled() && takeBack->isEnabled());
    takeBack->trigger();
    QCOMPARE(w.form->session().exclusions(), QStringList{"/baseq2/maps/dm1.bsp"});
    QVERIFY(!w.grid().index(1, 0).data(Qt::ForegroundRole).isValid());
}

// "Left Out Files..." lists the patterns; they are taken back, saved and loaded there, as a
// list file of their own.
void TestViewWindow::leftOutFilesAreListedSavedAndLoaded() {
    Window w;
    w.refresh({"/baseq2/a.txt", "/baseq2/b.txt", "/baseq2/env/sky_up.tga"});
    w.form->session().addExclusion("/baseq2/env/*");
    w.form->session().leaveOut({"/baseq2/a.txt"});
    w.form->RefreshPackageView();
    const QString saved = w.programDir.filePath("left.dxl");
    QStringList listed, afterTakeBack, afterLoad;
    QTimer::singleShot(0, w.form.get(), [&] {
        auto* form = qobject_cast<TFormLeftOut*>(QApplication::activeModalWidget());
        if (!form)
            return;
        auto* list = child<QListWidget>(form, "ListBoxLeftOut");
        listed = listTexts(list);
        w.dialogs.saveAnswers << saved;
        child<QPushButton>(form, "BtnSave")->click();
        QVERIFY(!child<QPushButton>(form, "BtnTakeBack")->isEnabled());
        list->item(0)->setSelected(true);
        child<QPushButton>(form, "BtnTakeBack")->click();
        afterTakeBack = listTexts(list);
        w.dialogs.openAnswers << saved;
        child<QPushButton>(form, "BtnLoad")->click();
        afterLoad = listTexts(list);
        child<QPushButton>(form, "BtnClose")->click();
    });
    child<QAction>(w.form, "PopupLeftOut")->trigger();
    QCOMPARE(listed, QStringList({"/baseq2/env/*", "/baseq2/a.txt"}));
    QCOMPARE(readFile(saved), QByteArray("/baseq2/env/*\r\n/baseq2/a.txt\r\n"));
    QCOMPARE(afterTakeBack, QStringList{"/baseq2/a.txt"});
    QCOMPARE(afterLoad, listed);
    QCOMPARE(w.dialogs.saveRequests.last().filter, QString("Left-out list files (*.dxl)|*.dxl"));
    QCOMPARE(w.dialogs.openRequests.last().title, QString("Load Left-Out List From..."));
    // The grid follows each change at once.
    QCOMPARE(w.form->session().customList().leftOutEntries(),
             QStringList({"/baseq2/a.txt", "/baseq2/env/sky_up.tga"}));
    QVERIFY(w.grid().index(0, 0).data(Qt::ForegroundRole).isValid());
}

QTEST_MAIN(TestViewWindow)
#include "test_packagepanel.moc"
