// The archive component on real files and real libzip, and the progress arithmetic.
#include "packaging/packprogress.h"
#include "packaging/zipmaster.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

using Reports = QList<QPair<int, qint64>>;

namespace {

// Compressible but not trivial data, like a texture or a sound.
QByteArray sampleData(int size, quint32 seed) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char((i / 7) % 32 + (random.bounded(4)));
    return data;
}

struct Report {
    ProgressType type;
    QString name;
    qint64 size;
};

} // namespace

class TestZipMaster : public QObject {
    Q_OBJECT
private slots:
    void addStoresGameRelativeEntriesByExtension() {
        QTemporaryDir dir;
        const QString install = dir.filePath("q2");
        const QByteArray bsp = sampleData(300000, 1), wal = sampleData(5000, 2),
                         png = sampleData(7000, 3), wav = sampleData(20000, 4),
                         gz = sampleData(100, 5);
        // On disk the letter case differs from the entries, as in a real install.
        writeFile(install + "/baseq2/maps/Test.bsp", bsp);
        writeFile(install + "/baseq2/Textures/E1U1/WALL.wal", wal);
        writeFile(install + "/baseq2/env/sky1rt.PNG", png);
        writeFile(install + "/baseq2/sound/world/drip.wav", wav);
        writeFile(install + "/baseq2/misc/old.tar.Gz", gz);
        writeFile(install + "/baseq2/empty.txt", QByteArray());

        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        QDir().mkpath(dir.filePath("out"));
        zip.RootDir = install;
        zip.AddCompLevel = 9;
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/baseq2/maps/Test.bsp",  "/baseq2/textures/e1u1/wall.wal",
                                    "/baseq2/env/sky1rt.png", "\\baseq2\\sound\\world\\drip.wav",
                                    "/baseq2/missing.wal",    "/baseq2/misc/old.tar.gz",
                                    "/baseq2/empty.txt"};
        QList<Report> reports;
        zip.OnProgress = [&](ProgressType type, const QString& name, qint64 size) {
            reports << Report{type, name, size};
        };
        QVERIFY2(zip.Add(), qPrintable(zip.ErrorMessage));
        QVERIFY(zip.FSpecArgs.isEmpty());
        QCOMPARE(zip.SuccessCnt, 6);

