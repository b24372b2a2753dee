// The self-extracting program end to end: conversion of a real zip, the result checked by other
// zip tools, its icon by wrestool, and the stub run under wine unattended.

#include "sfxtestzip.h"

#include "packaging/sfxconvert.h"
#include "sfx/core/sfxconfig.h"
#include "sfx/core/ziparchive.h"
#include "support/iconfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {

QString stubPath() {
    return QStringLiteral(TOLVEX_BINARY_DIR "/share/tolvex/ZipSFX.bin");
}

const QList<TestZipEntry>& packageFiles() {
    static const QList<TestZipEntry> files = [] {
        QByteArray bsp, text;
        for (int i = 0; i < 40000; ++i)
            bsp += char((i * 7919) % 251);
        for (int i = 0; i < 300; ++i)
            text += "This map needs the custom textures below.\r\n";
        return QList<TestZipEntry>{{"baseq2/maps/tolvex1.bsp", bsp},
                                   {"baseq2/maps/tolvex1.txt", text},
                                   {"baseq2/textures/tolvex/wall 1.wal", QByteArray(4096, '\x11')},
                                   {"baseq2/env/tolvexup.pcx", QByteArray(777, '\x22'), true}};
    }();
    return files;
}

struct ToolRun {
    int exitCode = -1;
    QString output;    // both channels, as text
    QByteArray stdOut; // standard output alone
    QByteArray stdErr; // standard error alone
};

// Runs a program to its end. The limit is only there so that a hung program fails the test
// instead of stopping it; nothing depends on how fast a program is.
ToolRun runTool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 300000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun run;
    if (!p.waitForStarted(-1) || !p.waitForFinished(timeoutMs)) {
        run.output = p.errorString();
        p.kill();
        p.waitForFinished(-1);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.stdOut = p.readAllStandardOutput();
    run.stdErr = p.readAllStandardError();
    run.output = QString::fromLocal8Bit(run.stdOut + run.stdErr);
    return run;
}

// The lines a program wrote, without their line ends.
QStringList linesOf(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

// The path as the stub sees it: under wine on the Z: drive, which is the whole file system.
QString windowsPath(const QString& path) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path);
#else
    return "Z:" + QString(path).replace('/', '\\');
#endif
}

// Every file below `dir` with its contents, by path relative to it.
QMap<QString, QByteArray> filesBelow(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(dir).relativeFilePath(path)] = readFile(path);
    }
    return files;
}

QMap<QString, QByteArray> asFiles(const QList<TestZipEntry>& entries) {
    QMap<QString, QByteArray> files;
    for (const auto& e : entries)
        files[e.name] = e.data;
    return files;
}

} // namespace

// Tests that need the cross-built stub (and wine to run it) are skipped, saying why, where
// those are missing.
#define SKIP_WITHOUT_STUB()                                                                        \
    do {                                                                                           \
        if (!requireStub())                                                                        \
            QSKIP("The self-extractor stub was not built: mingw-w64 is missing.");                 \
    } while (false)
#define SKIP_WITHOUT_STUB_OR_WINE()                                                                \
    do {                                                                                           \
        SKIP_WITHOUT_STUB();                                                                       \
        if (!m_wineProblem.isEmpty())                                                              \
            QSKIP(qPrintable(m_wineProblem));                                                      \
    } while (false)

class TestSfxProgram : public QObject {
    Q_OBJECT

    QTemporaryDir m_winePrefix;
    QString m_wineProblem; // why the wine tests are skipped; empty when wine runs the stub
    bool m_serverRunning = false;

    // The prefix's wineserver is started once and kept until the end: left to itself it ends
    // a moment after each run, and a run starting just then can lose it midway ("recvmsg:
    // Connection reset by peer"). Ended also when the program ends any other way than through
    // cleanupTestCase, before the prefix's folder goes.
    void stopWineServer() {
        if (!m_serverRunning)
            return;
        m_serverRunning = false;
        runTool("wineserver", {"-k"}, wineEnvironment());
        runTool("wineserver", {"-w"}, wineEnvironment());
    }

