// The packing run on real files: what the archive holds, what a failure keeps, what is left out.
#include "core/datafiles.h"
#include "core/sfxconfig.h"
#include "packaging/packrun.h"
#include "packaging/sfxconvert.h"
#include "session/packagesession.h"
#include "support/hostilefiles.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_WIN
#include <QProcess>
#include <QScopeGuard>

#include <windows.h>

#include <shellapi.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tolvex;

namespace {
#ifdef Q_OS_WIN
// How many items the recycle bin holds.
qint64 recycledItems() {
    SHQUERYRBINFO info{};
    // The shell call requires the size of the structure to be set beforehand. The null path in the
    // call asks for the recycle bins of all drives together.
    info.cbSize = sizeof info;
    // -1 stands for a failed query, which no real count can be.
    return SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) ? info.i64NumItems : -1;
}
// A process id that no process has any more: a child that has ended.
qint64 deadPid() {
    QProcess child;
    child.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit")});
    child.waitForFinished();
    return child.processId() ? child.processId() : 4242424;
}
#else
// The permission bits with setuid, setgid and sticky, without the file type. A failed stat gives
// 0, which matches none of the modes the tests set.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
// A failed stat gives uid_t(-1), which is no user's id, so a missing file cannot pass for an owned
// one.
uid_t ownerOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}
// A process id that no process has any more: a child that has ended and been waited for.
pid_t deadPid() {
    const pid_t child = ::fork();
    // The child leaves with _exit, so it runs no exit handlers and flushes none of the output
    // buffers it shares in copy with the test program.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child stays in the process table and its id still counts as
    // taken.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}
#endif
// Tells a build that can make self-extractors from one that cannot. init leaves the program folder
// empty, so a stub found for it comes from another place findDataFile looks in.
bool hasStub(const QString& programDir) {
    return !findDataFile(programDir, QLatin1String(kSfxStubName)).isEmpty();
}
} // namespace

// Each test gets a fresh folder from init with an install (q2), an output folder, a temporary
// directory and a program folder, builds a PackJob with job() and hands it to runPackaging. The
// checks then compare the outcome's text and lists with what really lies in the output folder.
class TestPackRun : public QObject {
    Q_OBJECT
private:
    // Made once for the whole class, unlike m_dir: what one test puts into the trash is still
    // there for the next.
    QTemporaryDir m_home; // HOME and the trash, so that nothing reaches the real ones
#ifdef Q_OS_WIN
    // Read when the test object is made, before the first init points TMP elsewhere; cleanup puts
    // it back.
    const QByteArray m_systemTmp = qgetenv("TMP");
#endif
    // Held by pointer so that init can make a new folder for each test and cleanup can delete it
    // by letting go.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const {
        return m_dir->filePath(name);
    }
    QString m_install, m_out, m_tmp, m_program;

    // A job with the usual places filled in. The file id, strict mode, conversion and unreadable
    // maps stay at their defaults, and a test sets just those it is about.
    PackJob job(const QStringList& entries) const {
        PackJob j;
        j.archivePath = m_out + "/pack.zip";
        j.installDir = m_install;
        j.entries = entries;
        j.programDir = m_program;
        return j;
    }

private slots:
    void init() {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("share")));
        QDir().mkpath(m_home.filePath("share"));
        m_dir = std::make_unique<QTemporaryDir>();
        // A check that fails in init keeps the test itself from running, so no test works on paths
        // below a folder that was not made.
        QVERIFY(m_dir->isValid());
        m_install = path("q2");
        m_out = path("out");
        m_tmp = path("tmp");
        m_program = path("program");
        // The install folder is missing from these calls because writeFile below makes the folders
        // its files need.
        QDir().mkpath(m_out);
        QDir().mkpath(m_tmp);
        QDir().mkpath(m_program);
        // The temporary directory as the system names it: TMPDIR, or TMP on Windows.
#ifdef Q_OS_WIN
        qputenv("TMP", QDir::toNativeSeparators(m_tmp + "/").toLocal8Bit());
#else
        // The closing slash matters: fileIdThroughALinkIsNotTaken expects fileIdDirectory() to
        // give the folder without it.
        qputenv("TMPDIR", QFile::encodeName(m_tmp + "/"));
