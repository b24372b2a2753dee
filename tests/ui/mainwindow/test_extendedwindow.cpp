// The extended search in the main window (offscreen): the "Extended Search" tick item keeps its
// state in the settings file and rescans like an option box, the reasons show as a row's
// tooltip and, with the search on, in the status bar, and Make Zip offers a Quake 2 pack.
#include "analysis/packagerows.h"
#include "core/inifile.h"
#include "support/fakedialogs.h"
#include "support/gamefixtures.h"
#include "support/windowtest.h"
#include "support/ziptestutil.h"
#include "ui/formnotes.h"
#include "ui/mainwindow/mainform.h"
#include "ui/mainwindow/notesline.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tolvex;

namespace {
struct Window {
    QTemporaryDir dir;
    GameFixture game{dir.filePath("q2")};
    QString programDir = dir.filePath("program");
    QString ini = programDir + "/tolvex.ini";
    FakeUserDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    explicit Window(const QByteArray& scanSection = QByteArray()) {
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        // Empty stock lists beside the program: the game's paks decide.
        for (const char* list : {"skys.txt", "sounds.txt", "textures.txt"})
            writeFile(programDir + "/" + list, "");
        writeFile(ini, QStringLiteral("[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\n"
                                      "DefaultMapDir=%3\r\n")
                               .arg(game.root, dir.path(), game.maps())
                               .toLocal8Bit() +
                           scanSection);
        MainFormServices services;
        services.dialogs = &dialogs; // and no sound: the preview stays quiet
        form = std::make_unique<TMainForm>(services, programDir);
    }
    QAction* tick() { return child<QAction>(form, "MMOptionExtended"); }
    // The map list command's follow-up: scan and refresh.
    void addMap(const QString& name) {
        form->session().addMapName(name);
        mapListPanel(form)->showMapList();
        emit mapListPanel(form)->mapListChanged(false);
    }
    QStringList custom() const {
        QStringList entries = form->session().customList().toStringList();
        entries.sort(Qt::CaseInsensitive);
        return entries;
    }
    // The grid row showing `name` in column File Name and `type` in Type (model row).
    int rowOf(const QString& name, const QString& type) {
        PackageGridModel* grid = gridModel(form);
        for (int r = 1; r < grid->gridRowCount(); ++r)
            if (grid->cell(r, ColumnFileName) == name && grid->cell(r, ColumnType) == type)
                return r - 1;
        return -1;
    }
    QString tooltipOf(int row) {
        return gridModel(form)->index(row, 0).data(Qt::ToolTipRole).toString();
    }
    void select(int row) {
        child<QTableView>(form, "SortGridFiles")->setCurrentIndex(gridModel(form)->index(row, 1));
    }
    QString status() { return child<QStatusBar>(form, "StatusBar")->currentMessage(); }
    // The archive names of the test map's files that exist, sorted: relative to the install, or
    // to the game folder in a pack.
    // The names an archive holds, sorted: a pak's when its name ends in ".pak", else a zip's.
    static QStringList namesIn(const QString& archive) {
        QStringList names = archive.endsWith(".pak", Qt::CaseInsensitive)
                                ? pakEntryNames(archive)
                                : entryNames(readZip(archive));
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    QStringList packedTestMap(bool pack) const {
        const QStringList entries =
            form->session().options().extended ? testMapPackage() : standardTestMapPackage();
        QStringList names;
        for (const QString& entry : entries)
            if (QFileInfo::exists(game.root + entry))
                names << entry.mid(pack ? QStringLiteral("/baseq2/").size() : 1);
        names.sort(Qt::CaseInsensitive);
        return names;
    }
};
} // namespace

class TestExtendedWindow : public QObject {
    Q_OBJECT
private slots:
    // The tick rescans like an option box, only with maps in the list, and the settings file
    // keeps it for the next start.
    void theTickItemRescansAndIsKept() {
        Window w;
        QVERIFY(!w.tick()->isChecked());
        w.tick()->trigger(); // no maps: nothing to scan
        QVERIFY(w.custom().isEmpty());
        QVERIFY(IniFile(w.ini).readString("Scan", "Extended", "") == "1");
        w.tick()->trigger();
        QVERIFY(IniFile(w.ini).readString("Scan", "Extended", "") == "0");

        w.addMap("test.bsp");
        const QStringList standard = w.custom();
        QCOMPARE(standard, standardTestMapPackage());
        w.tick()->trigger();
        QCOMPARE(w.custom(), testMapPackage());
        w.form->MMOptionExtendedClick(); // as a caller without the menu
        QVERIFY(!w.tick()->isChecked());
        QCOMPARE(w.custom(), standard);
        QVERIFY(w.dialogs.messages.entries.isEmpty());
    }

    void startsAsTheSettingsFileSays() {
        Window w("[Scan]\r\nExtended=1\r\nGame=mymod\r\n");
        QVERIFY(w.tick()->isChecked());
        QVERIFY(w.form->session().options().extended);
        QCOMPARE(w.form->session().options().game, QStringLiteral("mymod"));
        w.addMap("test.bsp");
        QCOMPARE(w.custom(), modTestMapPackage());
    }

