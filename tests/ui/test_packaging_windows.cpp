// The self-extractor options dialog and "Make Zip" on the real main window, offscreen. Only
// message boxes, file pickers and sound are fakes.
#include "core/datafiles.h"
#include "core/inifile.h"
#include "packaging/packrun.h"
#include "packaging/sfxconvert.h"
#include "support/fakedialogs.h"
#include "support/hostilefiles.h"
#include "support/iconfixtures.h"
#include "support/silentsound.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "support/ziptestutil.h"
#include "ui/mainwindow/mainform.h"
#include "ui/progressform.h"
#include "ui/sfxform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tolvex;

namespace {

// Drives the options dialog and the main window through their named child widgets, then checks the
// settings file, the recorded messages and the archives on disk. init() gives each test a fresh
// folder tree, and a test writes its settings before it builds a form, because the form reads them
// while it is constructed. File picker answers are queued in m_dialogs before the click that uses
// them, and requests and messages are read back from it afterwards. Calls that open a modal window
// do not return until it closes, so a zero timer started beforehand does the looking and clicking
// from inside.
QImage iconImage(const QString& path) {
    // QImage equality also compares the pixel format, so both sides of a comparison are brought to
    // the same one.
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}
// The packing progress window of a running run.
TProgressForm* progress(const TMainForm& form) {
    // Meant for timers that fire inside MMFileZipClick: by the time a message box appears the
    // window is gone again.
    return child<TProgressForm>(form, "ProgressForm");
}

// Reads the picture back from the label in the same format as iconImage, so the two results can be
// compared directly.
QImage previewImage(const TSfxForm& form) {
    return child<QLabel>(form, "ImgIcon")
        ->pixmap()
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The fallback text keeps a missing key apart from one stored with an empty value, which would
// otherwise both read as empty.
QString sfxValue(const QString& ini, const char* key) {
    return IniFile(ini).readString("SFX", QLatin1String(key), "<absent>");
}

} // namespace

class TestPackagingWindow : public QObject {
    Q_OBJECT
private:
    // Recreated by init() for each test; resetting it deletes the folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
#ifdef Q_OS_WIN
    // Read when the test object is constructed, before the first init() redirects TMP, so
    // cleanup() can put the original value back.
    const QByteArray m_systemTmp = qgetenv("TMP");
#endif
    QString m_program, m_ini;
    FakeUserDialogs m_dialogs;
    QString m_customIconPath; // kept across openings of the options dialog, as the window keeps it

    // The window is given its address and outlives showMainWindow, so this cannot be a local of
    // that function.
    SilentSound m_sound;

