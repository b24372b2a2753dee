// tolvex-cli pack as a user runs it: a demo install, the archive it writes, its messages and exit
// statuses.
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

const QString kCli = QStringLiteral(TOLVEX_BINARY_DIR "/bin/tolvex-cli");

} // namespace

class TestPackCli : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_install;

    Run cli(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("home/share"));
        env.insert("TMPDIR", m_dir.filePath("tmp"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(kCli, arguments);
        process.waitForFinished(120000);
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    QStringList packArguments(const QString& output) const {
        return {"pack", "--install", m_install,        "--maps",       m_install + "/baseq2/maps",
                "-o",   output,      "demo_tower.bsp", "demo_yard.bsp"};
    }

private slots:
    void initTestCase() {
        m_install = m_dir.filePath("q2");
        QDir().mkpath(m_dir.filePath("tmp"));
        const Run demo = cli({"demo", m_install});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
    }

    void packWritesTheZip() {
        writeFile(m_dir.filePath("tmp/File_Id.diz"), "about the demo");
        QStringList arguments = packArguments(m_dir.filePath("out/demo"));
        arguments << "--with-txt";
        QDir().mkpath(m_dir.filePath("out"));
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString("Information: Files have been succssfully zipped.\n"));
        QCOMPARE(run.out, QString()); // no progress when not on a terminal
        const QList<ZipEntry> entries = readZip(m_dir.filePath("out/demo.zip"));
        const QStringList names = entryNames(entries);
        QVERIFY(names.contains("baseq2/maps/demo_tower.bsp"));
        QVERIFY(names.contains("baseq2/txt/demo_tower.txt"));
        QCOMPARE(names.last(), QString("File_Id.diz"));
        for (const ZipEntry& entry : entries) {
            if (entry.name == "File_Id.diz")
                continue;
            QCOMPARE(entry.data, readFile(m_install + "/" + entry.name));
            QCOMPARE(entry.method, entry.name.endsWith(".png", Qt::CaseInsensitive)
                                       ? ZIP_CM_STORE
                                       : ZIP_CM_DEFLATE);
        }
        QCOMPARE(peerArchiveCheck(m_dir.filePath("out/demo.zip")), QString());
    }

    void packWithSfxWritesTheProgram() {
        QDir().mkpath(m_dir.filePath("sfx"));
        const Run run = cli(packArguments(m_dir.filePath("sfx/demo.zip")) << "--sfx"
                                                                          << "--json");
        if (QFileInfo(QStringLiteral(TOLVEX_BINARY_DIR "/share/tolvex/ZipSFX.bin")).isFile()) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.out.contains("\"ok\": true"));
            QCOMPARE(filesIn(m_dir.filePath("sfx")), QStringList{"demo.exe"});
            QCOMPARE(peerArchiveCheck(m_dir.filePath("sfx/demo.exe")), QString());
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(filesIn(m_dir.filePath("sfx")), QStringList{"demo.zip"});
        }
    }

    // Each file the archive lacks is a warning line of its own, before the closing message; with
    // --strict nothing is written and an existing archive stays as it was.
    void missingFilesAreWarnedAboutAndStrictWritesNothing() {
        QDir().mkpath(m_dir.filePath("gaps"));
        QStringList arguments = packArguments(m_dir.filePath("gaps/demo.zip"));
        arguments << "--include"
                  << "/baseq2/maps/<MAP>_readme.txt";
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, 0);
        QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(0, 3),
                 QStringList({"Warning: Not found in the game install directory: "
                              "/baseq2/maps/demo_tower_readme.txt",
                              "Warning: Not found in the game install directory: "
                              "/baseq2/maps/demo_yard_readme.txt",
                              "Information: Files have been succssfully zipped."}));
        QCOMPARE(lines.mid(3), QStringList({"2 files of the package contents were not found in the "
                                            "game install directory and left out:",
                                            "/baseq2/maps/demo_tower_readme.txt",
                                            "/baseq2/maps/demo_yard_readme.txt"}));
        QVERIFY(entryNames(readZip(m_dir.filePath("gaps/demo.zip")))
                    .contains("baseq2/maps/demo_tower.bsp"));

        const QByteArray before = readFile(m_dir.filePath("gaps/demo.zip"));
        const Run strict = cli(QStringList(arguments) << "--strict"
                                                      << "--json");
        QCOMPARE(strict.exitCode, 1);
        lines = strict.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].startsWith("Warning: Not found in the game install directory: "));
        QCOMPARE(lines[2], QString("Error: Nothing was packed: 2 files of the package contents "
                                   "were not found in the game install directory:"));
        QVERIFY(strict.out.contains("\"missing\": ["));
        QVERIFY(strict.out.contains("\"/baseq2/maps/demo_yard_readme.txt\""));
        QCOMPARE(readFile(m_dir.filePath("gaps/demo.zip")), before);
        QCOMPARE(filesIn(m_dir.filePath("gaps")), QStringList{"demo.zip"});

        // A complete package passes --strict.
        QDir().mkpath(m_dir.filePath("whole"));
        const Run whole = cli(packArguments(m_dir.filePath("whole/demo.zip")) << "--strict");
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.err, QString("Information: Files have been succssfully zipped.\n"));
    }

    void failuresExitWithOne() {
        writeFile(m_dir.filePath("blocked"), "a file where the folder should be");
        const Run blocked = cli(packArguments(m_dir.filePath("blocked/demo.zip")));
        QCOMPARE(blocked.exitCode, 1);
        QVERIFY2(blocked.err.startsWith("Error: ") &&
                     blocked.err.contains("No archive was written."),
                 qPrintable(blocked.err));

        const Run empty = cli({"pack", "--install", m_install, "--maps", m_install + "/baseq2/maps",
                               "-o", m_dir.filePath("out/none.zip")});
        QCOMPARE(empty.exitCode, 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("out/none.zip")));

        const Run usage = cli({"pack", "--install", m_install});
        QCOMPARE(usage.exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestPackCli)
#include "test_pack_cli.moc"