#endif
        // The names on disk are in mixed case while the tests ask for "sky1rt.tga" and "wall.png",
        // so finding them shows that the lookup does not depend on case.
        writeFile(m_install + "/baseq2/maps/Test.bsp", QByteArray(50000, 'b'));
        writeFile(m_install + "/baseq2/env/Sky1RT.tga", QByteArray(30000, 't'));
        writeFile(m_install + "/baseq2/textures/city/Wall.PNG", QByteArray(4000, 'p'));
    }
    // Also runs after a test that failed or was skipped, so its folder does not stay behind.
    void cleanup() {
        // The folder goes, and the system's temporary directory is its own again.
#ifdef Q_OS_WIN
        qputenv("TMP", m_systemTmp);
#endif
        m_dir.reset();
    }

    void goodRunHoldsEntriesAndFileIdAtTheRoot() {
        writeFile(m_tmp + "/File_Id.diz", "My map, by me");
        writeFile(m_out + "/pack.zip", "an older archive");
        // Three entries that exist, two of them under another case than on disk, and one that does
        // not: a missing file alone does not make the run fail.
        PackJob j = job({"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga",
                         "/baseq2/textures/city/wall.png", "/baseq2/sound/missing.wav"});
        j.withFileId = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.kind, MessageKind::Information);
        // The text is compared letter for letter, its spelling and its \r\n included, so a change
        // to the wording in the program has to be made in these tests as well.
        QCOMPARE(outcome.message,
                 QString("Files have been succssfully zipped.\r\n\r\n1 file of the package "
                         "contents was not found in the game install directory and left "
                         "out:\r\n/baseq2/sound/missing.wav"));
        QCOMPARE(outcome.missing, QStringList{"/baseq2/sound/missing.wav"});
        QCOMPARE(outcome.writtenPath, j.archivePath);
        const QList<ZipEntry> entries = readZip(j.archivePath);
        // The archive keeps the package order and the spelling of the package list, not that of
        // the disk: Sky1RT.tga goes in as sky1rt.tga. The leading slash is gone, and the file id
        // comes last, without a folder.
        QCOMPARE(entryNames(entries),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/env/sky1rt.tga",
                              "baseq2/textures/city/wall.png", "File_Id.diz"}));
        QCOMPARE(entries[0].data, QByteArray(50000, 'b'));
        // Entry 2 is the PNG, which goes in stored and not deflated.
        QCOMPARE(entries[2].method, ZIP_CM_STORE);
        QCOMPARE(entries[3].data, QByteArray("My map, by me"));
        QCOMPARE(peerArchiveCheck(j.archivePath), QString());
        QVERIFY(!QFileInfo::exists(m_tmp + "/File_Id.diz")); // used up
        // The older archive was replaced in place, with no temporary file left beside it.
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
        // The list of files is emptied after the run, so the same ZipMaster can serve the next
        // one, as several tests here do.
        QVERIFY(zip.FSpecArgs.isEmpty());
    }

    void fileIdOnlyWhenAskedForAndOurs() {
        writeFile(m_tmp + "/File_Id.diz", "planted?");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        ZipMaster zip;
        // withFileId is still at its default here, so the file is neither packed nor removed.
        QVERIFY(runPackaging(zip, j).ok);
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QVERIFY(QFileInfo::exists(m_tmp + "/File_Id.diz"));

        // Another user's file in a shared temporary directory is not taken.
#ifdef Q_OS_WIN
        QSKIP("a file of another user needs a privilege to make on Windows");
#else
        // Giving a file away needs rights an ordinary user lacks. The first half of the test has
        // been checked by then, so only the second is skipped.
        if (::chown(QFile::encodeName(m_tmp + "/File_Id.diz").constData(), 65534, 65534) != 0)
            QSKIP("cannot give the file to another user here");
        j.withFileId = true;
        // Now the file id is asked for, but its owner is another user: the run succeeds without
        // it, and the file stays where it is.
        QVERIFY(runPackaging(zip, j).ok);
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QVERIFY(QFileInfo::exists(m_tmp + "/File_Id.diz"));
#endif
    }

    void fileIdThroughALinkIsNotTaken() {
        // Makes sure first that the directory set up by init is the one the program would look in.
        // The native separators are turned round because Windows gives backslashes.
        QCOMPARE(QDir::fromNativeSeparators(fileIdDirectory()), m_tmp);
        if (!testsCanMakeLinks())
            QSKIP("making a symbolic link needs a privilege on Windows");
        writeFile(path("elsewhere.diz"), "not here");
        // The target is an ordinary file of our own, so the link itself is the one thing left to
        // refuse. An empty path means that there is no file id to take.
        QVERIFY(QFile::link(path("elsewhere.diz"), m_tmp + "/File_Id.diz"));
        QCOMPARE(ownFileIdPath(m_tmp), QString());
    }

    void entriesLeavingTheInstallAreLeftOutAndNamed() {
        // From q2/baseq2, "../../secret.txt" leads to exactly this file. It exists, so the entry
        // must be reported as left out and not as missing.
        writeFile(path("secret.txt"), "private");
        // Windows makes a symbolic link only with a privilege: there the link is left out of the
        // package, and the entries that name outside places stay.
        const QString link = testsCanMakeLinks() ? "/baseq2/link.txt" : QString();
        if (testsCanMakeLinks())
            QVERIFY(QFile::link(path("secret.txt"), m_install + "/baseq2/link.txt"));
        QStringList outside{"/baseq2/../../secret.txt", link, "/C:/x.wal"};
        // Where no link could be made its name is empty, and this drops it from the list.
        outside.removeAll(QString());
        PackJob j = job(QStringList{"/baseq2/maps/Test.bsp"} + outside);
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(outcome.ok);
        // An exact comparison: the names come back in package order and as they were written.
        QCOMPARE(outcome.leftOut, outside);
        QVERIFY(outcome.message.startsWith("Files have been succssfully zipped.\r\n"));
        QVERIFY(outcome.message.contains("/baseq2/../../secret.txt"));
        // With no link the name is empty, and contains() is true for an empty string, so the check
        // then asks for nothing.
        QVERIFY(outcome.message.contains(link));
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
    }

    // The closing message (a box in the window, lines on the terminal) names entries that a map
    // gave with their control characters escaped: none starts a line of its own or acts on a
    // terminal.
    void entriesInTheClosingMessageAreEscaped() {
        // The first odd entry lies inside the install but does not exist, the second points
        // outside it, so the two messages that name entries are both tried. A \x escape in C++
        // takes all hex digits that follow, so it matters here that "[", "]" and "." come next.
        PackJob j = job({"/baseq2/maps/Test.bsp", "/baseq2/sound/\x1b[2J\x1b]0;pwned\x07.wav",
                         "/baseq2/../\nWarning: forged.txt"});
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(outcome.ok);
        // ESC is shown as \x1B, BEL as \x07 and the line feed as \n, each as visible characters.
        // What is not found comes before what points outside.
        QCOMPARE(outcome.message,
                 QString("Files have been succssfully zipped.\r\n\r\n1 file of the package "
                         "contents was not found in the game install directory and left "
                         "out:\r\n/baseq2/sound/\\x1B[2J\\x1B]0;pwned\\x07.wav\r\n\r\nLeft out "
                         "because they point outside the game install directory:\r\n"
                         "/baseq2/../\\nWarning: forged.txt"));
    }

    // The closing message keeps the success text as its first line, then counts what was not
    // found and names the first twenty, in package order.
    void missingFilesAreCountedAndNamed_data() {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("tail"); // what follows the success text
        // The counts sit on the borders: none adds nothing, one takes the singular wording, twenty
        // fills the list exactly and has no closing line, and twenty-five names gone00 to gone19
        // and ends with "... and 5 more."
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1
                             << QString("\r\n\r\n1 file of the package contents was not found "
                                        "in the game install directory and left out:\r\n"
                                        "/baseq2/textures/gone00.wal");
        QString twenty;
        // Numbers padded to two digits, gone00 to gone19, in the pattern the test itself uses for
        // the entries.
        for (int i = 0; i < 20; ++i)
            twenty += QString("\r\n/baseq2/textures/gone%1.wal").arg(i, 2, 10, QChar('0'));
        QTest::newRow("twenty") << 20
                                << "\r\n\r\n20 files of the package contents were not found in "
                                   "the game install directory and left out:" +
                                       twenty;
        QTest::newRow("twenty-five")
            << 25
            << "\r\n\r\n25 files of the package contents were not found in the game install "
               "directory and left out:" +
                   twenty + "\r\n... and 5 more.";
    }
    void missingFilesAreCountedAndNamed() {
        QFETCH(int, missing);
        QFETCH(QString, tail);
        // One real file goes along in every row, as a run that finds nothing at all fails (see
        // nothingFoundIsNoSuccess).
        QStringList entries{"/baseq2/maps/Test.bsp"};
        QStringList gone;
        for (int i = 0; i < missing; ++i)
            gone << QString("/baseq2/textures/gone%1.wal").arg(i, 2, 10, QChar('0'));
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job(entries + gone));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Information);
        // The list in the outcome is complete; the limit of twenty applies to the message alone.
        QCOMPARE(outcome.missing, gone);
        QCOMPARE(outcome.message, "Files have been succssfully zipped." + tail);
        // The details name them all, past the twentieth too.
        QCOMPARE(outcome.details,
                 gone.isEmpty()
                     ? QString()
                     : QString("Not found in the game install directory (%1):\n").arg(missing) +
                           gone.join('\n'));
        QCOMPARE(entryNames(readZip(m_out + "/pack.zip")), QStringList{"baseq2/maps/Test.bsp"});
    }

    // A folder or a FIFO by a package entry's name is no file to pack: said so, apart from the
    // files not found, and never opened.
    void entriesThatAreNoRegularFilesSaySo_data() {
        // The position in the list gives the entry its number: {"folder", "fifo", "none"} makes
        // odd0 a folder, odd1 a FIFO, and leaves odd2 without anything on disk.
        QTest::addColumn<QStringList>("kinds"); // what stands at each entry: folder, fifo, none
        QTest::addColumn<QString>("tail");
        QTest::newRow("a folder") << QStringList{"folder"}
                                  << "\r\n\r\n1 file of the package contents is not a regular "
                                     "file in the game install directory and was left out:"
                                     "\r\n/baseq2/odd0.wal";
        QTest::newRow("a folder, a FIFO and a file not found")
            << QStringList{"folder", "fifo", "none"}
            << "\r\n\r\n1 file of the package contents was not found in the game install "
               "directory and left out:\r\n/baseq2/odd2.wal\r\n\r\n2 files of the package "
               "contents are not regular files in the game install directory and were left "
               "out:\r\n/baseq2/odd0.wal\r\n/baseq2/odd1.wal";
    }
    void entriesThatAreNoRegularFilesSaySo() {
        QFETCH(QStringList, kinds);
        QFETCH(QString, tail);
        QStringList odd, notRegular, missing;
        // Sorts each entry into the list the outcome should report it in. For "none" nothing is
        // made, so the entry counts as missing; the other kinds exist but are not regular files.
        for (int i = 0; i < kinds.size(); ++i) {
            const QString entry = QString("/baseq2/odd%1.wal").arg(i);
            const QString file = m_install + entry;
            if (kinds[i] == "folder")
                QVERIFY(QDir().mkpath(file));
            else if (kinds[i] == "fifo")
                makeNonRegularFile(file);
            (kinds[i] == "none" ? missing : notRegular) << entry;
            odd << entry;
        }
        ZipMaster zip;
        const PackOutcome outcome =
            runPackaging(zip, job(QStringList{"/baseq2/maps/Test.bsp"} + odd));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.notRegular, notRegular);
        QCOMPARE(outcome.missing, missing);
        // Compared from the end, because a part about files not found may stand before this one in
        // the details.
        QVERIFY(outcome.details.endsWith(QString("Not regular files in the game install "
                                                 "directory (%1):\n")
                                             .arg(notRegular.size()) +
                                         notRegular.join('\n')));
        QCOMPARE(outcome.message, "Files have been succssfully zipped." + tail);
        QCOMPARE(entryNames(readZip(m_out + "/pack.zip")), QStringList{"baseq2/maps/Test.bsp"});
    }

    // Strict: any file the archive would lack stops the run before anything is written.
    void strictWritesNothingWhenAFileIsMissing_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("unreadable");
        // Only the opening of the message, up to the reason; the test adds the path of the archive
        // and "was left as it was."
        QTest::addColumn<QString>("said");
        QTest::newRow("not found")
            << QStringList{"/baseq2/maps/Test.bsp", "/baseq2/sound/gone.wav"} << QStringList()
            << "Nothing was packed: 1 file of the package contents was not found in the game "
               "install directory:\r\n/baseq2/sound/gone.wav\r\n";
        // /baseq2/maps exists as a folder, since Test.bsp lies in it, so it is refused for what it
        // is and not for being absent.
        QTest::newRow("a folder")
            << QStringList{"/baseq2/maps/Test.bsp", "/baseq2/maps"} << QStringList()
            << "Nothing was packed: 1 file of the package contents is not a regular file in the "
               "game install directory:\r\n/baseq2/maps\r\n";
        QTest::newRow("outside the install")
            << QStringList{"/baseq2/maps/Test.bsp", "/baseq2/../../x.wal"} << QStringList()
            << "Nothing was packed: not every file of the package contents can go into the "
               "archive.\r\n";
        // Every file of the package is there. The unreadable maps alone stop the run, since what
        // they need may not be in the list.
        QTest::newRow("a map that could not be read")
            << QStringList{"/baseq2/maps/Test.bsp"} << QStringList{"Test.bsp", "other.map"}
            << "Nothing was packed: not every map could be read.\r\n";
    }
    void strictWritesNothingWhenAFileIsMissing() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, unreadable);
        QFETCH(QString, said);
        // An archive from before, so that the test can tell "nothing written" from "written
        // again".
        writeFile(m_out + "/pack.zip", "the old archive");
        PackJob j = job(entries);
        j.strict = true;
        j.unreadableMaps = unreadable;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        QVERIFY2(outcome.message.startsWith(said + QDir::toNativeSeparators(m_out + "/pack.zip") +
                                            " was left as it was."),
                 qPrintable(outcome.message));
        QCOMPARE(readFile(m_out + "/pack.zip"), QByteArray("the old archive"));
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
        // The names of the unreadable maps close the message, one to a line, after the sentence
        // about the old archive.
        if (!unreadable.isEmpty())
            QVERIFY(outcome.message.endsWith("\r\n\r\nThese maps could not be read to their "
                                             "end, so the package may lack files they need:\r\n" +
                                             unreadable.join("\r\n")));

        // With every file there and every map read, strict packs as usual.
        j.unreadableMaps.clear();
        // The same ZipMaster and the same job go on after the refusal, so a strict run that
        // stopped must leave nothing behind that troubles the next.
        j.entries = {"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga"};
        const PackOutcome complete = runPackaging(zip, j);
        QVERIFY(complete.ok);
        QCOMPARE(complete.message, QString("Files have been succssfully zipped."));
        QCOMPARE(entryNames(readZip(m_out + "/pack.zip")),
                 QStringList({"baseq2/maps/Test.bsp", "baseq2/env/sky1rt.tga"}));
    }

    // Without strict the package is packed, and the closing message names the maps that could
    // not be read, after the files it did not find.
    void mapsThatCouldNotBeReadAreNamedAtTheEnd() {
        // One file found, one missing and one map unread: the message has to give the success
        // text, then the missing file, then the map, in that order.
        PackJob j = job({"/baseq2/maps/Test.bsp", "/baseq2/sound/gone.wav"});
        j.unreadableMaps = {"Test.bsp"};
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.unreadableMaps, QStringList{"Test.bsp"});
        QCOMPARE(outcome.message,
                 QString("Files have been succssfully zipped.\r\n\r\n1 file of the package "
                         "contents was not found in the game install directory and left "
                         "out:\r\n/baseq2/sound/gone.wav\r\n\r\nThese maps could not be read to "
                         "their end, so the package may lack files they need:\r\nTest.bsp"));
    }

    void cancelledRunKeepsTheOldArchive() {
        writeFile(m_out + "/pack.zip", "the old archive");
        ZipMaster zip;
        int starts = 0;
        // Cancels from within the run when the second file starts. The && counts file starts only,
        // not the other kinds of progress, so with three entries one file is done and one is still
        // untouched.
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type == ProgressFileStart && ++starts == 2)
                zip.Cancel();
        };
        const PackOutcome outcome =
            runPackaging(zip, job({"/baseq2/maps/Test.bsp", "/baseq2/env/sky1rt.tga",
                                   "/baseq2/textures/city/wall.png"}));
        QVERIFY(!outcome.ok);
        // A cancelled run is no success, but it carries a flag of its own beside the message.
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.message.contains("cancelled"));
        QVERIFY(outcome.message.contains("was left as it was"));
        QCOMPARE(readFile(m_out + "/pack.zip"), QByteArray("the old archive"));
        // What had been written before the cancel is gone too: no partial file stands beside the
        // old archive.
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
    }

    void unwritableFolderFailsAndSaysSo() {
        // A plain file stands where the path needs a folder. This fails for root as well, whom
        // permission bits on a folder would not stop.
        writeFile(path("blocked"), "a file where the folder should be");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.archivePath = path("blocked/pack.zip");
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        QVERIFY(outcome.message.contains("pack.zip"));
        QVERIFY(outcome.message.contains("No archive was written."));
        // The file in the way must not be replaced by a folder to make room for the archive.
        QCOMPARE(readFile(path("blocked")), QByteArray("a file where the folder should be"));
    }