    // The main window, shown, from a settings file that names the install and the output folder
    // (so no directory setup shows), with nothing said yet.
    std::unique_ptr<TMainForm> showMainWindow(const QString& install, const QString& out) {
        // The two-argument arg() fills in both paths in one pass, so a percent sign in the first
        // is not taken for a placeholder. %1 occurs twice, which puts the map folder below the
        // install folder.
        writeFile(m_ini, QString("[Path]\r\nGameInstallDir=%1\r\nDefaultOutputDir=%2\r\n"
                                 "DefaultMapDir=%1/baseq2/maps\r\n")
                             .arg(install, out)
                             .toLocal8Bit());
        auto form = std::make_unique<TMainForm>(MainFormServices{&m_dialogs, &m_sound}, m_program);
        form->show();
        // Drops what construction and showing may have reported, so the tests can count messages
        // from zero.
        m_dialogs.messages.entries.clear();
        return form;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees the files,
    // queued answers or picked icon of another.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = m_dir->filePath("prog");
        QDir().mkpath(m_program);
        m_ini = m_program + "/tolvex.ini";
        // A new fake also drops the onMessage hook, which in makeZipOnTheMainWindow captures a
        // window local to that test.
        m_dialogs = FakeUserDialogs();
        m_customIconPath.clear();
        // Lookups through the home and data directories end inside m_dir, so files of the account
        // that runs the tests cannot change a result.
        qputenv("HOME", QFile::encodeName(m_dir->filePath("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath("home/share")));
        QDir().mkpath(m_dir->filePath("home/share"));
        // The temporary directory as the system names it: TMPDIR, or TMP on Windows.
#ifdef Q_OS_WIN
        qputenv("TMP", QDir::toNativeSeparators(m_dir->filePath("tmp")).toLocal8Bit());
#else
        qputenv("TMPDIR", QFile::encodeName(m_dir->filePath("tmp")));
#endif
    }
    void cleanup() {
#ifdef Q_OS_WIN
        qputenv("TMP", m_systemTmp);
#endif
        m_dir.reset();
    }

    // With no tolvex.ini each control shows its built-in default, and OK then writes those
    // defaults out in full.
    void optionsWithoutSettingsFile() {
        // The dialog changes m_customIconPath as well as reading it; later tests check the path it
        // leaves there.
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        QCOMPARE(form.windowTitle(), QString("SFX Options"));
        QCOMPARE(child<QLineEdit>(form, "EditCaption")->text(), QString("Install Quake 2 Map"));
        QCOMPARE(child<QLineEdit>(form, "EditPop")->text(), QString("<none>"));
        QCOMPARE(child<QLineEdit>(form, "EditCommand")->text(), QString("<none>"));
        // One default from each group, written below as MessageType=Standard,
        // OverwriteMode=Confirm and Icon=tolvex.
        QVERIFY(child<QRadioButton>(form, "RBOk")->isChecked() &&
                child<QRadioButton>(form, "RBConfirm")->isChecked() &&
                child<QRadioButton>(form, "RBTolvex")->isChecked());
        QVERIFY(!child<QPushButton>(form, "BtnCustom")->isEnabled());
        QCOMPARE(previewImage(form), iconImage(findDataFile(m_program, "tolvex.ico")));
        QVERIFY(m_dialogs.messages.entries.isEmpty());
        // The help text, line by line, trailing blanks included.
        const QStringList help = child<QPlainTextEdit>(form, "Memo1")->toPlainText().split('\n');
        QCOMPARE(help.size(), 9);
        QCOMPARE(help[1], QString(">< is the actual extraction directory selected by user. "));
        QCOMPARE(help[4], QString("This will run notepad to show \"Readme.txt\" in the actual "));
        QVERIFY(help[7].startsWith("notepad.exe|><\\main\\maps\\"));
        // The three radio groups are independent.
        child<QRadioButton>(form, "RBNever")->click();
        child<QRadioButton>(form, "RBYesNo")->click();
        QVERIFY(child<QRadioButton>(form, "RBNever")->isChecked() &&
                child<QRadioButton>(form, "RBYesNo")->isChecked() &&
                child<QRadioButton>(form, "RBTolvex")->isChecked());
        // Back to the defaults, because the file written by OK is compared with them.
        child<QRadioButton>(form, "RBOk")->click();
        child<QRadioButton>(form, "RBConfirm")->click();

        // click() runs the handler before it returns, so the result and the file can be checked at
        // once, though the dialog was never shown.
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // A comparison of bytes: it fixes the order of the keys and the CRLF line ends, and shows
        // that untouched values are written too.
        QCOMPARE(
            readFile(m_ini),
            QByteArray(
                "[SFX]\r\nCaption=Install Quake 2 Map\r\nMessage=<none>\r\nMessageType=Standard\r\n"
                "CommandLine=<none>\r\nOverwriteMode=Confirm\r\nIcon=tolvex\r\n"));
    }

    // Stored values are matched with case: "information" is not recognised and falls back to the
    // standard box, while "sfx" and "Never" are.
    void optionsWithStoredSfxIcon() {
        writeFile(
            m_ini,
            "[SFX]\r\nIcon=sfx\r\nMessageType=information\r\nOverwriteMode=Never\r\nMessage=\r\n");
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        QVERIFY(child<QRadioButton>(form, "RBSfx")->isChecked());
        QVERIFY(!child<QPushButton>(form, "BtnCustom")->isEnabled());
        QCOMPARE(previewImage(form), iconImage(findDataFile(m_program, "sfx.ico")));
        QVERIFY(
            child<QRadioButton>(form, "RBOk")->isChecked()); // "information" is not "Information"
        QVERIFY(child<QRadioButton>(form, "RBNever")->isChecked());
        QCOMPARE(child<QLineEdit>(form, "EditPop")->text(), QString());
        child<QPushButton>(form, "BtnOK")->click();
        // OK writes the value of the checked button, so the unrecognised word in the file is
        // replaced by the fallback.
        QCOMPARE(sfxValue(m_ini, "MessageType"), QString("Standard"));
        QCOMPARE(sfxValue(m_ini, "Icon"), QString("sfx"));
        QCOMPARE(sfxValue(m_ini, "Message"), QString()); // empty stays empty, not "<none>"
    }

    // An Icon value that is neither "tolvex" nor "sfx" is taken as a path. The dialog selects
    // "Other", shows that file and remembers its path, so OK can store it again without a new
    // pick.
    void optionsWithStoredCustomIcon() {
        const QString icon = m_dir->filePath("mine.ico");
        QVERIFY(QFile::copy(findDataFile(m_program, "sfx.ico"), icon));
        writeFile(m_ini, ("[SFX]\r\nIcon=" + icon + "\r\n").toLocal8Bit());
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        QVERIFY(child<QRadioButton>(form, "RBCustom")->isChecked());
        QVERIFY(child<QPushButton>(form, "BtnCustom")->isEnabled());
        // isHidden() tells whether the label itself was hidden. isVisible() would be false in any
        // case, as the form is never shown.
        QVERIFY(!child<QLabel>(form, "ImgIcon")->isHidden());
        QCOMPARE(previewImage(form), iconImage(icon));
        QCOMPARE(m_customIconPath, icon);
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(sfxValue(m_ini, "Icon"), icon);
    }

    // A stored icon that fails to load is not replaced by a built-in one: "Other" stays selected
    // without a path, and OK refuses until an icon is picked.
    void storedCustomIconThatNoLongerLoads() {
        const QByteArray settings = "[SFX]\r\nCaption=Mine\r\nIcon=/gone/mine.ico\r\n";
        writeFile(m_ini, settings);
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        QCOMPARE(m_dialogs.messages.entries.size(), 1);
        QCOMPARE(m_dialogs.messages.entries[0].kind, MessageKind::Error);
        // The failed icon does not stop the other settings from being loaded.
        QCOMPARE(child<QLineEdit>(form, "EditCaption")->text(), QString("Mine"));
        QVERIFY(child<QRadioButton>(form, "RBCustom")->isChecked() &&
                child<QPushButton>(form, "BtnCustom")->isEnabled());
        QCOMPARE(m_customIconPath, QString());
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines().last(),
                 QString("Information: Please select a custom icon."));
        // The refused OK must not write a part of the settings either, so the whole file is
        // compared.
        QCOMPARE(readFile(m_ini), settings);
        QVERIFY(form.result() != QDialog::Accepted);
    }

    // A stored icon that is a device, a FIFO or far too large is not read for the preview: the
    // conversion's own refusal, at once, naming the icon.
    void storedIconThatIsNoIconFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("device") << "device";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("too large") << "too large";
    }
    void storedIconThatIsNoIconFile() {
        QFETCH(QString, kind);
        // Later steps use the path that makeHostileFile returns, not the one it was asked for.
        const QString icon = makeHostileFile(m_dir->filePath("mine.ico"), kind, 1 << 20);
        writeFile(m_ini, ("[SFX]\r\nIcon=" + icon + "\r\n").toLocal8Bit());
        // Must be in place before the form is built, since the preview is loaded in the
        // constructor.
        FifoWatch watch(icon);
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        QVERIFY2(!watch.sawReader(), "the preview opened the FIFO and waited for a writer");
        // The expected text comes from checkSfxIcon, so the dialog has to show the conversion's
        // wording and not one of its own.
        QCOMPARE(m_dialogs.messages.lines(), QStringList{"Error: " + checkSfxIcon(icon)});
        // The comparison above would also hold for a text without a path, so the name is checked
        // separately.
        QVERIFY(m_dialogs.messages.lines().first().contains(QDir::toNativeSeparators(icon)));
        QVERIFY(child<QRadioButton>(form, "RBCustom")->isChecked());
        QCOMPARE(m_customIconPath, QString());
    }

    // Follows one dialog from "Other" with nothing picked, through a bad and a good pick, to OK; a
    // second dialog then starts from the stored result.
    void otherNeedsAPickedIcon() {
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        child<QRadioButton>(form, "RBCustom")->click();
        QVERIFY(child<QPushButton>(form, "BtnCustom")->isEnabled());
        QVERIFY(child<QLabel>(form, "ImgIcon")->isHidden());
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines(),
                 QStringList{"Information: Please select a custom icon."});
        // The refused OK did not even create the settings file.
        QVERIFY(!QFileInfo::exists(m_ini));

        // A picked file that is no icon changes nothing; a real one is taken.
        writeFile(m_dir->filePath("bad.ico"), "not an icon");
        // Two answers, used in order: the first click on BtnCustom gets the bad file, the second
        // the good one.
        m_dialogs.openAnswers << m_dir->filePath("bad.ico") << findDataFile(m_program, "sfx.ico");
        child<QPushButton>(form, "BtnCustom")->click();
        QCOMPARE(m_customIconPath, QString());
        QCOMPARE(m_dialogs.messages.entries.last().kind, MessageKind::Error);
        child<QPushButton>(form, "BtnCustom")->click();
        QCOMPARE(m_dialogs.openRequests.size(), 2);
        QCOMPARE(m_dialogs.openRequests[0].title, QString("Select An Icon"));
        QCOMPARE(m_dialogs.openRequests[0].filter, QString("Icon files (*.ico)|*.ICO"));
        QVERIFY(!child<QLabel>(form, "ImgIcon")->isHidden());
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(sfxValue(m_ini, "Icon"), findDataFile(m_program, "sfx.ico"));

        // Picked, then "Tolvex" chosen: "tolvex" is stored; "Other" anew forgets the pick.
        TSfxForm again(m_program, m_dialogs, m_customIconPath, nullptr);
        // The path stored by the first dialog brings the second one up with "Other" already
        // selected.
        QVERIFY(child<QRadioButton>(again, "RBCustom")->isChecked());
        child<QRadioButton>(again, "RBTolvex")->click();
        QVERIFY(!child<QPushButton>(again, "BtnCustom")->isEnabled());
        child<QPushButton>(again, "BtnOK")->click();
        QCOMPARE(sfxValue(m_ini, "Icon"), QString("tolvex"));
    }

