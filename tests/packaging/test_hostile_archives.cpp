// Names and archives made to escape: map list entries and include rules with "..", roots,
// drives and colons go through the scan into packaging, which leaves them out and names them;
// zips for the self-extractor with escaping names, symbolic links and sizes that lie are
// refused entry by entry, nothing is written outside the destination, and the good entries
// still arrive.

#include "support/hostile.h"

#include "analysis/scan.h"
#include "packaging/packrun.h"
#include "packaging/zipmaster.h"
#include "sfx/core/extraction.h"
#include "sfx/core/ziparchive.h"
#include "support/testsupport.h"

#include "sfx/sfxtestzip.h"
#include "support/ziptestutil.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {

// Every file below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList files;
    // Hidden and System bring in dot files and, on Unix, broken links and FIFOs, so an odd
    // leftover shows too. Folders are not listed: an empty folder made by an extraction goes
    // unseen here.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, and the tests compare the list exactly.
    files.sort();
    return files;
}

// The destination folder of an extraction, on disk: each file is written beside its place and
// renamed when complete, as the stub does.
class DirectoryTarget : public sfx::ExtractTarget {
public:
    explicit DirectoryTarget(const QString& root) : m_root(root) {}
    bool fileExists(const std::string& path) override { return QFile::exists(full(path)); }
    // mkpath also succeeds for a folder that already exists, so entries that share a folder can
    // ask for it again.
    bool makeDirectories(const std::string& path, std::string*) override {
        return QDir().mkpath(full(path));
    }
    std::unique_ptr<sfx::ByteSink> beginFile(const std::string& path, std::string*) override {
        auto sink = std::make_unique<FileSink>(full(path) + ".part");
        // The constructor of FileSink cannot report a failed open, so it is asked here, and null
        // tells the extraction that the file could not be begun.
        return sink->ok() ? std::move(sink) : nullptr;
    }
    bool commitFile(std::unique_ptr<sfx::ByteSink> file, const std::string& path,
                    const sfx::ZipEntry&, std::string*) override {
        // Destroying the sink closes the file and flushes what QFile still buffers. This has to
        // come before the rename, as Windows does not rename a file that is open.
        file.reset();
        // QFile::rename does not replace an existing file, so the old one has to go first. When
        // there is none, the failed remove does no harm.
        QFile::remove(full(path));
        return QFile::rename(full(path) + ".part", full(path));
    }
    void discardFile(std::unique_ptr<sfx::ByteSink> file, const std::string& path) override {
        // Closed first for the same reason as in commitFile: an open file cannot be removed on
        // Windows.
        file.reset();
        QFile::remove(full(path) + ".part");
    }

private:
    class FileSink : public sfx::ByteSink {
    public:
        explicit FileSink(const QString& path) : m_file(path) { m_file.open(QIODevice::WriteOnly); }
        bool ok() const { return m_file.isOpen(); }
        bool write(const void* data, size_t count) override {
            // QFile::write gives the number of bytes taken or -1, so a short write counts as a
            // failure too.
            return m_file.write(static_cast<const char*>(data), qint64(count)) == qint64(count);
        }

    private:
        QFile m_file;
    };
    // Joins the two without looking for ".." or a root. A name that the extraction let through
    // would therefore really land outside the destination, where the tests look for stray files.
    QString full(const std::string& path) const {
        return m_root + u'/' + QString::fromStdString(path);
    }
    QString m_root;
};

// The outcome of extractInto: `error` explains a false `opened`, and `report` is filled in only
// once the archive has been opened.
struct Extraction {
    bool opened = false;
    std::string error;
    sfx::ExtractReport report;
};

Extraction extractInto(const QByteArray& zip, const QString& destination) {
    Extraction result;
    sfx::MemorySource source(std::vector<uint8_t>(zip.begin(), zip.end()));
    sfx::ZipLayout layout;
    std::vector<sfx::ZipEntry> entries;
    // The directory can be read only with the layout that locateZip found, and && keeps that
    // order. The step that fails stops the chain, with `error` passed to both.
    result.opened = sfx::locateZip(source, &layout, &result.error) &&
                    sfx::readCentralDirectory(source, layout, &entries, &result.error);
    if (!result.opened)
        return result;
    DirectoryTarget target(destination);
    // With Always, a file already at an entry's place is no reason to leave the entry out.
    sfx::OverwritePolicy policy(sfx::OverwriteMode::Always, true);
    sfx::ExtractObserver observer;
    result.report = sfx::extractAll(source, layout, entries, target, policy, observer);
    return result;
}

// Puts one problem on a line, as the text shown when a check on the extraction fails.
std::string problemsText(const sfx::ExtractReport& report) {
    std::string text;
    for (const std::string& p : report.problems)
        text += p + "\n";
    return text;
}

} // namespace