#ifdef Q_OS_WIN
    // On Windows a file another program holds open cannot be replaced or read: the run fails
    // naming it, and the old archive stays as it was, nothing partial beside it.
    void filesOpenElsewhereAreNamedAndTheOldArchiveStays_data() {
        // The path is relative to the folder of the test: once the archive to be replaced is held,
        // once a file to be read.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("said");
        QTest::newRow("the archive") << "out/pack.zip"
                                     << "another program has it open";
        QTest::newRow("a source") << "q2/baseq2/maps/Test.bsp"
                                  << "Cannot read";
    }
    void filesOpenElsewhereAreNamedAndTheOldArchiveStays() {
        QFETCH(QString, held);
        QFETCH(QString, said);
        writeFile(m_out + "/pack.zip", "the old archive");
        // As another program holds it: open, shared with no one.
        const QString heldPath = QDir::toNativeSeparators(path(held));
        // The share mode 0 refuses every other open of the file until the handle is closed.
        const HANDLE handle =
            CreateFileW(reinterpret_cast<const wchar_t*>(heldPath.utf16()), GENERIC_READ, 0,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(handle != INVALID_HANDLE_VALUE);
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job({"/baseq2/maps/Test.bsp"}));
        // Closed before the checks: a failed check returns at once and would leave the file held,
        // and the archive could not be read back below.
        CloseHandle(handle);
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.message.contains(said) && outcome.message.contains(heldPath),
                 qPrintable(outcome.message));
        QCOMPARE(readFile(m_out + "/pack.zip"), QByteArray("the old archive"));
        QCOMPARE(filesIn(m_out), QStringList{"pack.zip"});
    }