    // An icon the conversion would refuse is refused when it is chosen, with the conversion's
    // message; the previous choice stays.
    void otherRefusesIconsTheConversionRefuses_data() {
        QTest::addColumn<QByteArray>("icon");
        // Each row differs in one argument from makeIcon(32, 4, 1): the size, the colour depth (8
        // bits give 256 colours) or the number of images.
        QTest::newRow("48x48") << makeIcon(48, 4, 1);
        QTest::newRow("256 colours") << makeIcon(32, 8, 1);
        QTest::newRow("two images") << makeIcon(32, 4, 2);
    }
    void otherRefusesIconsTheConversionRefuses() {
        QFETCH(QByteArray, icon);
        const QString wrong = m_dir->filePath("wrong.ico");
        writeFile(wrong, icon);
        // Shows that the refusal below comes from the rules of the conversion and not from an
        // image that Qt cannot read.
        QVERIFY(!QImage(wrong).isNull()); // a picture Qt shows well enough
        const QString good = findDataFile(m_program, "sfx.ico");
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        child<QRadioButton>(form, "RBCustom")->click();
        m_dialogs.openAnswers << good << wrong;
        child<QPushButton>(form, "BtnCustom")->click();
        // Taken between the two picks, so it holds the good icon and can show that the bad pick
        // left the preview alone.
        const QImage shown = previewImage(form);
        child<QPushButton>(form, "BtnCustom")->click();
        QCOMPARE(m_dialogs.messages.entries.size(), 1);
        QCOMPARE(m_dialogs.messages.entries[0].kind, MessageKind::Error);
        QCOMPARE(m_dialogs.messages.entries[0].text, checkSfxIcon(wrong));
        QCOMPARE(m_customIconPath, good);
        QCOMPARE(previewImage(form), shown);
        // A refused pick does not block OK: the earlier icon still counts and is stored.
        child<QPushButton>(form, "BtnOK")->click();
        QCOMPARE(sfxValue(m_ini, "Icon"), good);

        // Stored by hand in the settings file: refused on opening; OK asks for a new choice.
        writeFile(m_ini, ("[SFX]\r\nIcon=" + wrong + "\r\n").toLocal8Bit());
        m_dialogs.messages.entries.clear();
        TSfxForm stored(m_program, m_dialogs, m_customIconPath, nullptr);
        QCOMPARE(m_dialogs.messages.lines(), QStringList{"Error: " + checkSfxIcon(wrong)});
        QVERIFY(child<QRadioButton>(stored, "RBCustom")->isChecked() &&
                child<QPushButton>(stored, "BtnCustom")->isEnabled());
        // The path still held the good icon from the first half. Opening with a refused icon
        // empties it, so OK cannot store the old pick in its place.
        QCOMPARE(m_customIconPath, QString());
        child<QPushButton>(stored, "BtnOK")->click();
        QCOMPARE(m_dialogs.messages.lines().last(),
                 QString("Information: Please select a custom icon."));
    }

