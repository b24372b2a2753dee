// The archive component on real files and real libzip, and the progress arithmetic.
#include "packaging/packprogress.h"
#include "packaging/zipmaster.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

using namespace tolvex;

using Reports = QList<QPair<int, qint64>>;

namespace {

// Compressible but not trivial data, like a texture or a sound.
QByteArray sampleData(int size, quint32 seed) {
    // A fixed seed gives the same bytes on every run. The values are a slow ramp, each step seven
    // bytes long and running from 0 to 31, plus noise of 0 to 3, so deflate finds patterns but not
    // long identical runs.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char((i / 7) % 32 + (random.bounded(4)));
    return data;
}

// One OnProgress call, kept so that a test can check the whole sequence afterwards. The comparison
// operator lets QCOMPARE match complete lists of reports, which covers order, names and sizes at
// once.
struct Report {
    ProgressType type;
    QString name;
    qint64 size;
    bool operator==(const Report& o) const {
        return type == o.type && name == o.name && size == o.size;
    }
};

// Bytes over the full range leave deflate nothing to gain, so the deflated form comes out slightly
// larger than the input. That is the case where a buffer sized after the input would be too small.
QByteArray randomData(int size, quint32 seed) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char(random.bounded(256));
    return data;
}

// One entry as an archive holds it: method, CRC, sizes and the bytes as stored.
struct StoredEntry {
    QString name;
    int method;
    quint32 crc;
    qint64 size;
    QByteArray stored;
    bool operator==(const StoredEntry& o) const {
        return name == o.name && method == o.method && crc == o.crc && size == o.size &&
               stored == o.stored;
    }
};

// Reads each entry through libzip in archive order without inflating it, so two archives can be
// compared by their compressed bytes and not only by their contents. An archive that cannot be
// opened gives an empty list.
QList<StoredEntry> storedEntries(const QString& path) {
    QList<StoredEntry> out;
    int error = 0;
    zip_t* archive = zip_open(tolvex::platform::libraryPath(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // The buffer takes the compressed size, since the read below asks for the raw stored
        // bytes. With the uncompressed size, entries that shrank would end in uninitialized bytes
        // and equal entries would compare unequal.
        StoredEntry entry{QString::fromUtf8(st.name), st.comp_method, st.crc, qint64(st.size),
                          QByteArray(qsizetype(st.comp_size), Qt::Uninitialized)};
        // ZIP_FL_COMPRESSED makes libzip hand out the data as it lies in the archive, with no
        // inflating and no CRC check.
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), ZIP_FL_COMPRESSED)) {
            zip_fread(file, entry.stored.data(), st.comp_size);
            zip_fclose(file);
        }
        out << entry;
    }
    // The archive was only read, so it is discarded rather than closed, and nothing is written
    // back.
    zip_discard(archive);
    return out;
}