    QProcessEnvironment wineEnvironment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("WINEPREFIX", m_winePrefix.path());
        env.insert("WINEDEBUG", "-all");
        env.insert("WINEDLLOVERRIDES", "mscoree,mshtml=");
        env.remove("DISPLAY");
        return env;
    }
    // Runs the stub: under wine, or on Windows itself.
    ToolRun runWine(const QString& exe, const QStringList& args) {
#ifdef Q_OS_WIN
        return runTool(exe, args);
#else
        return runTool("wine", QStringList{exe} + args, wineEnvironment());
#endif
    }

    bool requireStub() {
        if (!QFile::exists(stubPath())) {
            qWarning("The self-extractor stub was not built (needs mingw-w64): %s",
                     qPrintable(stubPath()));
            return false;
        }
        return true;
    }

    // Packs the files (with zip64 records when asked, written by Info-ZIP) and converts them;
    // returns the program's path.
    QString makeProgram(const QString& dir, const QList<TestZipEntry>& files, SfxOptions options,
                        bool zip64 = false) {
        const QString zip = dir + "/pack.zip";
        if (zip64) {
            const QString tree = dir + "/tree";
            QStringList names;
            for (const auto& f : files) {
                writeFile(tree + "/" + f.name, f.data);
                names << f.name;
            }
            QProcess p;
            p.setWorkingDirectory(tree);
            p.start("zip", QStringList{"-q", "-X", "-fz", zip} + names);
            if (!p.waitForFinished(300000) || p.exitCode() != 0)
                qWarning("zip -fz failed: %s", p.readAllStandardError().constData());
            QDir(tree).removeRecursively();
        } else {
            writeTestZip(zip, files);
        }
        const QString exe = dir + "/pack.exe";
        QString error;
        if (!writeSfxProgram(stubPath(), zip, exe, options, &error))
            qWarning("conversion failed: %s", qPrintable(error));
        return exe;
    }

public:
    ~TestSfxProgram() override {
        stopWineServer();
    }