    // Cancel, or Escape as in any dialog: closed, and nothing written.
    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelWritesNothing() {
        QFETCH(bool, escape);
        // The file has a section that the dialog does not edit, so the comparison at the end
        // covers that as well.
        const QByteArray settings = "[Path]\r\nGameInstallDir=/q2\r\n[SFX]\r\nCaption=Kept\r\n";
        writeFile(m_ini, settings);
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        // Changes the caption, message, command line and all three radio groups, so a value
        // written by mistake from any of them would show.
        child<QLineEdit>(form, "EditCaption")->setText("Changed");
        child<QLineEdit>(form, "EditPop")->setText("Hello");
        child<QLineEdit>(form, "EditCommand")->setText("run.exe");
        child<QRadioButton>(form, "RBYesNo")->click();
        child<QRadioButton>(form, "RBAlways")->click();
        child<QRadioButton>(form, "RBSfx")->click();
        form.show();
        // The form is really shown here, as the test checks that closing hides it and sends a key
        // to it as a user would.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (escape)
            QTest::keyClick(child<QLineEdit>(form, "EditCaption"), Qt::Key_Escape);
        else
            child<QPushButton>(form, "BtnCancel")->click();
        // The line edit has no use for Escape and passes it up to the dialog, whose default
        // handling rejects; both rows therefore end in the same state.
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(readFile(m_ini), settings);
    }

