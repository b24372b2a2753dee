// The instance marker within one process: held until its owner goes, and a marker left behind
// by a process that is gone does not block.
#include "app/instancemarker.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace tolvex;

namespace {
#ifdef Q_OS_WIN
// On Windows the marker is a global atom: a name of this test's own, so that a running program
// is not disturbed.
QString markerName(const QTemporaryDir&) {
    return QStringLiteral("TOLVEX_RUNNING_TEST_%1").arg(QCoreApplication::applicationPid());
}
bool markerExists(const QString& name) {
    return GlobalFindAtomW(reinterpret_cast<const wchar_t*>(name.utf16())) != 0;
}
#else
QString markerName(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
}
bool markerExists(const QString& path) {
    return QFile::exists(path);
}
#endif
} // namespace

class TestInstanceMarker : public QObject {
    Q_OBJECT
private slots:
    void markerIsHeldUntilItsOwnerGoes() {
        QTemporaryDir dir;
        const QString name = markerName(dir);
        {
            InstanceMarker first(name);
            QVERIFY(first.acquire());
            InstanceMarker second(name);
            QVERIFY(!second.acquire());
            QVERIFY(markerExists(name));
        }
        QVERIFY(!markerExists(name));
        InstanceMarker next(name);
        QVERIFY(next.acquire());
    }

    // On Windows: an atom that an instance stopped by force left behind (the system keeps a
    // global atom until it is deleted or the user logs off).
    void leftOverMarkerDoesNotBlock_data() {
        QTest::addColumn<QString>("left");
#ifdef Q_OS_WIN
        QTest::newRow("an atom without its instance") << "atom";
#else
        QTest::newRow("owner process gone") << "dead owner";
        QTest::newRow("no readable owner") << "no owner";
#endif
    }
    void leftOverMarkerDoesNotBlock() {
        QFETCH(QString, left);
        QTemporaryDir dir;
        const QString name = markerName(dir);
#ifdef Q_OS_WIN
        QVERIFY(GlobalAddAtomW(reinterpret_cast<const wchar_t*>(name.utf16())) != 0);
        {
            InstanceMarker marker(name);
            QVERIFY(marker.acquire());
            QVERIFY(marker.held());
            QVERIFY(markerExists(name));
        }
        // The instance that replaced it deleted it: the next start finds none.
        QVERIFY(!markerExists(name));
#else
        QByteArray contents;
        if (left == "dead owner") {
            QProcess gone;
            gone.start(QStringLiteral("true"), {});
            QVERIFY(gone.waitForStarted());
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            contents = QByteArray::number(pid) + "\ntolvex\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n";
        }
        writeFile(name, contents);
        InstanceMarker marker(name);
        QVERIFY(marker.acquire());
        QVERIFY(marker.held());
#endif
    }
};

QTEST_GUILESS_MAIN(TestInstanceMarker)
#include "test_instancemarker.moc"
