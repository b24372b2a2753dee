// The instance marker within one process: held until its owner goes, and a marker left behind
// by a process that is gone does not block.
#include "app/instancemarker.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

class TestInstanceMarker : public QObject {
    Q_OBJECT
private slots:
    void markerIsHeldUntilItsOwnerGoes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
        {
            InstanceMarker first(path);
            QVERIFY(first.acquire());
            InstanceMarker second(path);
            QVERIFY(!second.acquire());
            QVERIFY(QFile::exists(path));
        }
        QVERIFY(!QFile::exists(path));
        InstanceMarker next(path);
        QVERIFY(next.acquire());
    }

    void leftOverMarkerDoesNotBlock_data() {
        QTest::addColumn<bool>("deadOwner");
        QTest::newRow("owner process gone") << true;
        QTest::newRow("no readable owner") << false;
    }
    void leftOverMarkerDoesNotBlock() {
        QFETCH(bool, deadOwner);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
        QByteArray contents;
        if (deadOwner) {
            QProcess gone;
            gone.start(QStringLiteral("true"), {});
            QVERIFY(gone.waitForStarted());
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            contents = QByteArray::number(pid) + "\ntolvex\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n";
        }
        writeFile(path, contents);
        InstanceMarker marker(path);
        QVERIFY(marker.acquire());
        QVERIFY(marker.held());
    }
};

QTEST_GUILESS_MAIN(TestInstanceMarker)
#include "test_instancemarker.moc"