    void settingsThatCannotBeWrittenKeepTheDialogOpen() {
        // Opening a folder for writing fails for every account, whereas a read-only file could
        // still be written by an administrator.
        QDir().mkpath(m_ini); // a folder where the settings file should be
        TSfxForm form(m_program, m_dialogs, m_customIconPath, nullptr);
        child<QPushButton>(form, "BtnOK")->click();
        // The only message is the one from writing: reading the settings from a folder while the
        // dialog opens reports nothing.
        QCOMPARE(m_dialogs.messages.lines(),
                 QStringList{"Error: Unable to write to " + QDir::toNativeSeparators(m_ini) + "."});
        QVERIFY(form.result() != QDialog::Accepted);
    }

    // Four runs on one window: save dialog cancelled, packing completed, packing cancelled,
    // packing with conversion. Their order matters, because later checks rely on the recorded
    // requests, the last file name and the archive of earlier runs.
    void makeZipOnTheMainWindow() {
        const QString install = m_dir->filePath("q2"), out = m_dir->filePath("out");
        QDir().mkpath(out);
        // The names on disk have capitals and the package list has none, so the files must be
        // found without regard to case.
        writeFile(install + "/baseq2/maps/Door.bsp", QByteArray(40000, 'd'));
        writeFile(install + "/baseq2/textures/Wall.wal", QByteArray(3000, 'w'));
        // Lies in the folder that init() named as the temporary directory; the window takes it
        // from there once CBFileId is checked.
        writeFile(m_dir->filePath("tmp/File_Id.diz"), "about");
        const std::unique_ptr<TMainForm> window = showMainWindow(install, out);
        TMainForm& form = *window;
        addToCustomList(form.session(), {"/baseq2/maps/door.bsp", "/baseq2/textures/wall.wal"});
        child<QCheckBox>(form, "CBFileId")->setChecked(true);
        // The shared save dialog offers the name its last user chose.
        const QString lastList = m_dir->filePath("last.dil");
        // This save becomes request 0, which is why the zip dialog is request 1 below. The name
        // also lies outside the output folder, so the folder and the name offered can be told
        // apart.
        m_dialogs.saveAnswers << lastList;
        includeListPanel(form)->BtnSaveClick();

        // Cancelled save dialog: nothing at all.
        form.MMFileZipClick();
        // No answer is queued for this call, and the fake treats that as a cancelled dialog.
        QCOMPARE(m_dialogs.saveRequests.size(), 2);
        const FileDialogOptions asked = m_dialogs.saveRequests[1];
        QCOMPARE(asked.title, QString("Save to ..."));
        QCOMPARE(
            asked.filter,
            QString(
                "Zip Files (*.zip)|*.zip|Quake 2 pack (*.pkz)|*.pkz|Quake 2 pak (*.pak)|*.pak"));
        QCOMPARE(asked.defaultExtension, QString("zip"));
        QCOMPARE(asked.directory, out);
        QCOMPARE(asked.fileName, lastList);
        QVERIFY(asked.confirmOverwrite);
        QVERIFY(m_dialogs.messages.entries.isEmpty());

        // While packing the progress window is up and modal, the status bar says so.
        QString during;
        // Started before the call because MMFileZipClick returns only after packing; the timer
        // fires while that call handles events. The lambda only collects text, since a failed
        // check inside it would leave the lambda and not the test.
        QTimer::singleShot(0, &form, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            during = QString("%1|%2|%3|%4")
                         .arg(modal ? modal->windowTitle() : "none",
                              child<QStatusBar>(form, "StatusBar")->currentMessage(),
                              QString::number(
                                  child<QProgressBar>(progress(form), "ProgressBar1")->maximum()),
                              child<QLabel>(progress(form), "Label1")->text());
        });
        // Runs at each message from here on, also in the later runs: the progress window must be
        // gone and the status bar empty before the user is told the outcome.
        m_dialogs.onMessage = [&](MessageKind, const QString&) {
            QVERIFY(!form.findChild<TProgressForm*>());
            QCOMPARE(child<QStatusBar>(form, "StatusBar")->currentMessage(), QString());
        };
        m_dialogs.saveAnswers << out + "/pack.zip";
        form.MMFileZipClick();
        QCOMPARE(during, QString("Packing into ZIP|Packing...|10001|Current being zipped:"));
        QCOMPARE(m_dialogs.messages.lines(),
                 QStringList{"Information: Files have been succssfully zipped."});
        // Entries carry the lower-case names of the list without the leading slash. File_Id.diz
        // comes last and keeps its own case.
        QCOMPARE(entryNames(readZip(out + "/pack.zip")),
                 QStringList({"baseq2/maps/door.bsp", "baseq2/textures/wall.wal", "File_Id.diz"}));