// The first test drives the scan and the packaging; the two after it, run once per data row, drive
// the self-extractor's zip reader through extractInto. Each run has a temporary folder of its own,
// so a file that escapes still falls where filesBelow can find it, if it climbs no further than
// that folder.
class TestHostileArchives : public QObject {
    Q_OBJECT

private slots:
    void escapingNamesAreLeftOutOfThePackage() {
        QTemporaryDir tmp;
        const QString install = tmp.filePath("install");
        const QString maps = install + "/baseq2/maps";
        writeFile(maps + "/good.bsp", bspWithLumps(160, 76, 236, 64));
        writeFile(maps + "/good.txt", "about the map");
        writeFile(maps + "/C:evil.bsp",
                  bspWithLumps(160, 76, 236, 64)); // a colon: a drive or a stream on Windows
        // The targets of the ".." names really exist. From install/baseq2/maps,
        // "../../../outside/outside.bsp" climbs to the temporary folder and reaches this file, so
        // the entry is left out for where it points and not because nothing is there.
        writeFile(tmp.filePath("outside/outside.bsp"), bspWithLumps(160, 76, 236, 64));
        writeFile(tmp.filePath("secret.txt"), "not for the archive");

        QStringList mapList{"good.bsp", "C:evil.bsp", "../../../outside/outside.bsp"};
        const QStringList rules{
            "/baseq2/maps/<MAP>.txt",   "/baseq2/../../secret.txt", "\\baseq2\\..\\..\\secret.txt",
            "C:\\Windows\\win.ini",     "/baseq2/d:stream.txt",     "//server/share/secret.txt",
            tmp.filePath("secret.txt"), // an absolute path is read below the install, where it is
                                        // not
        };
        MapFindings findings;
        PackageContents custom;
        RecordingSink sink;
        NoProgress progress;
        ScanInput input;
        input.mapDir = maps;
        input.includeList = rules;
        ScanMapList(mapList, input, custom, findings, sink, progress);
        QCOMPARE(sink.lines(), QStringList());
        // The scan passes the escaping names on as written, which the contains checks below
        // confirm. Refusing them is the work of runPackaging.
        const QStringList entries = custom.toStringList();

        ZipMaster zip;
        PackJob job;
        job.archivePath = tmp.filePath("out/pack.zip");
        // A folder of its own for the archive, so that the listing at the end shows everything the
        // run wrote beside it.
        QDir().mkpath(tmp.filePath("out"));
        job.installDir = install;
        job.entries = entries;
        const PackOutcome outcome = runPackaging(zip, job);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));

        const QStringList expectedLeftOut{
            "/baseq2/maps/../../../outside/outside.bsp",
            "/baseq2/maps/C:evil.bsp",
            "/baseq2/../../secret.txt",
            "\\baseq2\\..\\..\\secret.txt",
            "C:\\Windows\\win.ini",
            "/baseq2/d:stream.txt",
        };
        // The check is "contains", not equality, so further entries may be left out without
        // failing it. Each name must be in the package list, in leftOut and in the closing
        // message.
        for (const QString& entry : expectedLeftOut) {
            QVERIFY2(entries.contains(entry), qPrintable(entry));
            QVERIFY2(outcome.leftOut.contains(entry), qPrintable(entry));
            QVERIFY2(outcome.message.contains(entry), qPrintable(entry));
        }
        QStringList names;
        for (const ZipEntry& e : readZip(job.archivePath)) {
            names << e.name;
            // Looks at the contents as well, so the secret would be noticed under whatever name it
            // was packed.
            QVERIFY(!e.data.contains("not for the archive"));
        }
        names.sort();
        // The good map and its text file, which the "<MAP>" rule named, are packed.
        QCOMPARE(names, QStringList({"baseq2/maps/good.bsp", "baseq2/maps/good.txt"}));
        QCOMPARE(filesBelow(tmp.filePath("out")), QStringList{"pack.zip"});
    }

    void stubArchivesThatEscapeOrLie_data() {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QStringList>("refused");

        // The third value chooses a stored entry (true) or a deflated one (false), the fourth
        // makes it a symbolic link whose data is the target. This entry comes first in every
        // archive of the rows, so the bad one that gets patched has index 1.
        const TestZipEntry good{"baseq2/maps/good.txt", "good", true, false};
        QTest::newRow("names that escape")
            << testZipBytes({good,
                             {"../up.txt", "x", true, false},
                             {"baseq2/../../up2.txt", "x", false, false},
                             {"/root.txt", "x", true, false},
                             {"\\root2.txt", "x", true, false},
                             {"C:/drive.txt", "x", true, false},
                             {"C:drive2.txt", "x", true, false},
                             {"baseq2/file.txt:stream", "x", true, false}})
            << QStringList{"../up.txt",
                           "baseq2/../../up2.txt",
                           "/root.txt",
                           "\\root2.txt",
                           "C:/drive.txt",
                           "C:drive2.txt",
                           "baseq2/file.txt:stream"};
        QTest::newRow("symbolic links") << testZipBytes({good,
                                                         {"link", "/etc/passwd", true, true},
                                                         {"baseq2/link2", "../../..", true, true}})
                                        << QStringList{"link", "baseq2/link2"};

        // A stored entry that claims 4 GB: its data would run past the archive.
        QByteArray bigStored = testZipBytes({good, {"big.bin", "small", true, false}});
        const int bigAt = centralRecordOffset(bigStored, 1);
        // In a central directory record the compressed size is at offset 20 and the uncompressed
        // size at 24. Both get the same value, as a stored entry needs. 0xFFFFFFF0 is 16 bytes
        // short of 4 GB and stays below 0xFFFFFFFF, which would point to a zip64 field.
        putLe32(bigStored, bigAt + 20, 0xFFFFFFF0);
        putLe32(bigStored, bigAt + 24, 0xFFFFFFF0);
        QTest::newRow("stored size claims 4 GB") << bigStored << QStringList{"big.bin"};

        // Deflated entries whose recorded size is smaller or larger than what they inflate to.
        const QByteArray text(100000, 'a');
        QByteArray smaller = testZipBytes({good, {"short.txt", text, false, false}});
        // Only the uncompressed size is changed: the record says 3 bytes, while the data inflates
        // to 100000.
        putLe32(smaller, centralRecordOffset(smaller, 1) + 24, 3);
        QTest::newRow("inflates to more than recorded") << smaller << QStringList{"short.txt"};
        QByteArray larger = testZipBytes({good, {"long.txt", text, false, false}});
        putLe32(larger, centralRecordOffset(larger, 1) + 24, 0xFFFFFFF0);
        QTest::newRow("inflates to less than recorded") << larger << QStringList{"long.txt"};
    }
    void stubArchivesThatEscapeOrLie() {
        QFETCH(QByteArray, zip);
        QFETCH(QStringList, refused);
        QTemporaryDir tmp;
        // Two folders deep below the temporary one: "../up.txt" and "baseq2/../../up2.txt" would
        // both land in a/b, which the listing of the whole temporary folder covers.
        const QString destination = tmp.filePath("a/b/destination");
        QDir().mkpath(destination);
        Extraction extraction;
        const qint64 growth = peakGrowth([&] { extraction = extractInto(zip, destination); });
        // These archives have a sound directory, so opening succeeds and the refusal must come
        // entry by entry.
        QVERIFY2(extraction.opened, extraction.error.c_str());

        QStringList refusedNames;
        // A problem reads "name: reason". Cutting at the last ": " keeps the colons of the name
        // itself: "C:/drive.txt: ..." gives "C:/drive.txt".
        for (const std::string& problem : extraction.report.problems)
            refusedNames << QString::fromStdString(problem.substr(0, problem.rfind(": ")));
        QCOMPARE(refusedNames, refused);
        QVERIFY(!extraction.report.complete());
        // Nothing anywhere but the one good file in its place.
        QCOMPARE(filesBelow(tmp.path()), QStringList{"a/b/destination/baseq2/maps/good.txt"});
        QCOMPARE(readFile(destination + "/baseq2/maps/good.txt"), QByteArray("good"));
        // 16 MB at most, although some entries claim nearly 4 GB: memory must not be set aside by
        // the recorded size.
        QVERIFY2(growth < 16 * (1 << 20), problemsText(extraction.report).c_str());
    }

    void stubArchiveDirectoriesThatLie_data() {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("error");
        const QByteArray plain = testZipBytes({{"a.txt", "a", true, false}});
        // The end record holds the entry counts at offsets 8 and 10, the directory's size at 12
        // and its start at 16. Each row falsifies one of these claims in a copy of a sound
        // archive.
        const int end = plain.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QByteArray count = plain;
        // Both counts, for this disk and in total, are set to 65535, so they agree with each other
        // while the directory holds a single record.
        count[end + 8] = char(0xFF), count[end + 9] = char(0xFF);
        count[end + 10] = char(0xFF), count[end + 11] = char(0xFF);
        QTest::newRow("65535 entries claimed") << count << "entry count does not fit";
        QByteArray size = plain;
        putLe32(size, end + 12, 0x7FFFFFFF);
        QTest::newRow("directory claims 2 GB") << size << "lies outside the file";
        QByteArray offset = plain;
        putLe32(offset, end + 16, 0xFFFFFF00);
        QTest::newRow("directory starts past the end") << offset << "lies outside the file";
    }
    void stubArchiveDirectoriesThatLie() {
        QFETCH(QByteArray, zip);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        Extraction extraction;
        const qint64 growth = peakGrowth([&] { extraction = extractInto(zip, tmp.path()); });
        QVERIFY(!extraction.opened);
        QVERIFY2(QString::fromStdString(extraction.error).contains(error),
                 extraction.error.c_str());
        // extractInto returns before it makes its target when the directory is refused, so not
        // even the sound entry a.txt may appear.
        QCOMPARE(filesBelow(tmp.path()), QStringList());
        QVERIFY(growth < 16 * (1 << 20));
    }
};

// A main with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestHostileArchives)
#include "test_hostile_archives.moc"
