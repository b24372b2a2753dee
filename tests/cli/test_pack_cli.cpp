// tolvex-cli pack as a user runs it: a demo install, the archive it writes, its messages and exit
// statuses.
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

const QString kCli = QStringLiteral(TOLVEX_BINARY_DIR "/bin/tolvex-cli");

bool hasStub() {
    return QFileInfo(QStringLiteral(TOLVEX_BINARY_DIR "/share/tolvex/ZipSFX.bin")).isFile();
}

} // namespace

class TestPackCli : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_install;

    void prepare(QProcess& process, const QString& workingDir = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("home/share"));
        env.insert("TMPDIR", m_dir.filePath("tmp"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
    }
    Run finished(QProcess& process, int timeout = 120000) {
        if (!process.waitForFinished(timeout)) {
            process.kill(); // hung: the test fails on the exit code below
            process.waitForFinished();
            return {-1, QString(), QStringLiteral("hung")};
        }
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return {code, QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    Run cli(const QStringList& arguments, const QString& workingDir = QString(),
            int timeout = 120000) {
        QProcess process;
        prepare(process, workingDir);
        process.start(kCli, arguments);
        return finished(process, timeout);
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

    // A FIFO named as a list file or as the icon is never opened: the run ends at once with the
    // usual message instead of waiting for a writer for ever.
    void aFifoInPlaceOfAFileDoesNotHang_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("map list") << "--map-list"
                                  << "Error: Cannot open file %1\n";
        QTest::newRow("include list") << "--include-list"
                                      << "Error: Cannot open file %1\n";
        QTest::newRow("icon") << "Icon="
                              << "Error: The conversion to a self-extracting program failed: The "
                                 "icon %1 cannot be read: it is not a regular file.\nThe zip "
                                 "archive %2 was kept.\n";
    }
    void aFifoInPlaceOfAFileDoesNotHang() {
        QFETCH(QString, option);
        QFETCH(QString, message);
        if (option == "Icon=" && !hasStub())
            QSKIP("this build has no self-extractor stub, whose absence is reported first");
        QTemporaryDir work;
        const QString fifo = work.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString archive = work.filePath("out.zip");
        QStringList arguments = packArguments(archive);
        if (option == "Icon=") {
            writeFile(work.filePath("tolvex.ini"),
                      ("[SFX]\r\nIcon=" + fifo + "\r\n").toLocal8Bit());
            arguments << "--sfx";
        } else {
            arguments << option << fifo;
        }
        const Run run = cli(arguments, work.path(), 20000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(message.replace("%1", fifo).replace("%2", archive)),
                 qPrintable(run.err));
        QCOMPARE(QFileInfo::exists(archive), option == "Icon=");
    }
};

QTEST_GUILESS_MAIN(TestPackCli)
#include "test_pack_cli.moc"