#endif

    // An archive in a folder named beyond any 8-bit code page: the archive library gets the
    // name as it takes one (UTF-8 on Windows, not the ANSI code page).
    void archiveInAFolderOfAnyName() {
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.archivePath = m_out + QString::fromUtf8("/\u03a9mega caf\u00e9/pack.zip");
        // The folder is made beforehand, so the run has nothing to do with the name but to write
        // there.
        QVERIFY(QDir().mkpath(QFileInfo(j.archivePath).path()));
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
    }

    void nothingFoundIsNoSuccess() {
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, job({"/baseq2/maps/gone.bsp"}));
        QVERIFY(!outcome.ok);
        // The message gives the install directory with native separators and then the names, as
        // the reader may have chosen the wrong directory.
        QVERIFY(outcome.message.startsWith(
            "None of the package files were found in the game install directory " +
            QDir::toNativeSeparators(m_install) + ":\r\n/baseq2/maps/gone.bsp\r\n"));
        QCOMPARE(outcome.missing, QStringList{"/baseq2/maps/gone.bsp"});
        // Not even an empty archive is left behind.
        QCOMPARE(filesIn(m_out), QStringList());

        // Without an install directory nothing is read from wherever we happen to be.
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        // With an empty install directory "/baseq2/maps/Test.bsp" would otherwise be read as a
        // path from the root of the disk. The run has to stop with an error that speaks of the
        // directory.
        j.installDir.clear();
        const PackOutcome noInstall = runPackaging(zip, j);
        QVERIFY(!noInstall.ok);
        QCOMPARE(noInstall.kind, MessageKind::Error);
        QVERIFY(noInstall.message.contains("game install directory"));
        QCOMPARE(filesIn(m_out), QStringList());
    }

    void sfxSettingsWithPackingDefaults_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("caption");
        // The kind of message is carried in front of its text: character 1 for Information,
        // character 2 for Confirmation, and nothing otherwise. "Hello" with Confirmation becomes
        // character 2 followed by "Hello".
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("overwrite");
        QTest::addColumn<QString>("icon"); // "<tolvex>" for the program's icon file
        QTest::newRow("no settings file") << QByteArray() << "Install Quake 2 Map"
                                          << ""
                                          << "" << int(SfxOverwrite::Confirm) << "";
        QTest::newRow("none with confirmation")
            << QByteArray("[SFX]\r\nMessage=<none>\r\nMessageType=Confirmation\r\nCommandLine=<"
                          "none>\r\nIcon=sfx\r\n")
            << "Install Quake 2 Map"
            << ""
            << "" << int(SfxOverwrite::Confirm) << "";
        QTest::newRow("empty message, information")
            << QByteArray(
                   "[SFX]\r\nMessage=\r\nMessageType=Information\r\nOverwriteMode=Always\r\n")
            << "Install Quake 2 Map" << QString(QChar(1)) << "" << int(SfxOverwrite::Always) << "";
        QTest::newRow("everything set")
            << QByteArray(
                   "[SFX]\r\nCaption=My Map\r\nMessage=Hello\r\nMessageType=Confirmation\r\n"
                   "CommandLine=notepad.exe|><Readme.txt\r\nOverwriteMode=Never\r\nIcon=tolvex\r\n")
            << "My Map" << QString(QChar(2)) + "Hello"
            << "notepad.exe|><Readme.txt" << int(SfxOverwrite::Never) << "<tolvex>";
        // "information" and "always" in lower case match no known value, so the message goes
        // without a kind and the overwrite mode falls back to Confirm. An icon that is neither
        // "sfx" nor "tolvex" is taken as a path.
        QTest::newRow("values compared exactly")
            << QByteArray("[SFX]\r\nMessage=Hi\r\nMessageType=information\r\nOverwriteMode="
                          "always\r\nIcon=/icons/mine.ico\r\n")
            << "Install Quake 2 Map"
            << "Hi"
            << "" << int(SfxOverwrite::Confirm) << "/icons/mine.ico";
    }
    void sfxSettingsWithPackingDefaults() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, command);
        QFETCH(int, overwrite);
        QFETCH(QString, icon);
        const QString ini = m_program + "/tolvex.ini";
        // An empty value means that no tolvex.ini is written at all, which is the first row.
        if (!settings.isEmpty())
            writeFile(ini, settings);
        ZipMaster zip;
        // Left over from an earlier conversion: every member is set afresh.
        zip.SFXMessage = "old";
        zip.SFXCommandLine = "old";
        zip.SFXIcon = "old.ico";
        zip.SFXOverWriteMode = SfxOverwrite::Never;
        // With this default, a missing Icon line gives the same empty icon as Icon=sfx.
        applySfxSettings(zip, SfxSettings::read(m_program, SfxSettings::IconDefault::Sfx),
                         m_program);
        QCOMPARE(zip.SFXCaption, caption);
        QCOMPARE(zip.SFXMessage, message);
        QCOMPARE(zip.SFXCommandLine, command);
        QCOMPARE(int(zip.SFXOverWriteMode), overwrite);
        // Where the icon file lies depends on the build, so only the end of its path is compared.
        if (icon == "<tolvex>")
            QVERIFY2(zip.SFXIcon.endsWith("/tolvex.ico"), qPrintable(zip.SFXIcon));
        else
            QCOMPARE(zip.SFXIcon, icon);
    }

    void conversionReplacesTheProgramOnlyWhenItWorks() {
        writeFile(m_out + "/pack.exe", "an older program");
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.convertToSfx = true;
        ZipMaster zip;
#ifdef Q_OS_WIN
        // The redirected HOME has no effect on the Windows recycle bin, which may hold items
        // already. The test therefore compares the count before and after.
        const qint64 recycledBefore = recycledItems();
#endif
        const PackOutcome outcome = runPackaging(zip, j);
        // Both kinds of build are tested: without the stub the conversion has to fail and keep
        // everything, with it the program replaces both files.
        if (findDataFile(m_program, QLatin1String(kSfxStubName)).isEmpty()) {
            // A build without the stub: the zip stays, the old program too, and no success.
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.kind, MessageKind::Error);
            QVERIFY(outcome.message.contains("was kept"));
            QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
            QCOMPARE(readFile(m_out + "/pack.exe"), QByteArray("an older program"));
            QCOMPARE(filesIn(m_out), QStringList({"pack.exe", "pack.zip"}));
            return;
        }
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(
            outcome.message,
            QString("Files have been successfully zipped and\r\nconverted to self-extractable."));
        // After a conversion the path written is that of the program, not the archivePath of the
        // job.
        QCOMPARE(outcome.writtenPath, m_out + "/pack.exe");
        QCOMPARE(filesIn(m_out), QStringList{"pack.exe"});
        // Both the zip and the older program went to the trash (the recycle bin), not into
        // nothing.