        // Cancel half-way: the archive of the first run stays as it was.
        const QByteArray first = readFile(out + "/pack.zip");
        m_dialogs.messages.entries.clear();
        // The click arrives while the second run is packing, with the same archive as its target.
        QTimer::singleShot(0, &form,
                           [&] { child<QPushButton>(progress(form), "BtnCancel")->click(); });
        m_dialogs.saveAnswers << out + "/pack.zip";
        form.MMFileZipClick();
        // The offered name is now the archive of the run before, no longer the list file.
        QCOMPARE(m_dialogs.saveRequests.last().fileName, out + "/pack.zip");
        QCOMPARE(m_dialogs.messages.entries.size(), 1);
        QVERIFY(m_dialogs.messages.entries[0].text.contains("cancelled"));
        QCOMPARE(readFile(out + "/pack.zip"), first);
        // Also catches an unfinished file left beside the archive, which the comparison of its
        // contents would miss.
        QCOMPARE(filesIn(out), QStringList{"pack.zip"});

        // With the conversion on, success is claimed only when it really worked.
        m_dialogs.messages.entries.clear();
        child<QAction>(form, "MMOptionAutoSfx")->setChecked(true);
        // Given without an extension: the run leaves auto.exe if the conversion works and auto.zip
        // if it does not.
        m_dialogs.saveAnswers << out + "/auto";
        form.MMFileZipClick();
        QCOMPARE(m_dialogs.messages.entries.size(), 1);
        const RecordingSink::Entry said = m_dialogs.messages.entries[0];
        // Without the stub (a build without mingw-w64) the conversion must fail clearly.
        if (!findDataFile(m_program, QLatin1String(kSfxStubName)).isEmpty()) {
            QCOMPARE(said.kind, MessageKind::Information);
            QCOMPARE(
                said.text,
                QString(
                    "Files have been successfully zipped and\r\nconverted to self-extractable."));
            QVERIFY(QFileInfo::exists(out + "/auto.exe"));
            // After a successful conversion only the self-extractor remains.
            QVERIFY(!QFileInfo::exists(out + "/auto.zip"));
        } else {
            QCOMPARE(said.kind, MessageKind::Error);
            QVERIFY(said.text.contains("was kept"));
            // A failed conversion does not cost the user the packing already done.
            QVERIFY(QFileInfo::exists(out + "/auto.zip"));
        }
    }