    // A row's tooltip says why its file is in the package; with the search on the status bar
    // says it too when the row is selected.
    void reasonsShowForTheRow() {
        Window w("[Scan]\r\nExtended=1\r\n");
        w.addMap("test.bsp");
        w.form->session().addRule("/baseq2/maps/<MAP>.nav");
        w.form->RefreshPackageView();
        const int nav = w.rowOf("test", "nav");
        QVERIFY(nav >= 0);
        QCOMPARE(w.tooltipOf(nav),
                 QStringLiteral("test.bsp: companion\ninclude rule /baseq2/maps/<MAP>.nav"));
        w.select(nav);
        QCOMPARE(w.status(),
                 QStringLiteral("test.bsp: companion; include rule /baseq2/maps/<MAP>.nav"));
        const int skin = w.rowOf("skin2", "pcx");
        w.select(skin);
        QCOMPARE(w.status(), QStringLiteral("test.bsp: skin of models/custom/tris.md2"));

        // A refresh that leaves no row leaves no reasons.
        w.form->session().replaceCustomList({});
        w.form->RefreshPackageView();
        QCOMPARE(w.status(), QString());
        w.form->ScanMapList();
        w.form->RefreshPackageView();

        // Off, the tooltip keeps the reasons; the status bar stays as it is.
        w.tick()->trigger();
        QCOMPARE(w.status(), QString());
        const int wall = w.rowOf("wall", "wal");
        QCOMPARE(w.tooltipOf(wall), QStringLiteral("test.bsp: face texture (texinfo)"));
        w.select(wall);
        QCOMPARE(w.status(), QString());
    }

    // With the search on, the status bar sums the package up (files, of which missing, bytes,
    // what is left out) and offers to show only the missing rows, as the grid's context menu
    // does; off, neither shows.
    void theStatusBarSumsThePackageUp() {
        Window w("[Scan]\r\nExtended=1\r\n");
        w.addMap("test.bsp");
        auto* summary = child<QLabel>(w.form, "LabelSummary");
        auto* tick = child<QCheckBox>(w.form, "CBMissingOnly");
        QVERIFY(!summary->isHidden() && !tick->isHidden());
        QStringList missing;
        qint64 bytes = 0;
        for (const QString& entry : testMapPackage()) {
            const QFileInfo file(w.game.root + entry);
            if (file.exists())
                bytes += file.size();
            else
                missing << entry;
        }
        QCOMPARE(missing.size(), 3);
        QCOMPARE(summary->text(), QStringLiteral("%1 files, 3 missing, %2")
                                      .arg(testMapPackage().size())
                                      .arg(QLocale::c().formattedDataSize(
                                          bytes, 1, QLocale::DataSizeTraditionalFormat)));
        w.form->session().leaveOut({"/baseq2/maps/test.bsp"});
        w.form->RefreshPackageView();
        QVERIFY(summary->text().startsWith(
            QStringLiteral("%1 files, 3 missing, ").arg(testMapPackage().size() - 1)));
        QVERIFY(summary->text().endsWith(", 1 left out"));

        const auto shown = [&] {
            QStringList entries;
            for (int r = 1; r < gridModel(w.form)->gridRowCount(); ++r)
                entries << gridModel(w.form)->row(r).entry;
            entries.sort(Qt::CaseInsensitive);
            return entries;
        };
        tick->click();
        QVERIFY(child<QAction>(w.form, "PopupMissingOnly")->isChecked());
        QCOMPARE(shown(), missing);
        child<QAction>(w.form, "PopupMissingOnly")->trigger();
        QVERIFY(!tick->isChecked());
        QCOMPARE(shown().size(), testMapPackage().size());

        w.tick()->trigger(); // the search off
        QVERIFY(summary->isHidden() && tick->isHidden());
    }

    // The search's notes go to the notes line under the grid, once a scan and never as a box;
    // a click opens them in full; a scan with nothing to say hides the line.
    void notesGoToTheNotesLine() {
        Window w("[Scan]\r\nExtended=1\r\n");
        writeFile(w.game.base("maps/bad.bsp"),
                  makeBsp({}, "{\n\"classname\" \"worldspawn\"\n\"model\" \"../../x.md2\"\n}\n"));
        const QString note = "bad.bsp: \"../../x.md2\" (entity 0 worldspawn model) points "
                             "outside the game folder and is left out.";
        w.addMap("bad.bsp");
        auto* line = child<NotesLine>(w.form, "NotesLine");
        QCOMPARE(w.form->session().searchNotes(), QStringList{note});
        QVERIFY(!line->isHidden());
        QCOMPARE(line->summary(), "1 note of the extended search: " + note);
        // Another scan (an option ticked) says it again, once.
        child<QCheckBox>(w.form, "CBSounds")->click();
        QCOMPARE(line->notes(), QStringList{note});
        w.addMap("test.bsp");
        QCOMPARE(line->notes(), QStringList{note});
        QCOMPARE(w.dialogs.messages.entries.size(), 0);

        QString shown;
        QTimer::singleShot(0, w.form.get(), [&] {
            auto* notes = qobject_cast<TFormNotes*>(QApplication::activeModalWidget());
            if (!notes)
                return;
            shown = child<QPlainTextEdit>(notes, "MemoNotes")->toPlainText();
            child<QPushButton>(notes, "BtnClose")->click();
        });
        line->click();
        QCOMPARE(shown, note);

        w.form->session().removeMaps({0});
        mapListPanel(w.form)->showMapList();
        emit mapListPanel(w.form)->mapListChanged(true);
        QCOMPARE(w.form->session().mapList(), QStringList{"test.bsp"});
        QVERIFY(line->isHidden());
    }