#ifdef Q_OS_WIN
        QCOMPARE(recycledItems(), recycledBefore + 2);
#else
        // This compares the whole trash, which m_home keeps from test to test. No earlier test may
        // therefore put anything there, and the tests that convert as well have to come after this
        // one.
        QCOMPARE(filesIn(m_home.filePath("share/Trash/files")),
                 QStringList({"pack.exe", "pack.zip"}));
        QCOMPARE(readFile(m_home.filePath("share/Trash/files/pack.exe")),
                 QByteArray("an older program"));
#endif
        // The program can be read as a zip too: the archive it carries still opens and holds the
        // same entry.
        QCOMPARE(entryNames(readZip(m_out + "/pack.exe")), QStringList{"baseq2/maps/Test.bsp"});
        QCOMPARE(peerArchiveCheck(m_out + "/pack.exe"), QString());
    }

    // Each conversion of a run takes all its settings afresh: nothing of the first carries over.
    void twoConversionsInOneRun() {
        if (findDataFile(m_program, QLatin1String(kSfxStubName)).isEmpty())
            QSKIP("this build has no self-extractor stub");
        const QString icon = findDataFile(m_program, "tolvex.ico");
        // The first run sets every value away from its default, so that anything carried over to
        // the second would show.
        writeFile(m_program + "/tolvex.ini",
                  ("[SFX]\r\nCaption=First\r\nMessage=Hello\r\nMessageType=Confirmation\r\n"
                   "CommandLine=notepad.exe|><Readme.txt\r\nOverwriteMode=Never\r\nIcon=" +
                   icon + "\r\n")
                      .toLocal8Bit());
        ZipMaster zip;
        PackJob first = job({"/baseq2/maps/Test.bsp"});
        first.convertToSfx = true;
        first.archivePath = m_out + "/first.zip";
        QVERIFY(runPackaging(zip, first).ok);
        // Caption, MessageType and OverwriteMode are absent here and must fall back to their
        // defaults, not to the values of the first run.
        writeFile(m_program + "/tolvex.ini",
                  "[SFX]\r\nMessage=<none>\r\nCommandLine=<none>\r\nIcon=sfx\r\n");
        // A copy of the first job, so the two runs differ in the settings file and the archive's
        // name alone.
        PackJob second = first;
        second.archivePath = m_out + "/second.zip";
        QVERIFY(runPackaging(zip, second).ok);

        auto programOf = [](const QString& path, std::vector<uint8_t>* bytes) {
            const QByteArray data = readFile(path);
            bytes->assign(data.begin(), data.end());
        };
        // Reads the settings back out of a finished program: they are decoded from the place where
        // the PE image ends. On failure it warns and returns the config as it stands, and the
        // comparisons below are left to fail.
        auto configOf = [&](const QString& path) {
            std::vector<uint8_t> bytes;
            programOf(path, &bytes);
            sfx::MemorySource source(bytes);
            uint64_t end = 0;
            std::string error;
            sfx::SfxConfig config;
            if (!sfx::peImageEnd(source, &end, &error) ||
                !sfx::decodeConfig(source, end, &config, &error))
                qWarning("%s", error.c_str());
            return config;
        };
        // The raw bytes of the icon resource, cut out of the program by offset and size. They are
        // empty when no icon is found.
        auto iconOf = [&](const QString& path) {
            std::vector<uint8_t> bytes;
            programOf(path, &bytes);
            size_t offset = 0, size = 0;
            std::string error;
            if (!sfx::findIconResource(bytes, &offset, &size, &error))
                return QByteArray();
            return QByteArray(reinterpret_cast<const char*>(bytes.data() + offset),
                              qsizetype(size));
        };
        const sfx::SfxConfig one = configOf(m_out + "/first.exe"),
                             two = configOf(m_out + "/second.exe");
        // The settings are read from the written programs and not from the ZipMaster, so these
        // checks cover the whole way from tolvex.ini to the finished file.
        QCOMPARE(QString::fromStdString(one.caption), QString("First"));
        QCOMPARE(QString::fromStdString(one.message), QString(QChar(2)) + "Hello");
        QCOMPARE(QString::fromStdString(one.commandLine), QString("notepad.exe|><Readme.txt"));
        QVERIFY(one.overwrite == sfx::OverwriteMode::Never);
        QCOMPARE(QString::fromStdString(two.caption), QString("Install Quake 2 Map"));
        QCOMPARE(QString::fromStdString(two.message), QString());
        QCOMPARE(QString::fromStdString(two.commandLine), QString());
        QVERIFY(two.overwrite == sfx::OverwriteMode::Confirm);
        QByteArray tolvexImage;
        QString error;
        // Brings the icon file into the form it has inside a program, as the .ico itself cannot be
        // compared with the resource.
        QVERIFY(readSfxIconImage(icon, &tolvexImage, &error));
        QCOMPARE(iconOf(m_out + "/first.exe"), tolvexImage);
        // Icon=sfx leaves the stub's own icon in place, so the second program must show the same
        // bytes as the bare stub.
        QCOMPARE(iconOf(m_out + "/second.exe"),
                 iconOf(findDataFile(m_program, QLatin1String(kSfxStubName))));
        // If the stub's icon were the same image as tolvex.ico, the comparison before this one
        // could not tell a carried-over icon from a fresh one.
        QVERIFY(iconOf(m_out + "/second.exe") != tolvexImage);
    }

    void refusedIconKeepsTheZipAndTheOldProgram() {
        writeFile(m_out + "/pack.exe", "an older program");
        // The name ends in .ico but the content is plain text, so the refusal has to come from
        // reading the file.
        writeFile(path("big.ico"), "not an icon at all");
        writeFile(m_program + "/tolvex.ini",
                  ("[SFX]\r\nIcon=" + path("big.ico") + "\r\n").toLocal8Bit());
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        // No skip is needed for a build without the stub: there the conversion fails as well, and
        // the zip is kept.
        j.convertToSfx = true;
        ZipMaster zip;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, MessageKind::Error);
        // The message has to say where the zip is, since it is all the user gets from this run.
        QVERIFY(outcome.message.contains(
            "The zip archive " + QDir::toNativeSeparators(m_out + "/pack.zip") + " was kept."));
        QCOMPARE(entryNames(readZip(j.archivePath)), QStringList{"baseq2/maps/Test.bsp"});
        QCOMPARE(readFile(m_out + "/pack.exe"), QByteArray("an older program"));
        QCOMPARE(filesIn(m_out), QStringList({"pack.exe", "pack.zip"}));
    }

    // A replaced archive (or program) keeps its mode and its owner, and its replacement is never
    // more open than it, not even while it is being written. On Windows the mode is the
    // read-only attribute (and the access list, which wine does not keep).
    void replacingKeepsTheModeAndOwner_data() {
        QTest::addColumn<bool>("program");
        QTest::addColumn<int>("mode");
        // True gives the old file to another user id beforehand; such rows need root and are
        // skipped otherwise.
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("zip 0600") << false << 0600 << false;
        QTest::newRow("zip 0640") << false << 0640 << false;
        // Under the umask 022 that the test sets, a new file would get at most 0644. Keeping 0664
        // takes an explicit change of mode.
        QTest::newRow("zip 0664, more than the umask gives") << false << 0664 << false;
        // The old file cannot be written, yet the run must succeed: it puts a new file in its
        // place and does not write into the old one.
        QTest::newRow("zip 0444, read-only") << false << 0444 << false;
        QTest::newRow("zip of another user") << false << 0640 << true;
        QTest::newRow("program 0600") << true << 0600 << false;
        QTest::newRow("program 0775") << true << 0775 << false;
        QTest::newRow("program of another user") << true << 0640 << true;
    }
    void replacingKeepsTheModeAndOwner() {
        QFETCH(bool, program);
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (program && !hasStub(m_program))
            QSKIP("this build has no self-extractor stub");
#ifdef Q_OS_WIN
        if (otherOwner)
            QSKIP("a file of another user needs a privilege to make on Windows");
        const QString target = m_out + (program ? "/pack.exe" : "/pack.zip");
        writeFile(target, "the old one");
        // Of the whole mode, Windows is tested on the owner's write bit only: 0444 & 0200 is 0 and
        // gives a read-only file, 0640 & 0200 is not.
        const bool readOnly = !(mode & 0200);
        if (readOnly)
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser |
                                                      QFile::ReadGroup | QFile::ReadOther));
        ZipMaster zip;
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.convertToSfx = program;
        const PackOutcome outcome = runPackaging(zip, j);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // The mode alone would also be right if nothing had been replaced, so the content is
        // checked first.
        QVERIFY(readFile(target) != "the old one");
        QCOMPARE(QFileInfo(target).isWritable(), !readOnly);
