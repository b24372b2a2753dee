// The instance marker between real processes of the program: a second start ends by itself,
// before any window, and leaves the first one's marker alone; a marker left by a process that
// was stopped by force does not block the next start.
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
const QString kProgram = QStringLiteral(TOLVEX_BINARY_DIR "/bin/tolvex");

qint64 markerOwner(const QString& lockPath) {
    const QByteArray text = readFile(lockPath);
    return text.left(text.indexOf('\n')).toLongLong();
}
} // namespace

class TestAppInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    QString m_lock;

    // Starts the program in a folder of its own; with `settings` false that folder has no
    // settings file, so a start that got as far as the directory setup would wait there.
    void start(QProcess& process, const QTemporaryDir& programDir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(programDir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, {});
        QVERIFY(process.waitForStarted());
    }

private slots:
    void initTestCase() {
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_lock = m_runtime.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
    }

    void secondStartEndsAndFirstKeepsItsMarker() {
        QTemporaryDir firstDir, otherDir;
        writeFile(firstDir.filePath(QStringLiteral("tolvex.ini")), "[Path]\r\n");
        QProcess first;
        start(first, firstDir);
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == first.processId(), 30000);

        for (int attempt = 0; attempt < 2; ++attempt) {
            QProcess again;
            start(again, otherDir);
            QVERIFY2(again.waitForFinished(60000), "a second instance should end by itself");
            QCOMPARE(again.exitStatus(), QProcess::NormalExit);
            QCOMPARE(again.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
            QCOMPARE(markerOwner(m_lock), first.processId());
        }
        // It ended before the directory setup: nothing was written where it started.
        QVERIFY(QDir(otherDir.path()).isEmpty());

        // Stopped by force, the first leaves its marker behind; the next start still runs.
        first.kill();
        QVERIFY(first.waitForFinished());
        QVERIFY(QFile::exists(m_lock));
        QProcess next;
        start(next, firstDir);
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == next.processId(), 30000);
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        QVERIFY(next.waitForFinished());
    }

    // SIGTERM and SIGINT end the program as closing it does, also while a dialog of the start
    // waits (the directory setup, without a settings file): a normal exit, the marker gone.
    void stopSignalsEndTheProgramCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("settings");
        QTest::newRow("SIGTERM, main window") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, main window") << int(SIGINT) << true;
        QTest::newRow("SIGTERM, directory setup") << int(SIGTERM) << false;
    }
    void stopSignalsEndTheProgramCleanly() {
        QFETCH(int, signal);
        QFETCH(bool, settings);
        QTemporaryDir programDir;
        if (settings)
            writeFile(programDir.filePath(QStringLiteral("tolvex.ini")), "[Path]\r\n");
        QProcess program;
        start(program, programDir);
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == program.processId(), 30000);
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY2(program.waitForFinished(30000), "the program should end on the signal");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(m_lock));
    }
};

QTEST_GUILESS_MAIN(TestAppInstance)
#include "test_app_instance.moc"