// The version needed and the general purpose flags of each entry, from the central directory
// (an archive without comment, as ours are).
QList<QPair<int, int>> centralFlags(const QString& path) {
    // Parses the file by hand. The end record is 22 bytes long and, with no archive comment, is
    // the last thing in the file, so its position follows from the file size alone. A shorter file
    // cannot hold one and gives an empty list.
    const QByteArray bytes = readFile(path);
    QList<QPair<int, int>> out;
    if (bytes.size() < 22)
        return out;
    const auto u16 = [&](qsizetype at) {
        return int(qFromLittleEndian<quint16>(bytes.data() + at));
    };
    const qsizetype end = bytes.size() - 22;
    // The end record holds the offset of the central directory at byte 16 and the number of
    // entries at byte 10. Both are little endian whatever the host is.
    qsizetype at = qFromLittleEndian<quint32>(bytes.data() + end + 16);
    // The second condition keeps the fixed 46 bytes of each header in front of the end record, so
    // a wrong count ends the loop instead of reading past the directory.
    for (int i = 0; i < u16(end + 10) && at + 46 <= end; ++i) {
        out << qMakePair(u16(at + 6), u16(at + 8));
        // A header is 46 fixed bytes followed by name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. For baseq2/f00.wal, 14 characters with no extra field or
        // comment, the next header starts 60 bytes on.
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    return out;
}

// The archive libzip writes itself from the same files: deflated at level 9 unless stored.
QString libzipArchive(const QString& path, const QString& root, const QStringList& names,
                      const QList<bool>& stored) {
    // Builds the reference archive for the parallel test. Names and stored flags run in parallel,
    // one flag for each name, and an empty result means that closing the archive failed.
    int error = 0;
    zip_t* archive = zip_open(tolvex::platform::libraryPath(path).constData(), ZIP_CREATE, &error);
    for (int i = 0; i < names.size(); ++i) {
        // Start 0 and length -1 take the whole file. libzip reads it only when the archive is
        // closed, so the files under root must stay in place and unchanged until then.
        zip_source_t* source =
            zip_source_file(archive, QFile::encodeName(root + u'/' + names[i]).constData(), 0, -1);
        const zip_int64_t index = zip_file_add(archive, names[i].toUtf8().constData(), source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index),
                                 stored[i] ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored[i] ? 0 : 9);
    }
    // zip_close does the real work of reading, deflating and writing, so its result decides
    // whether there is an archive to compare with.
    return zip_close(archive) == 0 ? path : QString();
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself: it fills the rows for the test of the same name, which then runs once for each row.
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
        // The folders and the file name are spelled differently here than in the spec below, so
        // the file must be found whatever its case, while the entry takes the spelling of the
        // spec.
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
        // Seven specs but six files: missing.wal does not exist and is skipped without failing the
        // add. The backslashes of one spec must come out as slashes in its entry.
        zip.FSpecArgs = QStringList{"/baseq2/maps/Test.bsp",  "/baseq2/textures/e1u1/wall.wal",
                                    "/baseq2/env/sky1rt.png", "\\baseq2\\sound\\world\\drip.wav",
                                    "/baseq2/missing.wal",    "/baseq2/misc/old.tar.gz",
                                    "/baseq2/empty.txt"};
        QList<Report> reports;
        zip.OnProgress = [&](ProgressType type, const QString& name, qint64 size) {
            reports << Report{type, name, size};
        };
        QVERIFY2(zip.Add(), qPrintable(zip.ErrorMessage));
        // Add uses up the list, so a later call on the same object starts with an empty one. Other
        // tests here rely on this when they append new specs.
        QVERIFY(zip.FSpecArgs.isEmpty());
        QCOMPARE(zip.SuccessCnt, 6);

        const QList<ZipEntry> entries = readZip(zip.ZipFileName);
        QCOMPARE(entryNames(entries),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/textures/e1u1/wall.wal",
                              "baseq2/env/sky1rt.png", "baseq2/sound/world/drip.wav",
                              "baseq2/misc/old.tar.gz", "baseq2/empty.txt"}));
        const QList<QByteArray> contents{bsp, wal, png, wav, gz, QByteArray()};
        // The png and gz files are stored as they are, the rest is deflated. The empty file counts
        // as deflated too, because the method follows the extension and not the size.
        const QList<int> methods{ZIP_CM_DEFLATE, ZIP_CM_DEFLATE, ZIP_CM_STORE,
                                 ZIP_CM_DEFLATE, ZIP_CM_STORE,   ZIP_CM_DEFLATE};
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].data, contents[i]);
            QCOMPARE(entries[i].method, methods[i]);
        }
        // An empty string from the check means that it found nothing to complain about.
        QCOMPARE(peerArchiveCheck(zip.ZipFileName), QString());

        // Count and total first, each file's start before its bytes, the batch end last.
        QVERIFY(reports.size() > 8);
        QCOMPARE(reports[0].type, ProgressFileCount);
        QCOMPARE(reports[0].size, qint64(6));
        QCOMPARE(reports[1].type, ProgressTotalSize);
        // The sum is 332100 bytes. The empty file adds nothing and the missing one must not be
        // counted.
        const qint64 total = bsp.size() + wal.size() + png.size() + wav.size() + gz.size();
        QCOMPARE(reports[1].size, total);
        QCOMPARE(reports.last().type, ProgressBatchEnd);
        // A size of -1 stands for no file started yet. It is raised to 0 in the check below, so
        // the first start passes with 0 bytes done.
        qint64 fileSize = -1, fileDone = 0, allDone = 0;
        QStringList started;
        // Leaves out the two leading reports and the batch end: starting at 2 and taking three
        // fewer than the total ends just before the last one.
        for (const Report& r : reports.mid(2, reports.size() - 3)) {
            if (r.type == ProgressFileStart) {
                // At each new start the bytes of the file before must add up to the size announced
                // for it. The last file has no start after it, so the overall sum below covers it.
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

    // However many workers deflate, and however little may wait to be written, every entry
    // holds the bytes libzip itself would write, the entries come in list order, and each file
    // is reported as before: its start, then its bytes in steps of 64 KiB and the rest.
    void parallelDeflatingWritesWhatLibzipWould_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<qint64>("inFlight");
        // 64 << 20 is 64 MiB, far more than the test files hold together, so the limit plays no
        // part in the first two rows. In the last row every file that is not empty exceeds the
        // limit by itself, and the add must still get through.
        QTest::newRow("one worker") << 1 << qint64(64 << 20);
        QTest::newRow("eight workers") << 8 << qint64(64 << 20);
        QTest::newRow("eight workers, one byte in flight") << 8 << qint64(1);
    }
    void parallelDeflatingWritesWhatLibzipWould() {
        QFETCH(int, threads);
        QFETCH(qint64, inFlight);
        QTemporaryDir dir;
        const QString root = dir.filePath("q2");
        // Sizes around the block and buffer sizes; random data deflates to more than it holds.
        const QList<QByteArray> contents{
            QByteArray(),          randomData(5, 1),      randomData(8192, 2),
            sampleData(65536, 3),  sampleData(65537, 4),  sampleData(300000, 5),
            randomData(700000, 6), sampleData(131072, 7), QByteArray(200000, 'a'),
            sampleData(1000, 8)};
        QStringList names;
        QList<bool> stored;
        // The ten contents are used twice, giving 20 files, so that some are both stored and
        // deflated. The remainder 3 falls on files 3, 10 and 17, which are the 65536 bytes, the
        // empty file and the 131072 bytes; their twins 13, 0 and 7 are deflated.
        for (int i = 0; i < 2 * contents.size(); ++i) {
            const bool png = i % 7 == 3;
            names << QStringLiteral("baseq2/f%1.%2")
                         .arg(i, 2, 10, QChar(u'0'))
                         .arg(png ? "png" : "wal");
            stored << png;
            writeFile(root + u'/' + names.last(), contents[i % contents.size()]);
        }
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("pack.zip");
        zip.RootDir = root;
        zip.AddOptions |= AddDirNames;
        zip.AddThreads = threads;
        zip.AddMaxBytesInFlight = inFlight;
        for (const QString& name : names)
            zip.FSpecArgs << u'/' + name;
        QList<Report> reports;
        zip.OnProgress = [&](ProgressType type, const QString& name, qint64 size) {
            reports << Report{type, name, size};
        };
        QVERIFY2(zip.Add(), qPrintable(zip.ErrorMessage));

        // The compression level of the ZipMaster is left at its default, while the reference uses
        // level 9, so the match below also depends on that default deflating like level 9.
        const QString reference = libzipArchive(dir.filePath("libzip.zip"), root, names, stored);
        QVERIFY(!reference.isEmpty());
        // Compares the entries and not the two files as a whole, so details outside StoredEntry,
        // such as the time of an entry, do not matter here.
        QCOMPARE(storedEntries(zip.ZipFileName), storedEntries(reference));
        QCOMPARE(centralFlags(zip.ZipFileName), centralFlags(reference));
        QCOMPARE(peerArchiveCheck(zip.ZipFileName), QString());

        QList<Report> expected;
        for (int i = 0; i < names.size(); ++i) {
            const qint64 size = contents[i % contents.size()].size();
            expected << Report{ProgressFileStart, names[i], size};
            // Full steps come first, then the rest is reported even when it is 0. So 300000 bytes
            // give four steps of 65536 and one of 37856, 65536 bytes give one step and a 0, and an
            // empty file gives a single 0.
            for (qint64 step = 0; step < size / 65536; ++step)
                expected << Report{ProgressBytes, QString(), 65536};
            expected << Report{ProgressBytes, QString(), size % 65536};
        }
        QCOMPARE(reports.mid(2, reports.size() - 3), expected);
    }

    // A cancel stops the add at the next report: nothing more is reported but the batch end, and
    // no archive is left, although workers were deflating files far ahead.
    // After Cancel the batch end is the only report to come, also when the workers have
    // deflated far more than the writer has reported (the writer paused at the first file
    // start, so that a whole file is deflated before it takes the first bytes).
    void cancelStopsAtOnce_data() {
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("the writer keeps up") << 0;
        QTest::newRow("the workers far ahead") << 300;
    }
    void cancelStopsAtOnce() {
        QFETCH(int, pauseMs);
        QTemporaryDir dir;
        for (int i = 0; i < 40; ++i)
            writeFile(dir.filePath(QString("q2/t%1.wal").arg(i)), sampleData(300000, i));
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        QDir().mkpath(dir.filePath("out"));
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.AddThreads = 4;
        for (int i = 0; i < 40; ++i)
            zip.FSpecArgs << QString("/t%1.wal").arg(i);
        QList<ProgressType> after;
        bool cancelled = false;
        bool paused = false;
        // The order inside the handler matters: a report is recorded before the flag can be set,
        // so the one that triggers the cancel does not count as coming after it.
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (cancelled)
                after << type;
            // The pause happens only once, at the first file start. It holds up the reporting
            // while the workers go on deflating.
            if (type == ProgressFileStart && !paused) {
                paused = true;
                QThread::msleep(ulong(pauseMs));
            }
            if (type == ProgressBytes && !cancelled) {
                zip.Cancel();
                cancelled = true;
            }
        };
        QVERIFY(!zip.Add());
        QVERIFY(zip.Cancelled);
        // Exactly one report may follow, so this fails both on further bytes and on a missing or
        // repeated batch end.
        QCOMPARE(after, QList<ProgressType>{ProgressBatchEnd});
        // The folder must be empty, which rules out a leftover temporary file as well as a partial
        // archive.
        QCOMPARE(filesIn(dir.filePath("out")), QStringList());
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
        // Clears only this flag and leaves the other options as they were. The root changes as
        // well, since the second file lies outside the game folder.
        zip.AddOptions &= ~AddDirNames;
        zip.RootDir = dir.filePath("tmp");
        zip.FSpecArgs = QStringList{"/File_Id.diz"};
        QVERIFY(zip.Add());
        // The second Add must extend the existing archive: the first entry is still there and the
        // new one comes after it.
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
        // The bytes are taken before the second add, so the comparison at the end covers the whole
        // file and not just its list of entries.
        const QByteArray oldArchive = readFile(zip.ZipFileName);
        // Appending works here because the first Add emptied the list; old.txt is not added a
        // second time.
        for (int i = 0; i < 4; ++i)
            zip.FSpecArgs << QString("/baseq2/textures/t%1.wal").arg(i);
        int starts = 0;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            // The counter moves only on file starts, and the cancel comes from inside the third.
            // If a fourth file were still started, the check for 3 below would fail.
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
        // With a plain file named out, the path out/pack.zip cannot be created, so the add has to
        // fail for a reason other than a cancel.
        writeFile(dir.filePath("out"), "a file where the folder should be");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.FSpecArgs = QStringList{"/baseq2/maps/a.bsp"};
        bool batchEnded = false;
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            // Each report overwrites the flag, so it ends up true only if the batch end was the
            // very last report, not merely one of them.
            batchEnded = type == ProgressBatchEnd;
        };
        QVERIFY(!zip.Add());
        QVERIFY(!zip.Cancelled);
        QVERIFY(zip.ErrorMessage.contains("pack.zip"));
        QVERIFY(batchEnded);
        // The list is emptied after a failure too, just as after success and cancel, so the failed
        // specs do not slip into the next add.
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
            // The total is reported when the sizes are known but no file has been started.
            // Removing the file at this point differs from missing.wal in the first test: the file
            // was already counted, so its loss fails the add instead of being skipped.
            if (type == ProgressTotalSize)
                QFile::remove(dir.filePath("q2/b.wal"));
        };
        QVERIFY(!zip.Add());
        QVERIFY2(zip.ErrorMessage.startsWith("Cannot read " +
                                             QDir::toNativeSeparators(dir.filePath("q2/b.wal"))),
                 qPrintable(zip.ErrorMessage));
        // The list is empty although q2 still holds a.wal: the check looks beside q2, where
        // pack.zip or a temporary file would lie.
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void entryNamesNeverLeaveTheRoot_data() {
        // The columns are the spec, the entry name with folders and the name alone. An empty
        // string in the last two means that the spec is refused.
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
        // Refused in both modes, although the bare file name would not leave the root by itself.
        QTest::newRow("dot dot") << "/baseq2/../../etc/passwd"
                                 << ""
                                 << "";
        // This path would still end inside the root once resolved, yet it is refused: the dot dot
        // part is not resolved against the folder before it.
        QTest::newRow("dot dot backslash") << "\\baseq2\\..\\x"
                                           << ""
                                           << "";
        QTest::newRow("drive") << "/C:/x.wal"
                               << ""
                               << "";
        // A doubled separator at the front is refused, while the one inside a path, as in the
        // mixed row above, is folded into one.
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
        // The rows show a bar running from 1 to 10001: one plus ten thousand times the share done.
        // For 1 of 3 bytes that is 3333 after rounding, plus 1, hence 3334.
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<int>("currentBar");
        QTest::addColumn<int>("totalBar");
        QTest::addColumn<QString>("totalPanel");
        using R = Reports;
        QTest::newRow("1 of 3 bytes")
            << R{{ProgressTotalSize, 3}, {ProgressFileStart, 3}, {ProgressBytes, 1}} << 3334 << 3334
            << "Total size: 0 Kb";
        // The share is exactly 0.5 of a step and rounds to the even 0, so the bar stays at 1. The
        // next row reaches 1.5 steps, which rounds to the even 2 and gives 3. Plain rounding up of
        // halves would break this row.
        QTest::newRow("1 of 20000: a half goes down to 0")
            << R{{ProgressTotalSize, 20000}, {ProgressFileStart, 20000}, {ProgressBytes, 1}} << 1
            << 1 << "Total size: 19 Kb";
        QTest::newRow("3 of 20000: one and a half goes up to 2") << R{{ProgressTotalSize, 20000},
                                                                      {ProgressFileStart, 20000},
                                                                      {ProgressBytes, 1},
                                                                      {ProgressBytes, 2}}
                                                                 << 3 << 3 << "Total size: 19 Kb";
        // Kilobytes are cut off, not rounded: 1023 bytes show 0 and 2047 show 1. The total alone
        // sets bar 2 to its start and leaves bar 1 untouched.
        QTest::newRow("1023 bytes") << R{{ProgressTotalSize, 1023}} << 0 << 1 << "Total size: 0 Kb";
        QTest::newRow("1024 bytes") << R{{ProgressTotalSize, 1024}} << 0 << 1 << "Total size: 1 Kb";
        QTest::newRow("2047 bytes") << R{{ProgressTotalSize, 2047}} << 0 << 1 << "Total size: 1 Kb";
        // There is no share to compute for a file of size 0, so it counts as complete. Bar 2 stays
        // at 1, as 0 of 10 bytes are done.
        QTest::newRow("zero-size file fills bar 1")
            << R{{ProgressTotalSize, 10}, {ProgressFileStart, 0}, {ProgressBytes, 0}} << 10001 << 1
            << "Total size: 0 Kb";
        QTest::newRow("no total: bar 2 never moves")
            << R{{ProgressFileStart, 4}, {ProgressBytes, 2}} << 5001 << 0 << "";
        QTest::newRow("beyond the end shows full")
            << R{{ProgressTotalSize, 2}, {ProgressFileStart, 2}, {ProgressBytes, 5}} << 10001
            << 10001 << "Total size: 0 Kb";
        // Half of six billion bytes gives 5000 plus 1. Both byte counts exceed 32 bits, so a
        // narrower type anywhere in the sums would show here; 6000000000 / 1024 is exactly
        // 5859375.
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
            // An update carries only what changes. A value left unset keeps the one from earlier
            // reports, as a display would, so the final comparison sees what is on screen after
            // the whole sequence.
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
        // No total was reported before this start, so the update leaves bar 2 alone instead of
        // resetting it.
        QVERIFY(!start.totalBar);
        const PackProgressUpdate end = progress.report(ProgressBatchEnd, QString(), 0);
        // The batch end sets the texts to empty strings, which is not the same as leaving them
        // unset: the display has to be cleared, and an unset value would keep the old text.
        QCOMPARE(end.fileBeingZipped, std::optional<QString>(QString()));
        QCOMPARE(end.currentBar, std::optional<int>(1));
        QCOMPARE(end.totalBar, std::optional<int>(1));
        QCOMPARE(end.totalSizePanel, std::optional<QString>(QString()));
        QCOMPARE(end.fileCountPanel, std::optional<QString>(QString()));
        // A type that PackProgress does not act on must give an update with nothing set, so the
        // display stays as it is.
        const PackProgressUpdate other = progress.report(7, "x", 5);
        QVERIFY(!other.fileBeingZipped && !other.currentBar && !other.totalBar &&
                !other.totalSizePanel && !other.fileCountPanel);
    }
};

// The tests need an event loop application but no display, so they also run without a graphical
// session. The moc output is included after it because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestZipMaster)
#include "test_zipmaster.moc"