#else
        if (otherOwner && geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString target = m_out + (program ? "/pack.exe" : "/pack.zip");
        writeFile(target, "the old one");
        constexpr uid_t kOther = 4242;
        // An id no account need exist for; chown takes any number from root.
        if (otherOwner)
            QVERIFY(::chown(QFile::encodeName(target).constData(), kOther, kOther) == 0);
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        // A fixed umask, so the result does not hang on the shell that started the tests. It is
        // set back right after the run, before the first check that could return early.
        const mode_t oldUmask = ::umask(022);

        // What lies beside the target while the add writes (the data source opens each file
        // after the archive's temporary files exist).
        QList<mode_t> partModes;
        ZipMaster zip;
        // Looks into the folder while the run is under way and notes the mode of each temporary
        // file of the archive, including those the add makes from the same name.
        zip.OnProgress = [&](ProgressType type, const QString&, qint64) {
            if (type != ProgressFileStart)
                return;
            for (const QString& name : filesIn(m_out))
                if (name.startsWith("pack.zip.part-"))
                    partModes << modeOf(m_out + "/" + name);
        };
        PackJob j = job({"/baseq2/maps/Test.bsp"});
        j.convertToSfx = program;
        const PackOutcome outcome = runPackaging(zip, j);
        ::umask(oldUmask);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(modeOf(target), mode_t(mode));
        QCOMPARE(ownerOf(target), otherOwner ? kOther : geteuid());
        // Taken for plain zips only: in a conversion the mode to keep is that of the old program,
        // while these temporaries belong to the zip.
        if (!program) {
            // Without this the loop would pass with nothing looked at, for example after a change
            // to the temporaries' names.
            QVERIFY(!partModes.isEmpty());
            // No bit may be set that the old file lacked. Against 0640, a part with 0600 leaves 0
            // and passes, while 0644 leaves 04, read access for others, and fails.
            for (mode_t partMode : partModes)
                QVERIFY2((partMode & ~mode_t(mode)) == 0, qPrintable(QString::number(partMode, 8)));
        }
#endif
    }

    // Temporaries that killed runs left in the archive's folder go before the next run writes
    // there, whichever archive they were for; nothing else does: not a live run's, not another
    // machine's or user's, not a link or a folder, not a name that only looks like ours.
    void staleTemporariesOfKilledRunsGo_data() {
        QTest::addColumn<QString>("name"); // {dead}, {live}: process ids; {host}: our machine's
        // "file" is an ordinary file of our own, "foreign" one given to another user; "link" and
        // "folder" are what they say.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a killed run's") << "pack.zip.part-{dead}-{host}-0123abcd"
                                        << "file" << true;
        // The archive library writes to a temporary of its own, named after ours with a suffix. A
        // run killed at that moment leaves this longer name, which has to go as well.
        QTest::newRow("the add's own inside it") << "pack.zip.part-{dead}-{host}-0123abcd{own}"
                                                 << "file" << true;
        QTest::newRow("a live run's") << "pack.zip.part-{live}-{host}-0123abcd"
                                      << "file" << false;
        QTest::newRow("another machine's") << "pack.zip.part-{dead}-{other}-0123abcd"
                                           << "file" << false;
        QTest::newRow("another user's") << "pack.zip.part-{dead}-{host}-0123abcd"
                                        << "foreign" << false;
        QTest::newRow("a link") << "pack.zip.part-{dead}-{host}-0123abcd"
                                << "link" << false;
        QTest::newRow("a folder") << "pack.zip.part-{dead}-{host}-0123abcd"
                                  << "folder" << false;
        QTest::newRow("another archive's") << "other.zip.part-{dead}-{host}-0123abcd"
                                           << "file" << true;
        QTest::newRow("the add's own inside another's")
            << "other.pkz.part-{dead}-{host}-0123abcd{own}"
            << "file" << true;
        // Seven digits at the end where our names have eight: the pattern must fit exactly before
        // a file is removed.
        QTest::newRow("a name a digit short") << "pack.zip.part-{dead}-{host}-0123abc"
                                              << "file" << false;
        // ".tmp" is not the kind of suffix the archive library adds, so the name counts as someone
        // else's.
        QTest::newRow("a name with more after it") << "pack.zip.part-{dead}-{host}-0123abcd.tmp"
                                                   << "file" << false;
    }
    void staleTemporariesOfKilledRunsGo() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