    // One information box: the success text first, then what was not found, the first twenty
    // by name; all of them in its details.
    void makeZipNamesWhatWasNotFound() {
        const QString install = m_dir->filePath("q2"), out = m_dir->filePath("out");
        QDir().mkpath(out);
        // The only listed file that exists; the two others are left out of the archive without
        // making the run fail.
        writeFile(install + "/baseq2/maps/Door.bsp", QByteArray(400, 'd'));
        const std::unique_ptr<TMainForm> window = showMainWindow(install, out);
        TMainForm& form = *window;
        addToCustomList(form.session(), {"/baseq2/maps/door.bsp", "/baseq2/sound/gone.wav",
                                         "/baseq2/textures/gone.wal"});
        m_dialogs.saveAnswers << out + "/pack.zip";
        form.MMFileZipClick();
        QCOMPARE(m_dialogs.messages.entries.size(), 1);
        QCOMPARE(m_dialogs.messages.entries[0].kind, MessageKind::Information);
        // The empty string in the list is the blank line between the success text and the report.
        QCOMPARE(m_dialogs.messages.entries[0].text.split("\r\n"),
                 QStringList({"Files have been succssfully zipped.", "",
                              "2 files of the package contents were not found in the game "
                              "install directory and left out:",
                              "/baseq2/sound/gone.wav", "/baseq2/textures/gone.wal"}));
        QCOMPARE(entryNames(readZip(out + "/pack.zip")), QStringList{"baseq2/maps/door.bsp"});

        QStringList gone;
        // Padding to two digits gives gone00 to gone24, so order by name is also order by number.
        for (int i = 0; i < 25; ++i)
            gone << QString("/baseq2/textures/gone%1.wal").arg(i, 2, 10, QChar('0'));
        addToCustomList(form.session(), gone);
        m_dialogs.saveAnswers << out + "/pack.zip";
        form.MMFileZipClick();
        QCOMPARE(m_dialogs.messages.entries.size(), 2);
        // These 25 join the 2 missing from the first run, as the list keeps its entries. Of the
        // 27, 20 are named and 7 are counted.
        QVERIFY(m_dialogs.messages.entries[1].text.endsWith("\r\n... and 7 more."));
        // The expected details are taken from the session's own list, less the one file that
        // exists, so they must match it in order too.
        QStringList missing = form.session().customList().toStringList();
        missing.removeOne("/baseq2/maps/door.bsp");
        QCOMPARE(missing.size(), 27);
        QCOMPARE(m_dialogs.detailsOfMessages[1].split('\n'),
                 QStringList{"Not found in the game install directory (27):"} + missing);
    }

    void optionsMenuOpensTheDialogModally() {
        // All three directories are set, so the window has no need to ask for them at the start.
        writeFile(m_ini, "[Path]\r\nGameInstallDir=/q2\r\nDefaultOutputDir=/out\r\nDefaultMapDir=/"
                         "q2/baseq2/maps\r\n");
        SilentSound sound;
        MainFormServices services{&m_dialogs, &sound};
        TMainForm form(services, m_program);
        QString seen;
        // trigger() does not return while the dialog is open, so the timer has to be queued first
        // and must close the dialog itself.
        QTimer::singleShot(0, &form, [&] {
            // The cast gives null for a modal window of another class, and "none" then fails the
            // comparison below.
            auto* dialog = qobject_cast<TSfxForm*>(QApplication::activeModalWidget());
            seen = dialog ? dialog->windowTitle() : QString("none");
            if (dialog)
                child<QPushButton>(dialog, "BtnCancel")->click();
        });
        child<QAction>(form, "MMOptionSfx")->trigger();
        QCOMPARE(seen, QString("SFX Options"));
        // The dialog is destroyed after closing and not just hidden, so repeated openings do not
        // pile up under the window.
        QVERIFY(!form.findChild<TSfxForm*>());
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestPackagingWindow)
#include "test_packaging_windows.moc"
