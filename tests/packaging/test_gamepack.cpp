// A pack to drop into the game folder (".pkz"): entries relative to the game folder, the mod's
// file where the mod and baseq2 hold the same path, entries below neither left out and named.
#include "packaging/packrun.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

class TestGamePack : public QObject {
    Q_OBJECT
private slots:
    void entriesRelativeToTheGameFolder_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("wall"); // what textures/wall.wal holds in the pack
        QTest::newRow("baseq2") << QStringList{"baseq2"}
                                << QStringList({"maps/test.bsp", "textures/wall.wal"})
                                << "base wall";
        QTest::newRow("a mod") << QStringList{"mymod", "baseq2"}
                               << QStringList({"maps/test.bsp", "textures/wall.wal",
                                               "textures/modonly.wal"})
                               << "mod wall";
    }
    void entriesRelativeToTheGameFolder() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, names);
        QFETCH(QString, wall);
        QTemporaryDir dir;
        const QString install = dir.filePath("q2");
        writeFile(install + "/baseq2/maps/test.bsp", "map");
        writeFile(install + "/baseq2/textures/wall.wal", "base wall");
        writeFile(install + "/MyMod/textures/Wall.wal", "mod wall");
        writeFile(install + "/MyMod/textures/modonly.wal", "mod only");
        writeFile(install + "/readme.txt", "beside the game");
        PackJob job;
        job.archivePath = dir.filePath("pack.pkz");
        job.installDir = install;
        job.programDir = dir.path();
        job.gameFolders = folders;
        job.entries = {"/baseq2/maps/test.bsp", "/baseq2/textures/wall.wal",
                       "/mymod/textures/wall.wal", "/mymod/textures/modonly.wal", "/readme.txt"};
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        const QList<ZipEntry> entries = readZip(job.archivePath);
        QCOMPARE(entryNames(entries), names);
        QCOMPARE(entries[1].data, wall.toLatin1());
        QCOMPARE(peerArchiveCheck(job.archivePath), QString());
        QStringList outside{"/readme.txt"};
        if (folders.size() == 1)
            outside = QStringList{"/mymod/textures/wall.wal", "/mymod/textures/modonly.wal",
                                  "/readme.txt"};
        QCOMPARE(outcome.outsideGameFolder, outside);
        QVERIFY(outcome.leftOut.isEmpty());
        QCOMPARE(outcome.message, "Files have been succssfully zipped.\r\n\r\nLeft out because "
                                  "they are not in the game folder:\r\n" +
                                      outside.join("\r\n"));

        // The same component packs the next archive relative to the install again.
        job.gameFolders.clear();
        job.archivePath = dir.filePath("pack.zip");
        QVERIFY(runPackaging(zip, job).ok);
        QCOMPARE(entryNames(readZip(job.archivePath)).first(),
                 QStringLiteral("baseq2/maps/test.bsp"));
    }
};

QTEST_GUILESS_MAIN(TestGamePack)
#include "test_gamepack.moc"