#ifdef Q_OS_WIN
        if (kind == "foreign")
            QSKIP("a file of another user needs a privilege to make on Windows");
        // A process that lives, and that this test may look at. It reads its input, and ends
        // by itself when that closes at the end of the row instead of being killed.
        QProcess live;
        // Started without arguments, cmd.exe waits for commands on its input, which stays open
        // until the guard below closes it.
        live.start(QStringLiteral("cmd.exe"), {});
        QVERIFY(live.waitForStarted());
        // A guard, because a failed check returns from the middle of the test and the child must
        // end then too.
        const auto endLive = qScopeGuard([&live] {
            live.closeWriteChannel();
            if (!live.waitForFinished(10000))
                live.kill();
            live.waitForFinished();
        });
        const QString livePid = QString::number(live.processId());
        const QString addsOwnSuffix = QStringLiteral(".0a1b2c3d"); // libzip's "NAME.%08x"
#else
        if (kind == "foreign" && geteuid() != 0)
            QSKIP("only root can give a file to another user");
        // Process 1 exists for as long as a Unix system runs, so no child has to be kept alive
        // here.
        const QString livePid = QStringLiteral("1");
        const QString addsOwnSuffix = QStringLiteral(".Ab3xYz"); // libzip's mkstemp "NAME.XXXXXX"
