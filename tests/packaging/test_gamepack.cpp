// A pack to drop into the game folder (".pkz", or a ".pak" for the original engine): entries
// relative to the game folder, the mod's file where the mod and baseq2 hold the same path,
// entries below neither left out and named.
#include "packaging/packrun.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// An install with a map and a texture in baseq2, the same texture and one of its own in a mod,
// and a file beside the game folders; the job packs it for the folders given.
PackJob gameFolderJob(const QTemporaryDir& dir, const QString& archive,
                      const QStringList& folders) {
    const QString install = dir.filePath("q2");
    writeFile(install + "/baseq2/maps/test.bsp", "map");
    writeFile(install + "/baseq2/textures/wall.wal", "base wall");
    writeFile(install + "/MyMod/textures/Wall.wal", "mod wall");
    writeFile(install + "/MyMod/textures/modonly.wal", "mod only");
    writeFile(install + "/readme.txt", "beside the game");
    PackJob job;
    job.archivePath = dir.filePath(archive);
    job.installDir = install;
    job.programDir = dir.path();
    job.gameFolders = folders;
    job.entries = {"/baseq2/maps/test.bsp", "/baseq2/textures/wall.wal", "/mymod/textures/wall.wal",
                   "/mymod/textures/modonly.wal", "/readme.txt"};
    return job;
}
} // namespace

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
        PackJob job = gameFolderJob(dir, "pack.pkz", folders);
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

    // A pak for the original engine: the same entries relative to the game folder, stored as
    // they are in the layout the game (and our reader) reads, with the same progress reports as
    // a zip of the same files. A name the game folder's pak names cannot hold refuses the pak,
    // naming it, and the old pak stays.
    void aPakForTheOriginalEngine() {
        QTemporaryDir dir;
        PackJob job = gameFolderJob(dir, "pak0.pak", {"mymod", "baseq2"});
        const QString install = job.installDir;
        writeFile(install + "/baseq2/sound/empty.wav", "");
        job.pak = true;
        job.withFileId = true; // a pak has no root for it
        job.entries = {"/baseq2/maps/test.bsp", "/baseq2/textures/wall.wal",
                       "/mymod/textures/wall.wal", "/baseq2/sound/empty.wav", "/readme.txt"};
        QList<ProgressType> pakReports, zipReports;
        ZipMaster zip;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) { pakReports << type; };
        PackOutcome outcome = runPackaging(zip, job);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.message,
                 QString("Files have been successfully packed into the pak.\r\n\r\n"
                         "Left out because they are not in the game "
                         "folder:\r\n/readme.txt"));
        QCOMPARE(outcome.warnings, QStringList());
        QCOMPARE(pakEntryNames(job.archivePath),
                 QStringList({"maps/test.bsp", "textures/wall.wal", "sound/empty.wav"}));
        PakFile pak;
        QVERIFY(pak.open(job.archivePath));
        QCOMPARE(pak.read("maps/test.bsp"), std::optional<QByteArray>("map"));
        QCOMPARE(pak.read("textures/wall.wal"), std::optional<QByteArray>("mod wall"));
        QCOMPARE(pak.read("sound/empty.wav"), std::optional<QByteArray>(""));
        const QByteArray bytes = readFile(job.archivePath);
        QCOMPARE(bytes.size(), 12 + 3 + 8 + 0 + 3 * 64); // header, files, directory

        job.pak = false;
        job.withFileId = false;
        job.archivePath = dir.filePath("pack.pkz");
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) { zipReports << type; };
        QVERIFY(runPackaging(zip, job).ok);
        QCOMPARE(pakReports, zipReports);

        // Any other name is not one the original engine loads.
        job.pak = true;
        job.archivePath = dir.filePath("mymap.pak");
        outcome = runPackaging(zip, job);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.warnings,
                 QStringList{"The original engine loads only the paks named pak0.pak to "
                             "pak9.pak; give mymap.pak one of those names in the game folder."});

        // 55 bytes fit a name's field with its end; 56 do not.
        const QString fits = "textures/" + QString(42, 'f') + ".wal";
        const QString tooLong = "textures/" + QString(43, 'l') + ".wal";
        writeFile(install + "/baseq2/" + fits, "fits");
        writeFile(install + "/baseq2/" + tooLong, "too long");
        job.archivePath = dir.filePath("pak1.pak");
        job.entries = {"/baseq2/" + fits};
        QVERIFY(runPackaging(zip, job).ok);
        writeFile(job.archivePath, "the old pak");
        job.entries << "/baseq2/" + tooLong;
        outcome = runPackaging(zip, job);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.message,
                 "A pak holds names of at most 55 characters; these are longer:\r\n" + tooLong +
                     "\r\n" + QDir::toNativeSeparators(job.archivePath) + " was left as it was.");
        QCOMPARE(readFile(job.archivePath), QByteArray("the old pak"));
        QCOMPARE(QDir(dir.path()).entryList({"pak1.pak*"}, QDir::Files), QStringList{"pak1.pak"});
    }

    // A cancelled pak leaves the old one as it was, and nothing of its own.
    void aCancelledPakKeepsTheOldOne() {
        QTemporaryDir dir;
        const QString install = dir.filePath("q2");
        writeFile(install + "/baseq2/maps/a.bsp", QByteArray(200000, 'a'));
        writeFile(install + "/baseq2/maps/b.bsp", "b");
        writeFile(dir.filePath("pak0.pak"), "the old pak");
        PackJob job;
        job.archivePath = dir.filePath("pak0.pak");
        job.installDir = install;
        job.programDir = dir.path();
        job.gameFolders = {"baseq2"};
        job.pak = true;
        job.entries = {"/baseq2/maps/a.bsp", "/baseq2/maps/b.bsp"};
        ZipMaster zip;
        int bytes = 0;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type == ProgressBytes && ++bytes == 2)
                zip.Cancel();
        };
        const PackOutcome outcome = runPackaging(zip, job);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.kind, MessageKind::Information);
        QVERIFY(outcome.message.startsWith("Packing was cancelled."));
        QCOMPARE(readFile(job.archivePath), QByteArray("the old pak"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"pak0.pak"});
    }
};

QTEST_GUILESS_MAIN(TestGamePack)
#include "test_gamepack.moc"
