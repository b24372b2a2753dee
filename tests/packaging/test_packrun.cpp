// The packing run on real files: what the archive holds, what a failure keeps, what is left out.
#include "core/datafiles.h"
#include "core/sfxconfig.h"
#include "packaging/packrun.h"
#include "packaging/sfxconvert.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace tolvex;

class TestPackRun : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home; // HOME and the trash, so that nothing reaches the real ones
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString m_install, m_out, m_tmp, m_program;

    PackJob job(const QStringList& entries) const {
        PackJob j;
        j.archivePath = m_out + "/pack.zip";
        j.installDir = m_install;
        j.entries = entries;
        j.programDir = m_program;
        return j;
    }

private slots:
    void init() {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("share")));
        QDir().mkpath(m_home.filePath("share"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_install = path("q2");
        m_out = path("out");
        m_tmp = path("tmp");
        m_program = path("program");
        QDir().mkpath(m_out);
        QDir().mkpath(m_tmp);
        QDir().mkpath(m_program);
        qputenv("TMPDIR", QFile::encodeName(m_tmp + "/"));
        writeFile(m_install + "/baseq2/maps/Test.bsp", QByteArray(50000, 'b'));
        writeFile(m_install + "/baseq2/env/Sky1RT.tga", QByteArray(30000, 't'));
        writeFile(m_install + "/baseq2/textures/city/Wall.PNG", QByteArray(4000, 'p'));
    }
    void cleanup() { m_dir.reset(); }

    void goodRunHoldsEntriesAndFileIdAtTheRoot() {
        writeFile(m_tmp + "/File_Id.diz", "My map, by me");
        writeFile(m_out + "/pack.zip", "an older archive");
        PackJob j = job({"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga",
                         "/baseq2/textures/city/wall.png", "/baseq2/sound/missing.wav"});
        j.withFileId = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.kind, MessageKind::Information);
        QCOMPARE(outcome.message,
                 QString("Files have been succssfully zipped.\r\n\r\n1 file of the package "
                         "contents was not found in the game install directory and left "
                         "out:\r\n/baseq2/sound/missing.wav"));
        QCOMPARE(outcome.missing, QStringList{"/baseq2/sound/missing.wav"});
        QCOMPARE(outcome.writtenPath, j.archivePath);
        const QList<ZipEntry> entries = readZip(j.archivePath);
        QCOMPARE(entryNames(entries),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/env/sky1rt.tga",
                              "baseq2/textures/city/wall.png", "File_Id.diz"}));
        QCOMPARE(entries[0].data, QByteArray(50000, 'b'));
        QCOMPARE(entries[2].method, ZIP_CM_STORE);
        QCOMPARE(entries[3].data, QByteArray("My map, by me"));
        QCOMPARE(peerArchiveCheck(j.archivePath), QString());
        QVERIFY(!QFileInfo::exists(m_tmp + "/File_Id.diz")); // used up
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
        QVERIFY(zip.FSpecArgs.isEmpty());
    }

    void fileIdOnlyWhenAskedForAndOurs() {
        writeFile(m_tmp + "/File_Id.diz", "planted?");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        ZipMaster zip;
        QVERIFY(runPackaging(zip, j).ok);
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QVERIFY(QFileInfo::exists(m_tmp + "/File_Id.diz"));

        // Another user's file in a shared temporary directory is not taken.
        if (::chown(QFile::encodeName(m_tmp + "/File_Id.diz").constData(), 65534, 65534) != 0)
            QSKIP("cannot give the file to another user here");
        j.withFileId = true;
        QVERIFY(runPackaging(zip, j).ok);
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QVERIFY(QFileInfo::exists(m_tmp + "/File_Id.diz"));
    }

    void fileIdThroughALinkIsNotTaken() {
        writeFile(path("elsewhere.diz"), "not here");
        QVERIFY(QFile::link(path("elsewhere.diz"), m_tmp + "/File_Id.diz"));
        QCOMPARE(ownFileIdPath(m_tmp), QString());
        QCOMPARE(fileIdDirectory(), m_tmp);
    }

    void entriesLeavingTheInstallAreLeftOutAndNamed() {
        writeFile(path("secret.txt"), "private");
        QVERIFY(QFile::link(path("secret.txt"), m_install + "/baseq2/link.txt"));
        PackJob j = job(
            {"/baseq2/maps/Test.bsp", "/baseq2/../../secret.txt", "/baseq2/link.txt", "/C:/x.wal"});
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.leftOut,
                 QStringList({"/baseq2/../../secret.txt", "/baseq2/link.txt", "/C:/x.wal"}));
        QVERIFY(outcome.message.startsWith("Files have been succssfully zipped.\r\n"));
        QVERIFY(outcome.message.contains("/baseq2/../../secret.txt"));
        QVERIFY(outcome.message.contains("/baseq2/link.txt"));
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
    }

    // The closing message keeps the success text as its first line, then counts what was not
    // found and names the first twenty, in package order.
    void missingFilesAreCountedAndNamed_data() {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("tail"); // what follows the success text
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1
                             << QString("\r\n\r\n1 file of the package contents was not found "
                                        "in the game install directory and left out:\r\n"
                                        "/baseq2/textures/gone00.wal");
        QString twenty;
        for (int i = 0; i < 20; ++i)
            twenty += QString("\r\n/baseq2/textures/gone%1.wal").arg(i, 2, 10, QChar('0'));
        QTest::newRow("twenty") << 20
                                << "\r\n\r\n20 files of the package contents were not found in "
                                   "the game install directory and left out:" +
                                       twenty;
        QTest::newRow("twenty-five")
            << 25
            << "\r\n\r\n25 files of the package contents were not found in the game install "
               "directory and left out:" +
                   twenty + "\r\n... and 5 more.";
    }
    void missingFilesAreCountedAndNamed() {
        QFETCH(int, missing);
        QFETCH(QString, tail);
        QStringList entries{"/baseq2/maps/Test.bsp"};
        QStringList gone;
        for (int i = 0; i < missing; ++i)
            gone << QString("/baseq2/textures/gone%1.wal").arg(i, 2, 10, QChar('0'));
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job(entries + gone));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Information);
        QCOMPARE(outcome.missing, gone);
        QCOMPARE(outcome.message, "Files have been succssfully zipped." + tail);
        QCOMPARE(entryNames(readZip(m_out + "/pack.zip")), QStringList{"baseq2/maps/Test.bsp"});
    }

    // Strict: any file the archive would lack stops the run before anything is written.
    void strictWritesNothingWhenAFileIsMissing_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("said");
        QTest::newRow("not found")
            << QStringList{"/baseq2/maps/Test.bsp", "/baseq2/sound/gone.wav"}
            << "Nothing was packed: 1 file of the package contents was not found in the game "
               "install directory:\r\n/baseq2/sound/gone.wav\r\n";
        QTest::newRow("outside the install")
            << QStringList{"/baseq2/maps/Test.bsp", "/baseq2/../../x.wal"}
            << "Nothing was packed: not every file of the package contents can go into the "
               "archive.\r\n";
    }
    void strictWritesNothingWhenAFileIsMissing() {
        QFETCH(QStringList, entries);
        QFETCH(QString, said);
        writeFile(m_out + "/pack.zip", "the old archive");
        PackJob j = job(entries);
        j.strict = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        QVERIFY2(outcome.message.startsWith(said + m_out + "/pack.zip was left as it was."),
                 qPrintable(outcome.message));
        QCOMPARE(readFile(m_out + "/pack.zip"), QByteArray("the old archive"));
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});

        // With every file there, strict packs as usual.
        j.entries = {"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga"};
        const PackOutcome complete = runPackaging(zip, j);
        QVERIFY(complete.ok);
        QCOMPARE(complete.message, QString("Files have been succssfully zipped."));
        QCOMPARE(entryNames(readZip(m_out + "/pack.zip")),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/env/sky1rt.tga"}));
    }

    void cancelledRunKeepsTheOldArchive() {
        writeFile(m_out + "/pack.zip", "the old archive");
        ZipMaster zip;
        int starts = 0;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type == ProgressFileStart && ++starts == 2)
                zip.Cancel();
        };
        const PackOutcome outcome =
            runPackaging(zip, job({"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga",
                                   "/baseq2/textures/city/wall.png"}));
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.message.contains("cancelled"));
        QVERIFY(outcome.message.contains("was left as it was"));
        QCOMPARE(readFile(m_out + "/pack.zip"), QByteArray("the old archive"));
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
    }

    void unwritableFolderFailsAndSaysSo() {
        writeFile(path("blocked"), "a file where the folder should be");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.archivePath = path("blocked/pack.zip");
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        QVERIFY(outcome.message.contains("pack.zip"));
        QVERIFY(outcome.message.contains("No archive was written."));
        QCOMPARE(readFile(path("blocked")), QByteArray("a file where the folder should be"));
    }

    void nothingFoundIsNoSuccess() {
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job({"/baseq2/maps/gone.bsp"}));
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.message.startsWith(
            "None of the package files were found in the game install directory " + m_install +
            ":\r\n/baseq2/maps/gone.bsp\r\n"));
        QCOMPARE(outcome.missing, QStringList{"/baseq2/maps/gone.bsp"});
        QCOMPARE(filesIn(m_out), QStringList());

        // Without an install directory nothing is read from wherever we happen to be.
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.installDir.clear();
        const PackOutcome noInstall = runPackaging(zip, j);
        QVERIFY(!noInstall.ok);
        QCOMPARE(noInstall.kind, MessageKind::Error);
        QVERIFY(noInstall.message.contains("game install directory"));
        QCOMPARE(filesIn(m_out), QStringList());
    }

    void sfxSettingsWithPackingDefaults_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("overwrite");
        QTest::addColumn<QString>("icon"); // "<tolvex>" for the program's icon file
        QTest::newRow("no settings file") << QByteArray() << "Install Quake 2 Map"
                                          << ""
                                          << "" << int(SfxOverwrite::Confirm) << "";
        QTest::newRow("none with confirmation")
            << QByteArray("[SFX]\r\nMessage=<none>\r\nMessageType=Confirmation\r\nCommandLine=<"
                          "none>\r\nIcon=sfx\r\n")
            << "Install Quake 2 Map"
            << ""
            << "" << int(SfxOverwrite::Confirm) << "";
        QTest::newRow("empty message, information")
            << QByteArray(
                   "[SFX]\r\nMessage=\r\nMessageType=Information\r\nOverwriteMode=Always\r\n")
            << "Install Quake 2 Map" << QString(QChar(1)) << "" << int(SfxOverwrite::Always) << "";
        QTest::newRow("everything set")
            << QByteArray(
                   "[SFX]\r\nCaption=My Map\r\nMessage=Hello\r\nMessageType=Confirmation\r\n"
                   "CommandLine=notepad.exe|><Readme.txt\r\nOverwriteMode=Never\r\nIcon=tolvex\r\n")
            << "My Map" << QString(QChar(2)) + "Hello"
            << "notepad.exe|><Readme.txt" << int(SfxOverwrite::Never) << "<tolvex>";
        QTest::newRow("values compared exactly")
            << QByteArray("[SFX]\r\nMessage=Hi\r\nMessageType=information\r\nOverwriteMode="
                          "always\r\nIcon=/icons/mine.ico\r\n")
            << "Install Quake 2 Map"
            << "Hi"
            << "" << int(SfxOverwrite::Confirm) << "/icons/mine.ico";
    }
    void sfxSettingsWithPackingDefaults() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, command);
        QFETCH(int, overwrite);
        QFETCH(QString, icon);
        const QString ini = m_program + "/tolvex.ini";
        if (!settings.isEmpty())
            writeFile(ini, settings);
        ZipMaster zip;
        // Left over from an earlier conversion: every member is set afresh.
        zip.SFXMessage = "old";
        zip.SFXCommandLine = "old";
        zip.SFXIcon = "old.ico";
        zip.SFXOverWriteMode = SfxOverwrite::Never;
        applySfxSettings(zip, SfxSettings::read(m_program, SfxSettings::IconDefault::Sfx),
                         m_program);
        QCOMPARE(zip.SFXCaption, caption);
        QCOMPARE(zip.SFXMessage, message);
        QCOMPARE(zip.SFXCommandLine, command);
        QCOMPARE(int(zip.SFXOverWriteMode), overwrite);
        if (icon == "<tolvex>")
            QVERIFY2(zip.SFXIcon.endsWith("/tolvex.ico"), qPrintable(zip.SFXIcon));
        else
            QCOMPARE(zip.SFXIcon, icon);
    }

    void conversionReplacesTheProgramOnlyWhenItWorks() {
        writeFile(m_out + "/pack.exe", "an older program");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.convertToSfx = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        if (findDataFile(m_program, QLatin1String(kSfxStubName)).isEmpty()) {
            // A build without the stub: the zip stays, the old program too, and no success.
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.kind, MessageKind::Error);
            QVERIFY(outcome.message.contains("was kept"));
            QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
            QCOMPARE(readFile(m_out + "/pack.exe"), QByteArray("an older program"));
            QCOMPARE(filesIn(m_out), QStringList({"pack.exe", "pack.zip"}));
            return;
        }
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(
            outcome.message,
            QString("Files have been successfully zipped and\r\nconverted to self-extractable."));
        QCOMPARE(outcome.writtenPath, m_out + "/pack.exe");
        QCOMPARE(filesIn(m_out), QStringList{"pack.exe"});
        // Both the zip and the older program went to the trash, not into nothing.
        QCOMPARE(filesIn(m_home.filePath("share/Trash/files")),
                 QStringList({"pack.exe", "pack.zip"}));
        QCOMPARE(readFile(m_home.filePath("share/Trash/files/pack.exe")),
                 QByteArray("an older program"));
        QCOMPARE(entryNames(readZip(m_out + "/pack.exe")), QStringList{"baseq2/maps/Test.bsp"});
        QCOMPARE(peerArchiveCheck(m_out + "/pack.exe"), QString());
    }

    // Each conversion of a run takes all its settings afresh: nothing of the first carries over.
    void twoConversionsInOneRun() {
        if (findDataFile(m_program, QLatin1String(kSfxStubName)).isEmpty())
            QSKIP("this build has no self-extractor stub");
        const QString icon = findDataFile(m_program, "tolvex.ico");
        writeFile(m_program + "/tolvex.ini",
                  ("[SFX]\r\nCaption=First\r\nMessage=Hello\r\nMessageType=Confirmation\r\n"
                   "CommandLine=notepad.exe|><Readme.txt\r\nOverwriteMode=Never\r\nIcon=" +
                   icon + "\r\n")
                      .toLocal8Bit());
        ZipMaster zip;
        PackJob first = job({"/baseq2/maps/Test.bsp"});
        first.convertToSfx = true;
        first.archivePath = m_out + "/first.zip";
        QVERIFY(runPackaging(zip, first).ok);
        writeFile(m_program + "/tolvex.ini",
                  "[SFX]\r\nMessage=<none>\r\nCommandLine=<none>\r\nIcon=sfx\r\n");
        PackJob second = first;
        second.archivePath = m_out + "/second.zip";
        QVERIFY(runPackaging(zip, second).ok);

        auto programOf = [](const QString& path, std::vector<uint8_t>* bytes) {
            const QByteArray data = readFile(path);
            bytes->assign(data.begin(), data.end());
        };
        auto configOf = [&](const QString& path) {
            std::vector<uint8_t> bytes;
            programOf(path, &bytes);
            sfx::MemorySource source(bytes);
            uint64_t end = 0;
            std::string error;
            sfx::SfxConfig config;
            if (!sfx::peImageEnd(source, &end, &error) ||
                !sfx::decodeConfig(source, end, &config, &error))
                qWarning("%s", error.c_str());
            return config;
        };
        auto iconOf = [&](const QString& path) {
            std::vector<uint8_t> bytes;
            programOf(path, &bytes);
            size_t offset = 0, size = 0;
            std::string error;
            if (!sfx::findIconResource(bytes, &offset, &size, &error))
                return QByteArray();
            return QByteArray(reinterpret_cast<const char*>(bytes.data() + offset),
                              qsizetype(size));
        };
        const sfx::SfxConfig one = configOf(m_out + "/first.exe"),
                             two = configOf(m_out + "/second.exe");
        QCOMPARE(QString::fromStdString(one.caption), QString("First"));
        QCOMPARE(QString::fromStdString(one.message), QString(QChar(2)) + "Hello");
        QCOMPARE(QString::fromStdString(one.commandLine), QString("notepad.exe|><Readme.txt"));
        QVERIFY(one.overwrite == sfx::OverwriteMode::Never);
        QCOMPARE(QString::fromStdString(two.caption), QString("Install Quake 2 Map"));
        QCOMPARE(QString::fromStdString(two.message), QString());
        QCOMPARE(QString::fromStdString(two.commandLine), QString());
        QVERIFY(two.overwrite == sfx::OverwriteMode::Confirm);
        QByteArray tolvexImage;
        QString error;
        QVERIFY(readSfxIconImage(icon, &tolvexImage, &error));
        QCOMPARE(iconOf(m_out + "/first.exe"), tolvexImage);
        QCOMPARE(iconOf(m_out + "/second.exe"),
                 iconOf(findDataFile(m_program, QLatin1String(kSfxStubName))));
        QVERIFY(iconOf(m_out + "/second.exe") != tolvexImage);
    }

    void refusedIconKeepsTheZipAndTheOldProgram() {
        writeFile(m_out + "/pack.exe", "an older program");
        writeFile(path("big.ico"), "not an icon at all");
        writeFile(m_program + "/tolvex.ini",
                  ("[SFX]\r\nIcon=" + path("big.ico") + "\r\n").toLocal8Bit());
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.convertToSfx = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        QVERIFY(outcome.message.contains("The zip archive " + m_out + "/pack.zip was kept."));
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QCOMPARE(readFile(m_out + "/pack.exe"), QByteArray("an older program"));
        QCOMPARE(filesIn(m_out), QStringList({"pack.exe", "pack.zip"}));
    }

    void defaultExtension() {
        QCOMPARE(withDefaultExtension("/x/pack", "zip"), QString("/x/pack.zip"));
        QCOMPARE(withDefaultExtension("/x/pack.ZIP", "zip"), QString("/x/pack.ZIP"));
        QCOMPARE(withDefaultExtension("/x.d/pack", "zip"), QString("/x.d/pack.zip"));
    }
};

QTEST_GUILESS_MAIN(TestPackRun)
#include "test_packrun.moc"
