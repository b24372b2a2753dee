// The instance marker between real processes of the program: a second start ends by itself,
// before any window, and leaves the first one's marker alone; a marker left by a process that
// was stopped by force does not block the next start.
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <csignal>
#endif

namespace {
const QString kProgram = QStringLiteral(TOLVEX_BINARY_DIR "/bin/tolvex");

#ifdef Q_OS_WIN
// The global atom "TOLVEX_RUNNING", and the mutex a running instance holds beside it.
bool atomExists() {
    return GlobalFindAtomW(L"TOLVEX_RUNNING") != 0;
}
// Whether the process shows its main window, "Tolvex v1.0".
bool showsMainWindow(qint64 pid) {
    struct Look {
        DWORD pid;
        bool found;
    } look{DWORD(pid), false};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* look = reinterpret_cast<Look*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[32] = {};
            if (owner == look->pid && IsWindowVisible(window) &&
                GetWindowTextW(window, title, 32) && std::wstring(title) == L"Tolvex v1.0") {
                look->found = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
}
bool instanceRuns() {
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\TOLVEX_RUNNING");
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}
#else
qint64 markerOwner(const QString& lockPath) {
    const QByteArray text = readFile(lockPath);
    return text.left(text.indexOf('\n')).toLongLong();
}
#endif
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
#ifdef Q_OS_WIN
        // Real windows, which the window system can close.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
#else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(programDir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, {});
        QVERIFY(process.waitForStarted());
    }

private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        QVERIFY(QFileInfo(kProgram + ".exe").isExecutable());
        QVERIFY2(!atomExists() && !instanceRuns(), "an instance of the program runs already");
#else
        QVERIFY(QFileInfo(kProgram).isExecutable());
#endif
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_lock = m_runtime.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
    }

    void secondStartEndsAndFirstKeepsItsMarker() {
        QTemporaryDir firstDir, otherDir;
        writeFile(firstDir.filePath(QStringLiteral("tolvex.ini")), "[Path]\r\n");
        QProcess first;
        start(first, firstDir);
#ifdef Q_OS_WIN
        QTRY_VERIFY_WITH_TIMEOUT(showsMainWindow(first.processId()), 30000);
        QVERIFY(instanceRuns() && atomExists());
#else
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == first.processId(), 30000);
#endif

        for (int attempt = 0; attempt < 2; ++attempt) {
            QProcess again;
            start(again, otherDir);
            QVERIFY2(again.waitForFinished(60000), "a second instance should end by itself");
            QCOMPARE(again.exitStatus(), QProcess::NormalExit);
            QCOMPARE(again.exitCode(), 0);
            QCOMPARE(first.state(), QProcess::Running);
#ifdef Q_OS_WIN
            QVERIFY(instanceRuns() && atomExists());
#else
            QCOMPARE(markerOwner(m_lock), first.processId());
#endif
        }
        // It ended before the directory setup: nothing was written where it started.
        QVERIFY(QDir(otherDir.path()).isEmpty());

        // Stopped by force, the first leaves its marker behind (on Windows the atom, which the
        // system keeps); the next start still runs.
        first.kill();
        QVERIFY(first.waitForFinished());
#ifdef Q_OS_WIN
        QVERIFY(atomExists());
        QVERIFY(!instanceRuns());
#else
        QVERIFY(QFile::exists(m_lock));
#endif
        QProcess next;
        start(next, firstDir);
#ifdef Q_OS_WIN
        QTRY_VERIFY_WITH_TIMEOUT(showsMainWindow(next.processId()), 30000);
#else
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == next.processId(), 30000);
#endif
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        QVERIFY(next.waitForFinished());
#ifdef Q_OS_WIN
        // Killed again: its atom stays for the next start to replace; this test removes it.
        GlobalDeleteAtom(GlobalFindAtomW(L"TOLVEX_RUNNING"));
#endif
    }

    // SIGTERM and SIGINT end the program as closing it does, also while a dialog of the start
    // waits (the directory setup, without a settings file): a normal exit, the marker gone. On
    // Windows the window system asks it to close (WM_CLOSE, as taskkill or a log-off does).
    void stopSignalsEndTheProgramCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("settings");
#ifdef Q_OS_WIN
        // (A directory setup closed by the window system lets start-up go on, as described.)
        QTest::newRow("WM_CLOSE, main window") << 0 << true;
#else
        QTest::newRow("SIGTERM, main window") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, main window") << int(SIGINT) << true;
        QTest::newRow("SIGTERM, directory setup") << int(SIGTERM) << false;
#endif
    }
    void stopSignalsEndTheProgramCleanly() {
        QFETCH(int, signal);
        QFETCH(bool, settings);
        QTemporaryDir programDir;
        if (settings)
            writeFile(programDir.filePath(QStringLiteral("tolvex.ini")), "[Path]\r\n");
        QProcess program;
        start(program, programDir);
#ifdef Q_OS_WIN
        Q_UNUSED(signal);
        QTRY_VERIFY_WITH_TIMEOUT(showsMainWindow(program.processId()), 30000);
        program.terminate();
        QVERIFY2(program.waitForFinished(30000), "the program should end when closed");
#else
        QTRY_VERIFY_WITH_TIMEOUT(markerOwner(m_lock) == program.processId(), 30000);
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY2(program.waitForFinished(30000), "the program should end on the signal");
#endif
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
#ifdef Q_OS_WIN
        QVERIFY(!atomExists() && !instanceRuns());
#else
        QVERIFY(!QFile::exists(m_lock));
#endif
    }
};

QTEST_GUILESS_MAIN(TestAppInstance)
#include "test_app_instance.moc"