#endif
        if (kind == "link" && !testsCanMakeLinks())
            QSKIP("making a symbolic link needs a privilege on Windows");
        // Our own names say which part is the machine's.
        const QRegularExpressionMatch ours =
            QRegularExpression("\\.part-(\\d+)-([0-9a-f]{8})-[0-9a-f]{8}$")
                .match(temporarySibling(m_out + "/pack.zip"));
        QVERIFY2(ours.hasMatch(), "a temporary's name carries the process id and the machine");
        // Makes sure that the number is really our process id, on which telling a live run from a
        // dead one depends.
        QCOMPARE(ours.captured(1).toLongLong(), QCoreApplication::applicationPid());
        const QString host = ours.captured(2);
        // {other} has to differ from our own machine's part even if that should be all zeros,
        // hence the choice between two values.
        name.replace("{dead}", QString::number(deadPid()))
            .replace("{live}", livePid)
            .replace("{own}", addsOwnSuffix)
            .replace("{host}", host)
            .replace("{other}", host == "00000000" ? "11111111" : "00000000");
        const QString stale = m_out + "/" + name;
        if (kind == "link") {
            // The target lies outside the output folder, so that it can be checked on its own
            // after the run.
            writeFile(path("elsewhere.txt"), "not ours to remove");
            QVERIFY(QFile::link(path("elsewhere.txt"), stale));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(stale));
        } else {
            writeFile(stale, "left by a killed run");
#ifndef Q_OS_WIN
            if (kind == "foreign")
                QVERIFY(::chown(QFile::encodeName(stale).constData(), 4242, 4242) == 0);
#endif
        }
        ZipMaster zip;
        // The run always writes pack.zip, also in the rows whose leftover belongs to another
        // archive.
        const PackOutcome outcome = runPackaging(zip, job({"/baseq2/maps/Test.bsp"}));
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // exists() follows a link and would say no for one whose target is gone; isSymLink() still
        // sees the link itself.
        QCOMPARE(QFileInfo::exists(stale) || QFileInfo(stale).isSymLink(), !removed);
        // Keeping the link is not enough: the file it leads to must not have been removed through
        // it either.
        if (kind == "link")
            QCOMPARE(readFile(path("elsewhere.txt")), QByteArray("not ours to remove"));
    }

    // Names Windows cannot hold: a self-extractor would refuse them on every player's machine,
    // so the conversion is refused, naming them, and the zip kept (as for a refused icon); a
    // plain zip keeps them, with a warning.
    void namesWindowsCannotHold_data() {
        QTest::addColumn<QString>("name");
        // The name as the message gives it: escaped, and cut after 200 characters. For the deep
        // name that is "baseq2/odd/" with 11, 94 times "d/" with 188 and one more "d", then the
        // dots. The parts add up in the same way: 2 + 126 + 1 = 129.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        const QString endsBadly = "a part of the name ends in a dot or a space";
        const QString badCharacter = "the name holds a character Windows does not allow";
        QTest::newRow("a trailing dot") << "trail."
                                        << "trail." << endsBadly;
        QTest::newRow("a trailing space") << "space "
                                          << "space " << endsBadly;
        QTest::newRow("a device name") << "CON.txt"
                                       << "CON.txt"
                                       << "the name is a Windows device name";
        // 129 parts in the archive; the message shows its first 200 characters.
        QTest::newRow("deeper than 128 folders")
            << QString("d/").repeated(126) + "f.txt" << QString("d/").repeated(94) + "d..."
            << "the name is deeper than 128 folders";
        // The bytes C2 B2 are a superscript two in UTF-8. Windows reserves LPT with such a digit
        // just as it does LPT2, with or without an extension.
        QTest::newRow("a device name with a superscript digit")
            << QString::fromUtf8("LPT\xc2\xb2.txt") << QString::fromUtf8("LPT\xc2\xb2.txt")
            << "the name is a Windows device name";
        QTest::newRow("a question mark") << "q?.txt"
                                         << "q?.txt" << badCharacter;
        QTest::newRow("angle brackets") << "a<b>.txt"
                                        << "a<b>.txt" << badCharacter;
        QTest::newRow("a bar") << "pipe|.txt"
                               << "pipe|.txt" << badCharacter;
        // A control character is named as a reason of its own, and it is shown escaped so that the
        // message stays on its line.
        QTest::newRow("a tab") << "tab\t.txt"
                               << "tab\\t.txt"
                               << "the name holds a control character";
    }
    void namesWindowsCannotHold() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
#ifdef Q_OS_WIN
        // Only a path too deep can lie in an install on Windows itself.
        if (!reason.contains("deeper"))
            QSKIP("Windows holds no file of such a name, so no install there has one");
#endif
        writeFile(m_install + "/baseq2/odd/" + name, "a file");
        // The form expected in both texts, for example "baseq2/odd/CON.txt" in quotes, followed by
        // the reason in brackets.
        const QString named = QString("\"baseq2/odd/%1\" (%2)").arg(shown, reason);
        for (const bool convert : {true, false}) {
            RecordingSink sink;
            // Goes through a session and not straight to runPackaging, because the warning for a
            // plain zip arrives at the session's sink.
            PackageSession session(sink);
            session.directories().gameInstallDir = m_install;
            session.directories().programDir = m_program;
            // Without the file id the archive holds just the two entries compared below.
            session.options().fileId = false;
            addToCustomList(session, {"/baseq2/maps/Test.bsp", "/baseq2/odd/" + name});
            const QString archive = m_out + (convert ? "/sfx.zip" : "/plain.zip");
            PackRequest request;
            request.archivePath = archive;
            request.convertToSfx = convert;
            const PackOutcome outcome = session.pack(request);
            // Checked for both runs: the odd name is in the zip under its full, uncut form,
            // whether or not the conversion is then refused.
            QCOMPARE(entryNames(readZip(archive)),
                     QStringList({"baseq2/maps/Test.bsp", "baseq2/odd/" + name}));
            if (convert) {
                QVERIFY(!outcome.ok);
                QCOMPARE(outcome.kind, MessageKind::Error);
                QVERIFY2(outcome.message.contains(named), qPrintable(outcome.message));
                QVERIFY(outcome.message.contains("The zip archive " +
                                                 QDir::toNativeSeparators(archive) + " was kept."));
                QVERIFY(!QFileInfo::exists(m_out + "/sfx.exe"));
                // The refusal names the entry in its message, so no warning repeats it on the
                // sink.
                QCOMPARE(sink.lines(), QStringList());
            } else {
                QVERIFY2(outcome.ok, qPrintable(outcome.message));
                // One line for the one odd name; Test.bsp must not cause a warning.
                QCOMPARE(sink.lines().size(), 1);
                QVERIFY2(sink.lines().first().startsWith("Warning: ") &&
                             sink.lines().first().contains(named),
                         qPrintable(sink.lines().first()));
            }
        }
    }

    // An extension already there is kept whatever its case, and the dot in the folder name "/x.d"
    // does not count as one.
    void defaultExtension() {
        QCOMPARE(withDefaultExtension("/x/pack", "zip"), QString("/x/pack.zip"));
        QCOMPARE(withDefaultExtension("/x/pack.ZIP", "zip"), QString("/x/pack.ZIP"));
        QCOMPARE(withDefaultExtension("/x.d/pack", "zip"), QString("/x.d/pack.zip"));
    }
};

// No display is needed here either. The slots run in the order they are declared, on which the
// trash check in conversionReplacesTheProgramOnlyWhenItWorks relies.
QTEST_GUILESS_MAIN(TestPackRun)
#include "test_packrun.moc"