private slots:
    void initTestCase() {
        if (!QFile::exists(stubPath()))
            return;
#ifndef Q_OS_WIN
        if (QStandardPaths::findExecutable("wine").isEmpty() ||
            QStandardPaths::findExecutable("wineserver").isEmpty()) {
            m_wineProblem = "wine is not installed";
            return;
        }
        const ToolRun server = runTool("wineserver", {"-p"}, wineEnvironment());
        if (server.exitCode != 0) {
            m_wineProblem = "wineserver does not start: " + server.output.left(300);
            return;
        }
        m_serverRunning = true;
#endif
        // The plain stub, asked for /auto without a folder, ends at once with 2. The first start
        // creates the wine prefix, which takes a while.
        const QString probe = m_winePrefix.filePath("probe.exe");
        QFile::copy(stubPath(), probe);
        const ToolRun run = runWine(probe, {"/auto"});
        if (run.exitCode != 2)
            m_wineProblem = QString("wine cannot start the stub (exit %1): %2")
                                .arg(run.exitCode)
                                .arg(run.output.left(300));
    }

    // The prefix goes with its temporary folder; its server goes first.
    void cleanupTestCase() {
        stopWineServer();
    }

    void theStubIsSmallAndStatic() {
        SKIP_WITHOUT_STUB();
        QVERIFY(QFileInfo(stubPath()).size() < 100 * 1024);
    }

    // The program is itself a zip that other tools accept without a warning; the zip it was made
    // from is untouched.
    void theProgramIsAValidZip_data() {
        QTest::addColumn<bool>("zip64");
        QTest::newRow("zip") << false;
        QTest::newRow("zip64 records") << true;
    }
    void theProgramIsAValidZip() {
        QFETCH(bool, zip64);
        SKIP_WITHOUT_STUB();
        if (zip64 && QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("Info-ZIP zip is needed to write zip64 records.");
        QTemporaryDir dir;
        SfxOptions options;
        options.caption = "Install Quake 2 Map";
        options.message = QString(QChar(2)) + "Install the Tolvex test map?";
        options.commandLine = "notepad.exe|><baseq2\\maps\\tolvex1.txt";
        options.overwrite = SfxOverwrite::Never;
        options.iconPath = sourceDataFile("tolvex.ico");
        const QString exe = makeProgram(dir.path(), packageFiles(), options, zip64);
        QCOMPARE(readFile(exe).right(200).contains(QByteArray("PK\x06\x06", 4)), zip64);
        const QByteArray zipBefore = readFile(dir.filePath("pack.zip"));
        QVERIFY(QFile::exists(exe));
        QCOMPARE(readFile(dir.filePath("pack.zip")), zipBefore);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no leftovers

        if (QStandardPaths::findExecutable("unzip").isEmpty() ||
            QStandardPaths::findExecutable("7z").isEmpty())
            QSKIP("unzip and 7z are needed (scripts/setup.sh installs them).");
        const ToolRun unzip = runTool("unzip", {"-t", exe});
        QVERIFY2(unzip.exitCode == 0, qPrintable(unzip.output));
        QVERIFY2(!unzip.output.contains("warning", Qt::CaseInsensitive), qPrintable(unzip.output));
        QVERIFY2(!unzip.output.contains("extra bytes"), qPrintable(unzip.output));
        QVERIFY(unzip.output.contains("No errors detected"));
        const ToolRun sevenZip = runTool("7z", {"t", exe});
        QVERIFY2(sevenZip.exitCode == 0, qPrintable(sevenZip.output));
        QVERIFY2(!sevenZip.output.contains("warning", Qt::CaseInsensitive),
                 qPrintable(sevenZip.output));
        QVERIFY2(sevenZip.output.contains("Everything is Ok"), qPrintable(sevenZip.output));
        QVERIFY2(sevenZip.output.contains("Files: 4"), qPrintable(sevenZip.output));
    }

    // The program carries the options where the stub looks for them, the message with its
    // style character, and the entries of the zip.
    void theOptionsAreCarried() {
        SKIP_WITHOUT_STUB();
        QTemporaryDir dir;
        SfxOptions options;
        options.caption = QString::fromUtf8("Karte install\xc3\xa9ren");
        options.message = QString(QChar(1)) + "Read the notes first.";
        options.commandLine = "notepad.exe|><Readme.txt";
        options.overwrite = SfxOverwrite::Always;
        const QString exe = makeProgram(dir.path(), packageFiles(), options);
        const QByteArray bytes = readFile(exe);
        sfx::MemorySource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        uint64_t imageEnd = 0;
        std::string error;
        QVERIFY2(sfx::peImageEnd(source, &imageEnd, &error), error.c_str());
        QCOMPARE(imageEnd, uint64_t(QFileInfo(stubPath()).size()));
        sfx::SfxConfig config;
        QVERIFY2(sfx::decodeConfig(source, imageEnd, &config, &error), error.c_str());
        QCOMPARE(QString::fromStdString(config.caption), options.caption);
        QCOMPARE(QString::fromStdString(config.message), options.message);
        QCOMPARE(QString::fromStdString(config.commandLine), options.commandLine);
        QCOMPARE(config.overwrite, sfx::OverwriteMode::Always);
        sfx::ZipLayout layout;
        std::vector<sfx::ZipEntry> entries;
        QVERIFY2(sfx::locateZip(source, &layout, &error) &&
                     sfx::readCentralDirectory(source, layout, &entries, &error),
                 error.c_str());
        QCOMPARE(entries.size(), size_t(packageFiles().size()));
    }

    // Whatever byte of the stub's headers or resource tree is damaged, the icon search stays
    // inside the file: it fails, or finds bytes that are there.
    void theIconSearchStaysInsideADamagedStub() {
        SKIP_WITHOUT_STUB();
        const QByteArray bytes = readFile(stubPath());
        const std::vector<uint8_t> stub(bytes.begin(), bytes.end());
        size_t icon = 0, size = 0;
        std::string error;
        QVERIFY2(sfx::findIconResource(stub, &icon, &size, &error), error.c_str());
        QCOMPARE(size, size_t(744));
        std::vector<size_t> positions;
        for (size_t i = 0; i < 1024; ++i)
            positions.push_back(i);
        for (size_t i = icon > 1024 ? icon - 1024 : 0; i < icon; ++i)
            positions.push_back(i);
        int refused = 0;
        for (size_t at : positions) {
            for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x00)}) {
                std::vector<uint8_t> damaged = stub;
                if (damaged[at] == value)
                    continue;
                damaged[at] = value;
                size_t found = 0, length = 0;
                if (!sfx::findIconResource(damaged, &found, &length, &error)) {
                    ++refused;
                    continue;
                }
                QVERIFY(found <= damaged.size() && length <= damaged.size() - found);
            }
        }
        QVERIFY(refused > 0);
        const std::vector<uint8_t> cut(stub.begin(), stub.begin() + 2000);
        QVERIFY(!sfx::findIconResource(cut, &icon, &size, &error));
    }

    // An icon with a shorter palette is taken, its palette filled up to 16 entries.
    void aShortPaletteIsFilledUp() {
        QTemporaryDir dir;
        QByteArray icon = makeIcon(32, 4, 1);
        // Keep 8 palette entries: cut the other 8 out and say so in the header.
        icon.remove(22 + 40 + 32, 32);
        icon[22 + 32] = 8;
        icon[6 + 8] = char(uchar(icon[6 + 8]) - 32);
        writeFile(dir.filePath("short.ico"), icon);
        QByteArray image;
        QString error;
        QVERIFY2(readSfxIconImage(dir.filePath("short.ico"), &image, &error), qPrintable(error));
        QCOMPARE(image.size(), 744);
        QCOMPARE(image.at(32), char(16));
        QCOMPARE(image.mid(40, 32), icon.mid(22 + 40, 32));
        QCOMPARE(image.mid(72, 32), QByteArray(32, '\0'));
        QCOMPARE(image.mid(104), icon.mid(22 + 40 + 32));
    }

    // The chosen icon's image is in the program byte for byte; no icon keeps the stub's own.
    void theIconIsPutInPlace_data() {
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tolvex") << sourceDataFile("tolvex.ico") << sourceDataFile("tolvex.ico");
        QTest::newRow("stub's own") << QString() << sourceDataFile("sfx.ico");
        QTest::newRow("custom") << "custom"
                                << "custom";
    }
    void theIconIsPutInPlace() {
        QFETCH(QString, iconPath);
        QFETCH(QString, expected);
        SKIP_WITHOUT_STUB();
        if (QStandardPaths::findExecutable("wrestool").isEmpty())
            QSKIP("wrestool (icoutils) is needed.");
        QTemporaryDir dir;
        if (iconPath == "custom") {
            iconPath = expected = dir.filePath("custom.ico");
            writeFile(iconPath, makeIcon(32, 4, 1));
        }
        SfxOptions options;
        options.iconPath = iconPath;
        const QString exe = makeProgram(dir.path(), packageFiles(), options);
        const QByteArray image = readFile(expected).mid(22);
        QCOMPARE(image.size(), 744);

        const ToolRun icon = runTool("wrestool", {"-x", "--raw", "-t", "3", exe});
        QCOMPARE(icon.exitCode, 0);
        QCOMPARE(icon.stdOut, image);
        // The icon as wrestool rebuilds it from the group is the icon file itself (wrestool
        // appends a few bytes of its own after it).
        const ToolRun group = runTool("wrestool", {"-x", "-t", "14", exe});
        QCOMPARE(group.exitCode, 0);
        QCOMPARE(group.stdOut.left(766), readFile(expected));
    }

    // Anything but one 32x32 image of 16 colours is refused before anything is written.
    void wrongIconsAreRefused_data() {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QString>("reason");
        QTest::newRow("48x48") << makeIcon(48, 4, 1) << "48x48";
        QTest::newRow("256 colours") << makeIcon(32, 8, 1) << "256 colours";
        QTest::newRow("true colour") << makeIcon(32, 32, 1) << "millions of colours";
        QTest::newRow("two images") << makeIcon(32, 4, 2) << "2 images";
        QByteArray hugeCount = makeIcon(32, 4, 1);
        hugeCount[4] = hugeCount[5] = char(0xFF);
        QTest::newRow("huge image count") << hugeCount << "65535 images";
        QByteArray outside = makeIcon(32, 4, 1);
        outside[18] = char(0x7F);
        QTest::newRow("image outside the file") << outside << "outside the file";
        QTest::newRow("cut short") << makeIcon(32, 4, 1).left(300) << "outside the file";
        QTest::newRow("png") << (makeIcon(32, 4, 1).left(22) + QByteArray("\x89PNG\r\n\x1a\n", 8) +
                                 QByteArray(736, 'p'))
                             << "PNG";
        QTest::newRow("not an icon") << QByteArray("GIF89a and then some") << "not an icon";
    }
    void wrongIconsAreRefused() {
        QFETCH(QByteArray, icon);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString iconPath = dir.filePath("wrong.ico");
        writeFile(iconPath, icon);
        QVERIFY(checkSfxIcon(iconPath).contains(reason));
        QVERIFY(checkSfxIcon(sourceDataFile("tolvex.ico")).isEmpty());
        QVERIFY(checkSfxIcon(sourceDataFile("sfx.ico")).isEmpty());
        SKIP_WITHOUT_STUB();

        const QString zip = dir.filePath("pack.zip");
        writeTestZip(zip, packageFiles());
        const QByteArray zipBefore = readFile(zip);
        SfxOptions options;
        options.iconPath = iconPath;
        QString error;
        QVERIFY(!writeSfxProgram(stubPath(), zip, dir.filePath("pack.exe"), options, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!QFile::exists(dir.filePath("pack.exe")));
        QCOMPARE(readFile(zip), zipBefore);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A stub that is missing or not a bare stub, or a zip that is no zip: a clear error, and an
    // existing program of that name stays as it was.
    void badInputsLeaveTheTargetAlone_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("stub missing") << "stub missing";
        QTest::newRow("stub already carries data") << "stub carries data";
        QTest::newRow("stub is no program") << "stub is text";
        QTest::newRow("zip is no zip") << "zip is text";
    }
    void badInputsLeaveTheTargetAlone() {
        QFETCH(QString, what);
        SKIP_WITHOUT_STUB();
        QTemporaryDir dir;
        QString stub = dir.filePath("ZipSFX.bin");
        const QString zip = dir.filePath("pack.zip");
        const QString exe = dir.filePath("pack.exe");
        writeTestZip(zip, packageFiles());
        writeFile(exe, "the old program");
        if (what == "stub missing")
            stub = dir.filePath("nowhere/ZipSFX.bin");
        else if (what == "stub carries data")
            writeFile(stub, readFile(stubPath()) + "appended");
        else if (what == "stub is text")
            writeFile(stub, "MZ but nothing more");
        else {
            writeFile(stub, readFile(stubPath()));
            writeFile(zip, "not a zip at all");
        }
        QString error;
        QVERIFY(!writeSfxProgram(stub, zip, exe, SfxOptions(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(exe), QByteArray("the old program"));
    }

    // Unattended, the program extracts exactly the archive's files and exits 0.
    void extractsUnderWine_data() {
        theProgramIsAValidZip_data();
    }
    void extractsUnderWine() {
        QFETCH(bool, zip64);
        if (zip64 && QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("Info-ZIP zip is needed to write zip64 records.");
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        SfxOptions options;
        options.caption = "Install Quake 2 Map";
        options.message = QString(QChar(1)) + "A message no one sees when unattended";
        options.commandLine = "notepad.exe|><baseq2\\maps\\tolvex1.txt";
        options.iconPath = sourceDataFile("tolvex.ico");
        const QString exe = makeProgram(dir.path(), packageFiles(), options, zip64);
        const QString out = dir.filePath("out folder");
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(linesOf(run.stdErr), QStringList());
        QCOMPARE(filesBelow(out), asFiles(packageFiles()));
        if (!zip64) { // the files keep the time the archive records (to the two seconds it holds)
            const qint64 changed =
                QFileInfo(out + "/baseq2/maps/tolvex1.bsp").lastModified().toSecsSinceEpoch();
            QVERIFY2(qAbs(changed - kTestZipTime) <= 2, qPrintable(QString::number(changed)));
        }
    }

    // Existing files follow the overwrite mode; unattended, Confirm keeps them.
    void appliesTheOverwriteModeUnderWine_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("confirm") << int(SfxOverwrite::Confirm) << false;
        QTest::newRow("always") << int(SfxOverwrite::Always) << true;
        QTest::newRow("never") << int(SfxOverwrite::Never) << false;
    }
    void appliesTheOverwriteModeUnderWine() {
        QFETCH(int, mode);
        QFETCH(bool, replaced);
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        SfxOptions options;
        options.overwrite = SfxOverwrite(mode);
        const QString exe = makeProgram(dir.path(), packageFiles(), options);
        const QString out = dir.filePath("out");
        writeFile(out + "/baseq2/maps/tolvex1.txt", "the player's own notes");
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        auto expected = asFiles(packageFiles());
        if (!replaced)
            expected["baseq2/maps/tolvex1.txt"] = "the player's own notes";
        QCOMPARE(filesBelow(out), expected);
    }

    // A file is written under a temporary name of its own first: a file in the destination
    // or in the archive that has the name such a temporary might have is neither replaced nor
    // moved away, and no temporary is left.
    void temporaryNamesTakeNoFileUnderWine_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("existing");   // a file in the destination before the run
        QTest::addColumn<bool>("pairInArchive"); // the archive holds "x.tvx-part" before "x"
        QTest::newRow("never keeps a file named like a temporary")
            << int(SfxOverwrite::Never) << "baseq2/maps/tolvex1.txt.tvx-part" << false;
        QTest::newRow("always keeps a file named like a temporary")
            << int(SfxOverwrite::Always) << "baseq2/maps/tolvex1.bsp.tvx-part" << false;
        QTest::newRow("the archive holds x.tvx-part and x")
            << int(SfxOverwrite::Always) << QString() << true;
    }
    void temporaryNamesTakeNoFileUnderWine() {
        QFETCH(int, mode);
        QFETCH(QString, existing);
        QFETCH(bool, pairInArchive);
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        SfxOptions options;
        options.overwrite = SfxOverwrite(mode);
        QList<TestZipEntry> files = packageFiles();
        if (pairInArchive)
            files = QList<TestZipEntry>{{"baseq2/notes.txt.tvx-part", "an entry of its own"},
                                        {"baseq2/notes.txt", "the notes"}} +
                    files;
        const QString exe = makeProgram(dir.path(), files, options);
        const QString out = dir.filePath("out");
        auto expected = asFiles(files);
        if (!existing.isEmpty()) {
            writeFile(out + "/" + existing, "the player's own file");
            expected[existing] = "the player's own file";
        }
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(filesBelow(out), expected);
    }

    // Entries that would land outside the folder and damaged entries are not written; the rest
    // is; the exit status says that not everything was extracted and standard error which
    // entries were not, and why.
    void refusesUnsafeAndDamagedEntriesUnderWine() {
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        const QList<TestZipEntry> files{{"../escape.txt", "outside"},
                                        {"baseq2/maps/ok.bsp", "map"},
                                        {"baseq2/maps/damaged.txt", QByteArray(5000, 'd')},
                                        {"baseq2/link", "C:\\Windows", false, true}};
        SfxOptions options;
        options.overwrite = SfxOverwrite::Always;
        const QString exe = makeProgram(dir.path(), files, options);
        QByteArray program = readFile(exe);
        const int end = program.lastIndexOf(QByteArray("PK\x05\x06", 4));
        const int directory = program.lastIndexOf(QByteArray("PK\x01\x02", 4), end);
        const int damaged = program.lastIndexOf(QByteArray("PK\x01\x02", 4), directory - 1);
        program[damaged + 16] = char(program[damaged + 16] ^ 0x55); // its checksum
        writeFile(exe, program);

        const QString out = dir.filePath("a/out");
        writeFile(out + "/baseq2/maps/damaged.txt", "the good old file"); // must survive
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(linesOf(run.stdErr),
                 QStringList({"../escape.txt: the name climbs out of the folder with \"..\"",
                              "baseq2/maps/damaged.txt: the archive is damaged (its local header "
                              "gives another checksum)",
                              "baseq2/link: symbolic links are not extracted"}));
        QVERIFY(!QFile::exists(dir.filePath("a/escape.txt")));
        QMap<QString, QByteArray> expected{{"baseq2/maps/ok.bsp", "map"},
                                           {"baseq2/maps/damaged.txt", "the good old file"}};
        QCOMPARE(filesBelow(out), expected); // no partial file left either
    }

    // A zip bomb behind a real program's stub and options (entries quoting the next local
    // header, all ending in one shared stream) is refused whole, as Info-ZIP's unzip -t refuses
    // it: the reason on standard error, and nothing written.
    void refusesAZipBombUnderWine() {
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        SfxOptions options;
        options.overwrite = SfxOverwrite::Always;
        const QString exe = makeProgram(dir.path(), packageFiles(), options);
        QByteArray program = readFile(exe);
        sfx::MemorySource source(std::vector<uint8_t>(program.begin(), program.end()));
        sfx::ZipLayout layout;
        std::vector<sfx::ZipEntry> entries;
        std::string error;
        QVERIFY2(sfx::locateZip(source, &layout, &error) &&
                     sfx::readCentralDirectory(source, layout, &entries, &error),
                 error.c_str());
        qint64 zipStart = program.size();
        for (const auto& entry : entries)
            zipStart = qMin(zipStart, qint64(entry.localHeaderOffset));
        program = program.left(int(zipStart)) + overlappingZip(zipStart, 3, 1 << 20);
        writeFile(exe, program);
        if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
            const ToolRun unzip = runTool("unzip", {"-t", exe});
            QVERIFY2(unzip.exitCode != 0 && unzip.output.contains("overlapped components"),
                     qPrintable(unzip.output));
        }

        const QString out = dir.filePath("out");
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(linesOf(run.stdErr), QStringList{"The archive is damaged: its entries overlap one "
                                                  "another, as in a zip bomb, so nothing was "
                                                  "extracted."});
        QVERIFY(!QFileInfo::exists(out));
    }

    // An entry deeper or longer than Windows can hold is refused before any folder is made for
    // it (a path of thousands of folders would otherwise take minutes to make and fail); the
    // other entries are extracted.
    void refusesPathsWindowsCannotHoldUnderWine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("1,000 folders deep") << QString("d/").repeated(1000) + "f.txt"
                                            << "the name is deeper than 128 folders";
        // 128 parts of 255 characters: 32,767 characters, more once in the destination.
        QTest::newRow("longer than a Windows path in the destination")
            << (QString(255, 'a') + "/").repeated(127) + QString(251, 'a') + ".txt"
            << "its path in the destination is longer than Windows allows (32,767 characters)";
    }
    void refusesPathsWindowsCannotHoldUnderWine() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        const QString exe =
            makeProgram(dir.path(), packageFiles() + QList<TestZipEntry>{{name, "deep"}}, {});
        const QString out = dir.filePath("out");
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(linesOf(run.stdErr), QStringList{name + ": " + reason});
        QCOMPARE(filesBelow(out), asFiles(packageFiles()));
        QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"baseq2"});
    }

    // A file that cannot be written (a folder stands in its place) is reported in the exit
    // status and on standard error; the other files are extracted.
    void aFailedWriteIsReportedUnderWine() {
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        SfxOptions options;
        options.overwrite = SfxOverwrite::Always;
        const QString exe = makeProgram(dir.path(), packageFiles(), options);
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out + "/baseq2/maps/tolvex1.bsp"));
        const ToolRun run = runWine(exe, {"/auto", windowsPath(out)});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = linesOf(run.stdErr);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("baseq2/maps/tolvex1.bsp: it cannot be written ("),
                 qPrintable(lines[0]));
        auto expected = asFiles(packageFiles());
        expected.remove("baseq2/maps/tolvex1.bsp");
        QCOMPARE(filesBelow(out), expected);
        QVERIFY(QFileInfo(out + "/baseq2/maps/tolvex1.bsp").isDir());
    }

    // An unattended run that cannot start extracting says why on standard error and leaves
    // the destination as it was.
    void saysWhyAnUnattendedRunFailsUnderWine_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line"); // "OUT" stands for the destination's Windows path
        QTest::newRow("no folder given") << "no folder" << 2 << "Usage: pack.exe /auto FOLDER";
        QTest::newRow("destination is a file")
            << "destination is a file" << 1 << "The destination OUT is a file, not a folder.";
        QTest::newRow("options damaged")
            << "options damaged" << 1 << "The program's options are damaged.";
    }
    void saysWhyAnUnattendedRunFailsUnderWine() {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        SKIP_WITHOUT_STUB_OR_WINE();
        QTemporaryDir dir;
        const QString exe = makeProgram(dir.path(), packageFiles(), SfxOptions());
        const QString out = dir.filePath("out");
        QStringList args{"/auto", windowsPath(out)};
        if (what == "no folder") {
            args.removeLast();
        } else if (what == "destination is a file") {
            writeFile(out, "a file");
        } else {
            QByteArray program = readFile(exe);
            // The options follow the stub, whose own code holds their mark as well.
            const int options = program.indexOf("TVXSFX01", int(QFileInfo(stubPath()).size()));
            QVERIFY(options > 0);
            program[options + 12] = char(program[options + 12] ^ 1);
            writeFile(exe, program);
        }
        const ToolRun run = runWine(exe, args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(linesOf(run.stdErr), QStringList{line.replace("OUT", windowsPath(out))});
        if (what == "destination is a file")
            QCOMPARE(readFile(out), QByteArray("a file"));
        else
            QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestSfxProgram)
#include "test_sfx_program.moc"