        const QList<ZipEntry> entries = readZip(zip.ZipFileName);
        QCOMPARE(entryNames(entries),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/textures/e1u1/wall.wal",
                              "baseq2/env/sky1rt.png", "baseq2/sound/world/drip.wav",
                              "baseq2/misc/old.tar.gz", "baseq2/empty.txt"}));
        const QList<QByteArray> contents{bsp, wal, png, wav, gz, QByteArray()};
        const QList<int> methods{ZIP_CM_DEFLATE, ZIP_CM_DEFLATE, ZIP_CM_STORE,
                                 ZIP_CM_DEFLATE, ZIP_CM_STORE,   ZIP_CM_DEFLATE};
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].data, contents[i]);
            QCOMPARE(entries[i].method, methods[i]);
        }
        QCOMPARE(peerArchiveCheck(zip.ZipFileName), QString());

        // Count and total first, each file's start before its bytes, the batch end last.
        QVERIFY(reports.size() > 8);
        QCOMPARE(reports[0].type, ProgressFileCount);
        QCOMPARE(reports[0].size, qint64(6));
        QCOMPARE(reports[1].type, ProgressTotalSize);
        const qint64 total = bsp.size() + wal.size() + png.size() + wav.size() + gz.size();
        QCOMPARE(reports[1].size, total);
        QCOMPARE(reports.last().type, ProgressBatchEnd);
        qint64 fileSize = -1, fileDone = 0, allDone = 0;
        QStringList started;
        for (const Report& r : reports.mid(2, reports.size() - 3)) {
            if (r.type == ProgressFileStart) {
                QCOMPARE(fileDone, qMax<qint64>(fileSize, 0));
                started << r.name;
                fileSize = r.size;
                fileDone = 0;
            } else {
                QCOMPARE(r.type, ProgressBytes);
                QVERIFY(fileSize >= 0);
                fileDone += r.size;
                allDone += r.size;
            }
        }
        QCOMPARE(started, entryNames(entries));
        QCOMPARE(allDone, total);
    }

    void addWithoutDirNamesAppendsAtTheRoot() {
        QTemporaryDir dir;
        writeFile(dir.filePath("q2/baseq2/maps/a.bsp"), "map");
        writeFile(dir.filePath("tmp/File_Id.diz"), "about this map");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("pack.zip");
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/baseq2/maps/a.bsp"};
        QVERIFY(zip.Add());
        zip.AddOptions &= ~AddDirNames;
        zip.RootDir = dir.filePath("tmp");
        zip.FSpecArgs = QStringList{"/File_Id.diz"};
        QVERIFY(zip.Add());
        const QList<ZipEntry> entries = readZip(zip.ZipFileName);
        QCOMPARE(entryNames(entries), QStringList({"baseq2/maps/a.bsp", "File_Id.diz"}));
        QCOMPARE(entries[1].data, QByteArray("about this map"));
    }

    void cancelledAddLeavesTheOldArchive() {
        QTemporaryDir dir;
        for (int i = 0; i < 4; ++i)
            writeFile(dir.filePath(QString("q2/baseq2/textures/t%1.wal").arg(i)),
                      sampleData(200000, i));
        writeFile(dir.filePath("q2/old.txt"), "the old archive");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        QDir().mkpath(dir.filePath("out"));
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/old.txt"};
        QVERIFY(zip.Add());
        const QByteArray oldArchive = readFile(zip.ZipFileName);
        for (int i = 0; i < 4; ++i)
            zip.FSpecArgs << QString("/baseq2/textures/t%1.wal").arg(i);
        int starts = 0;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type == ProgressFileStart && ++starts == 3)
                zip.Cancel();
        };
        QVERIFY(!zip.Add());
        QVERIFY(zip.Cancelled);
        QCOMPARE(starts, 3);
        QVERIFY(zip.FSpecArgs.isEmpty());
        QCOMPARE(readFile(dir.filePath("out/pack.zip")), oldArchive);
        QCOMPARE(filesIn(dir.filePath("out")), QStringList{"pack.zip"});
    }

    void addFailsWhereTheFolderIsAFile() {
        QTemporaryDir dir;
        writeFile(dir.filePath("q2/baseq2/maps/a.bsp"), "map");
        writeFile(dir.filePath("out"), "a file where the folder should be");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/baseq2/maps/a.bsp"};
        bool batchEnded = false;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            batchEnded = type == ProgressBatchEnd;
        };
        QVERIFY(!zip.Add());
        QVERIFY(!zip.Cancelled);
        QVERIFY(zip.ErrorMessage.contains("pack.zip"));
        QVERIFY(batchEnded);
        QVERIFY(zip.FSpecArgs.isEmpty());
        QCOMPARE(zip.SuccessCnt, 0);
    }

    void fileGoneBeforeItIsReadFailsAndIsNamed() {
        QTemporaryDir dir;
        writeFile(dir.filePath("q2/a.wal"), "a");
        writeFile(dir.filePath("q2/b.wal"), "b");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("pack.zip");
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/a.wal", "/b.wal"};
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type == ProgressTotalSize)
                QFile::remove(dir.filePath("q2/b.wal"));
        };
        QVERIFY(!zip.Add());
        QVERIFY2(zip.ErrorMessage.startsWith("Cannot read " + dir.filePath("q2/b.wal")),
                 qPrintable(zip.ErrorMessage));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void entryNamesNeverLeaveTheRoot_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("withDirs");
        QTest::addColumn<QString>("nameOnly");
        QTest::newRow("slashes") << "/baseq2/maps/A.bsp"
                                 << "baseq2/maps/A.bsp"
                                 << "A.bsp";
        QTest::newRow("backslashes") << "\\baseq2\\Sound\\x.wav"
                                     << "baseq2/Sound/x.wav"
                                     << "x.wav";
        QTest::newRow("mixed, doubled, dot") << "/baseq2//env/./s.tga"
                                             << "baseq2/env/s.tga"
                                             << "s.tga";
        QTest::newRow("no leading separator") << "baseq2/a.wal"
                                              << "baseq2/a.wal"
                                              << "a.wal";
        QTest::newRow("dot dot") << "/baseq2/../../etc/passwd"
                                 << ""
                                 << "";
        QTest::newRow("dot dot backslash") << "\\baseq2\\..\\x"
                                           << ""
                                           << "";
        QTest::newRow("drive") << "/C:/x.wal"
                               << ""
                               << "";
        QTest::newRow("root") << "//server/share/x"
                              << ""
                              << "";
        QTest::newRow("empty") << "/"
                               << ""
                               << "";
    }
    void entryNamesNeverLeaveTheRoot() {
        QFETCH(QString, spec);
        QFETCH(QString, withDirs);
        QFETCH(QString, nameOnly);
        QCOMPARE(archiveEntryName(spec, true), withDirs);
        QCOMPARE(archiveEntryName(spec, false), nameOnly);
    }

    // Reports in order, and after the last one: bar 1, bar 2 (0 = never set by the sequence),
    // and the two panels.
    void progressArithmetic_data() {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<int>("currentBar");
        QTest::addColumn<int>("totalBar");
        QTest::addColumn<QString>("totalPanel");
        using R = Reports;
        QTest::newRow("1 of 3 bytes")
            << R{{ProgressTotalSize, 3}, {ProgressFileStart, 3}, {ProgressBytes, 1}} << 3334 << 3334
            << "Total size: 0 Kb";
        QTest::newRow("1 of 20000: a half goes down to 0")
            << R{{ProgressTotalSize, 20000}, {ProgressFileStart, 20000}, {ProgressBytes, 1}} << 1
            << 1 << "Total size: 19 Kb";
        QTest::newRow("3 of 20000: one and a half goes up to 2") << R{{ProgressTotalSize, 20000},
                                                                      {ProgressFileStart, 20000},
                                                                      {ProgressBytes, 1},
                                                                      {ProgressBytes, 2}}
                                                                 << 3 << 3 << "Total size: 19 Kb";
        QTest::newRow("1023 bytes") << R{{ProgressTotalSize, 1023}} << 0 << 1 << "Total size: 0 Kb";
        QTest::newRow("1024 bytes") << R{{ProgressTotalSize, 1024}} << 0 << 1 << "Total size: 1 Kb";
        QTest::newRow("2047 bytes") << R{{ProgressTotalSize, 2047}} << 0 << 1 << "Total size: 1 Kb";
        QTest::newRow("zero-size file fills bar 1")
            << R{{ProgressTotalSize, 10}, {ProgressFileStart, 0}, {ProgressBytes, 0}} << 10001 << 1
            << "Total size: 0 Kb";
        QTest::newRow("no total: bar 2 never moves")
            << R{{ProgressFileStart, 4}, {ProgressBytes, 2}} << 5001 << 0 << "";
        QTest::newRow("beyond the end shows full")
            << R{{ProgressTotalSize, 2}, {ProgressFileStart, 2}, {ProgressBytes, 5}} << 10001
            << 10001 << "Total size: 0 Kb";
        QTest::newRow("beyond 32 bits") << R{{ProgressTotalSize, 6000000000LL},
                                             {ProgressFileStart, 6000000000LL},
                                             {ProgressBytes, 3000000000LL}}
                                        << 5001 << 5001 << "Total size: 5859375 Kb";
    }
    void progressArithmetic() {
        QFETCH(Reports, reports);
        QFETCH(int, currentBar);
        QFETCH(int, totalBar);
        QFETCH(QString, totalPanel);
        PackProgress progress;
        int lastCurrent = 0, lastTotal = 0;
        QString lastPanel;
        for (const auto& r : reports) {
            const PackProgressUpdate u = progress.report(r.first, QStringLiteral("f"), r.second);
            lastCurrent = u.currentBar.value_or(lastCurrent);
            lastTotal = u.totalBar.value_or(lastTotal);
            lastPanel = u.totalSizePanel.value_or(lastPanel);
        }
        QCOMPARE(lastCurrent, currentBar);
        QCOMPARE(lastTotal, totalBar);
        QCOMPARE(lastPanel, totalPanel);
    }

    void progressTextsAndBatchEnd() {
        PackProgress progress;
        QCOMPARE(progress.report(ProgressFileCount, QString(), 12).fileCountPanel,
                 std::optional<QString>("12 files"));
        const PackProgressUpdate start =
            progress.report(ProgressFileStart, "baseq2/maps/a.bsp", 10);
        QCOMPARE(start.fileBeingZipped, std::optional<QString>("baseq2/maps/a.bsp"));
        QCOMPARE(start.currentBar, std::optional<int>(1));
        QVERIFY(!start.totalBar);
        const PackProgressUpdate end = progress.report(ProgressBatchEnd, QString(), 0);
        QCOMPARE(end.fileBeingZipped, std::optional<QString>(QString()));
        QCOMPARE(end.currentBar, std::optional<int>(1));
        QCOMPARE(end.totalBar, std::optional<int>(1));
        QCOMPARE(end.totalSizePanel, std::optional<QString>(QString()));
        QCOMPARE(end.fileCountPanel, std::optional<QString>(QString()));
        const PackProgressUpdate other = progress.report(7, "x", 5);
        QVERIFY(!other.fileBeingZipped && !other.currentBar && !other.totalBar &&
                !other.totalSizePanel && !other.fileCountPanel);
    }
};

QTEST_GUILESS_MAIN(TestZipMaster)
#include "test_zipmaster.moc"