    // Make Zip offers every type, the search on or off; with "Auto Convert to Sfx" ticked the
    // zip's type says a self-extracting program is written. A .pkz or a .pak holds the entries
    // relative to the game folder and is not converted, whatever "Auto Convert to Sfx" says.
    void makeZipOffersEveryType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("said");
        QTest::newRow("pack") << 1 << "test.pkz"
                              << "Files have been succssfully zipped.\r\n\r\n";
        QTest::newRow("pak") << 2 << "pak0.pak"
                             << "Files have been successfully packed into the pak.\r\n\r\n";
    }
    void makeZipOffersEveryType() {
        QFETCH(int, type);
        QFETCH(QString, archive);
        QFETCH(QString, said);
        Window w;
        w.addMap("test.bsp");
        w.form->MMFileZipClick(); // cancelled
        QCOMPARE(w.dialogs.saveRequests.last().filter,
                 QStringLiteral("Zip Files (*.zip)|*.zip|Quake 2 pack (*.pkz)|*.pkz|Quake 2 pak "
                                "(*.pak)|*.pak"));
        w.tick()->trigger();
        child<QAction>(w.form, "MMOptionAutoSfx")->setChecked(true);
        w.form->MMFileZipClick();
        QCOMPARE(
            w.dialogs.saveRequests.last().filter,
            QStringLiteral("Zip Files (*.zip), converted to a self-extracting program "
                           "(.exe)|*.zip|Quake 2 pack (*.pkz)|*.pkz|Quake 2 pak (*.pak)|*.pak"));

        const QString pack = w.dir.filePath(archive);
        w.dialogs.saveAnswers << pack;
        w.dialogs.saveTypes << type;
        w.form->MMFileZipClick();
        // One box: the success text first, then the files of the package that are missing.
        QCOMPARE(w.dialogs.messages.entries.size(), 1);
        QCOMPARE(w.dialogs.messages.entries[0].kind, MessageKind::Information);
        QVERIFY(w.dialogs.messages.entries[0].text.startsWith(said));
        QCOMPARE(w.namesIn(pack), w.packedTestMap(true));
        QVERIFY(!QFileInfo::exists(w.dir.filePath(QFileInfo(archive).completeBaseName() + ".exe")));
    }

    // The type chosen in the save dialog decides for the types we add, and ends the name with
    // its extension unless it has it; the zip's type keeps the dialog's rule (an extension is
    // added only to a name without one), and a name ending in an added type's extension is of
    // that type there too.
    void theChosenTypeDecidesTheFormat_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("pack");
        QTest::newRow("pack, a version in the name") << 1 << "xmap_v1.2"
                                                     << "xmap_v1.2.pkz" << true;
        QTest::newRow("pack, named .pkz") << 1 << "xmap.pkz"
                                          << "xmap.pkz" << true;
        QTest::newRow("pack, named .PKZ") << 1 << "xmap.PKZ"
                                          << "xmap.PKZ" << true;
        QTest::newRow("pack, named .zip") << 1 << "xmap.zip"
                                          << "xmap.zip.pkz" << true;
        QTest::newRow("pak, no extension") << 2 << "pak3"
                                           << "pak3.pak" << true;
        QTest::newRow("pak, named .pak") << 2 << "pak1.pak"
                                         << "pak1.pak" << true;
        QTest::newRow("zip, a version in the name") << 0 << "xmap_v1.2"
                                                    << "xmap_v1.2" << false;
        QTest::newRow("zip, no extension") << 0 << "xmap"
                                           << "xmap.zip" << false;
        QTest::newRow("zip, named .pkz") << 0 << "xmap.pkz"
                                         << "xmap.pkz" << true;
        QTest::newRow("zip, named .pak") << 0 << "pak2.pak"
                                         << "pak2.pak" << true;
    }
    void theChosenTypeDecidesTheFormat() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(bool, pack);
        Window w;
        w.addMap("test.bsp");
        const QString out = w.dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        w.dialogs.saveAnswers << out + "/" + name;
        w.dialogs.saveTypes << type;
        w.form->MMFileZipClick();
        QCOMPARE(w.dialogs.messages.entries.size(), 1);
        QCOMPARE(w.dialogs.messages.entries[0].kind, MessageKind::Information);
        QCOMPARE(filesIn(out), QStringList{written});
        QCOMPARE(w.namesIn(out + "/" + written), w.packedTestMap(pack));
    }
};

QTEST_MAIN(TestExtendedWindow)
#include "test_extendedwindow.moc"
