// The shell's core: the settings file, the window preset arithmetic, the stock list loading and
// the instance marker within one process.
#include "analysis/stocklists.h"
#include "app/inifile.h"
#include "app/instancemarker.h"
#include "app/messages.h"
#include "app/windowpreset.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks the settings reader and writer, the centring arithmetic, the stock list loader and the
// instance marker by calling them directly and comparing exact results. The slots share no
// members, and those that need files make their own temporary folder, so they can run alone or in
// any order. A slot whose name ends in _data fills a table, and Qt Test runs its partner once per
// row, fetching the columns by name. The file tests write raw bytes first, then compare values,
// messages or the bytes left on disk, so line ends and order count too.
class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    void readGivesValueOrDefault_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString path = QStringLiteral("Path"), key = QStringLiteral("GameInstallDir");
        // Must be the same text as the fallback passed in the test body; a row that expects it
        // shows that the lookup found nothing.
        const QString deflt = QStringLiteral("<default>");
        QTest::newRow("plain") << QByteArray("[Path]\r\nGameInstallDir=/games/q2\r\n") << path << key << "/games/q2";
        QTest::newRow("names ignore case") << QByteArray("[pATH]\r\ngameinstalldir=x\r\n") << path << key << "x";
        QTest::newRow("blanks dropped") << QByteArray("[Path]\r\nGameInstallDir =  a b \t\r\n") << path << key << "a b";
        QTest::newRow("double quotes") << QByteArray("[Path]\r\nGameInstallDir=\" a \"\r\n") << path << key << " a ";
        QTest::newRow("single quotes") << QByteArray("[Path]\nGameInstallDir='a'\n") << path << key << "a";
        // The value opens with one kind of quote and ends with the other, so both stay part of it.
        QTest::newRow("quotes must match") << QByteArray("[Path]\nGameInstallDir=\"a'\n") << path << key << "\"a'";
        QTest::newRow("quotes must enclose") << QByteArray("[Path]\nGameInstallDir=a\"b\"\n") << path << key << "a\"b\"";
        // A lone quote is the first and the last character at once; stripping a pair here would
        // take two characters from a value of one.
        QTest::newRow("one quote alone") << QByteArray("[Path]\nGameInstallDir=\"\n") << path << key << "\"";
        QTest::newRow("value holds =") << QByteArray("[Path]\nGameInstallDir=a=b\n") << path << key << "a=b";
        // The key is there with nothing after the equals sign, so the result is an empty string
        // and not the fallback.
        QTest::newRow("empty value is not absent") << QByteArray("[Path]\nGameInstallDir=\n") << path << key << "";
        QTest::newRow("first of repeats") << QByteArray("[Path]\nGameInstallDir=1\nGameInstallDir=2\n") << path << key << "1";
        QTest::newRow("lines end in CR") << QByteArray("[Path]\rGameInstallDir=c\r") << path << key << "c";
        QTest::newRow("3000 characters cut to 2047")
            << QByteArray("[Path]\r\nGameInstallDir=") + QByteArray(3000, 'v') + "\r\n" << path << key
            << QString(2047, u'v');
        // The empty array makes the test body skip writing, so the reader meets a path with no
        // file.
        QTest::newRow("absent file") << QByteArray() << path << key << deflt;
        QTest::newRow("absent section") << QByteArray("[SFX]\r\nGameInstallDir=x\r\n") << path << key << deflt;
        QTest::newRow("absent key") << QByteArray("[Path]\r\nDefaultMapDir=x\r\n") << path << key << deflt;
        // The key exists, but under [SFX]. The search for a key of [Path] has to stop at the next
        // section header.
        QTest::newRow("key of the next section")
            << QByteArray("[Path]\r\nDefaultMapDir=x\r\n[SFX]\r\nGameInstallDir=y\r\n") << path << key << deflt;
    }
    void readGivesValueOrDefault() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        if (!file.isEmpty())
            writeFile(ini, file);
        QCOMPARE(IniFile(ini).readString(section, key, QStringLiteral("<default>")), expected);
    }

    void writeAppendsSectionAndKeysInOrder() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        const QByteArray sfx("[SFX]\r\nCaption=Install Quake 2 Map\r\nIcon=sfx\r\n");
        writeFile(ini, sfx);
        IniFile file(ini);
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"), QStringLiteral("/q2"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultOutputDir"), QStringLiteral("/out"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultMapDir"), QStringLiteral("/q2/baseq2/maps"));
        // The new section goes after the existing one, which keeps its bytes, and the keys stand
        // in the order they were written.
        QCOMPARE(readFile(ini), sfx + "[Path]\r\nGameInstallDir=/q2\r\nDefaultOutputDir=/out\r\n"
                                      "DefaultMapDir=/q2/baseq2/maps\r\n");
        QCOMPARE(file.readString(QStringLiteral("SFX"), QStringLiteral("Icon"), QString()), QStringLiteral("sfx"));
    }

    void writeReplacesInPlaceAndKeepsOtherLines() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        // The section and key differ in case from the names written below, and there are blanks
        // round the equals sign, a comment, an unrelated key and an empty line to preserve.
        writeFile(ini, "; hand-made\r\n[path]\r\ngameinstalldir = /old\r\nOther=1\r\n\r\n[SFX]\r\nIcon=sfx\r\n");
        IniFile file(ini);
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"), QStringLiteral("/new"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultMapDir"), QStringLiteral("/maps"));
        file.writeString(QStringLiteral("SFX"), QStringLiteral("Caption"), QStringLiteral("C"));
        // The header keeps its own spelling, while the replaced line takes the caller's key
        // spelling and loses its blanks. DefaultMapDir joins the end of its section but before the
        // empty line, so the gap ahead of [SFX] survives.
        QCOMPARE(readFile(ini), QByteArray("; hand-made\r\n[path]\r\nGameInstallDir=/new\r\nOther=1\r\n"
                                           "DefaultMapDir=/maps\r\n\r\n[SFX]\r\nIcon=sfx\r\nCaption=C\r\n"));
        // A second write of the same key changes only its value.
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"), QStringLiteral("/newer"));
        // The count is case-sensitive and covers the whole file: 1 means the line was replaced
        // again, with no second copy added.
        QCOMPARE(readFile(ini).count("GameInstallDir"), 1);
        QCOMPARE(file.readString(QStringLiteral("PATH"), QStringLiteral("GAMEINSTALLDIR"), QString()),
                 QStringLiteral("/newer"));
    }

    void writeCreatesFileAndKeepsValuesOnOneLine() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        IniFile file(ini);
        // A value ends at its first line break. Were the rest written too, it would be read back
        // as a [Path] section with a key of its own.
        file.writeString(QStringLiteral("SFX"), QStringLiteral("Message"), QStringLiteral("first\r\n[Path]\nGameInstallDir=/evil"));
        file.writeString(QStringLiteral("SFX"), QStringLiteral("CommandLine"), QStringLiteral("a=b|><"));
        QCOMPARE(readFile(ini), QByteArray("[SFX]\r\nMessage=first\r\nCommandLine=a=b|><\r\n"));
        // The fallback comes back, which confirms that no [Path] section came out of the message
        // text.
        QCOMPARE(file.readString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"), QStringLiteral("-")),
                 QStringLiteral("-"));
    }

    // Both rows make the write fail through the shape of the folder tree. Permission bits would
    // not do, since they do not stop a test run as root.
    void unwritableFileIsAnUnexpectedError_data() {
        QTest::addColumn<bool>("folderInPlace");
        QTest::newRow("a folder where the file should be") << true;
        QTest::newRow("a file where its folder should be") << false;
    }
    void unwritableFileIsAnUnexpectedError() {
        QFETCH(bool, folderInPlace);
        QTemporaryDir dir;
        QString ini;
        if (folderInPlace) {
            ini = dir.filePath(QStringLiteral("tolvex.ini"));
            QVERIFY(QDir().mkdir(ini));
        } else {
            writeFile(dir.filePath(QStringLiteral("plain")), "x");
            ini = dir.filePath(QStringLiteral("plain/tolvex.ini"));
        }
        try {
            IniFile(ini).writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"), QStringLiteral("/q2"));
            // Reached when no exception was thrown; without it a write that silently succeeded
            // would pass the test.
            QFAIL("the write should have failed");
        } catch (const UnexpectedError& e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + ini);
        }
        // The exception's message carries no full stop; the text made from it for display adds
        // one.
        QCOMPARE(unexpectedErrorText(QStringLiteral("Unable to write to ") + ini), "Unable to write to " + ini + ".");
    }

    void presetCentresWithoutClamping_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("preset");
        QTest::addColumn<QPoint>("topLeft");
        // Half the difference on each axis: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
        QTest::newRow("640 on 1024x768") << QSize(1024, 768) << QSize(640, 480) << QPoint(192, 144);
        // A preset larger than the screen gives a negative corner, (800 - 1024) / 2 = -112, and it
        // is not moved back to 0.
        QTest::newRow("1024 on 800x600") << QSize(800, 600) << QSize(1024, 768) << QPoint(-112, -84);
        QTest::newRow("difference -1 truncates to 0") << QSize(639, 479) << QSize(640, 480) << QPoint(0, 0);
        QTest::newRow("difference 1 truncates to 0") << QSize(641, 481) << QSize(640, 480) << QPoint(0, 0);
        // Integer division rounds towards zero, so -3 / 2 is -1. Rounding down, as a right shift
        // does, would give -2 here and -1 in the row for a difference of -1.
        QTest::newRow("difference -3 gives -1") << QSize(797, 597) << QSize(800, 600) << QPoint(-1, -1);
    }
    void presetCentresWithoutClamping() {
        QFETCH(QSize, screen);
        QFETCH(QSize, preset);
        QFETCH(QPoint, topLeft);
        QCOMPARE(windowPresetBounds(screen, preset.width(), preset.height()), QRect(topLeft, preset));
    }

    void stockListsFollowTheLineRules_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("crlf") << QByteArray("city1\r\nunit1_\r\n") << QStringList{"city1", "unit1_"};
        QTest::newRow("lf") << QByteArray("city1\nunit1_\n") << QStringList{"city1", "unit1_"};
        QTest::newRow("cr, last line without end") << QByteArray("city1\runit1_") << QStringList{"city1", "unit1_"};
        // The explicit length 19 carries the bytes past the NUL into the array; without it the
        // constructor would stop at the NUL and the row would test nothing.
        QTest::newRow("nul ends the text") << QByteArray("city1\nunit1_\0space\n", 19) << QStringList{"city1", "unit1_"};
        // Case and the blank at the end of a line are kept, and an empty line between two others
        // is an entry. The final line end adds no further one.
        QTest::newRow("verbatim, empty inside kept") << QByteArray("CITY1 \n\nUnit1_\n") << QStringList{"CITY1 ", "", "Unit1_"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void stockListsFollowTheLineRules() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        // The same bytes go into all three files, so one row checks the line rules for the three
        // lists together.
        for (const char* name : {"skys.txt", "sounds.txt", "textures.txt"})
            writeFile(dir.filePath(QLatin1String(name)), bytes);
        StockLists lists;
        RecordingSink sink;
        loadStockListsFrom(dir.path(), lists, sink);
        QVERIFY(sink.entries.isEmpty());
        QCOMPARE(lists.sky.entries(), entries);
        QCOMPARE(lists.sound.entries(), entries);
        QCOMPARE(lists.texture.entries(), entries);
    }

    void stockLookupIgnoresCaseButNotBlanks() {
        StockList list;
        list.setEntries({QStringLiteral("World/Gun.WAV"), QStringLiteral("e1u1/floor1_3.wal "), QString()});
        QVERIFY(list.contains(QStringLiteral("world/gun.wav")));
        // The stored entry ends in a blank and the name asked for does not, so they differ:
        // neither side is trimmed.
        QVERIFY(!list.contains(QStringLiteral("e1u1/floor1_3.wal")));
        // This name is the beginning of an entry and the next one is the end of it; a match needs
        // the whole entry.
        QVERIFY(!list.contains(QStringLiteral("world/gun")));
        QVERIFY(!list.contains(QStringLiteral("orld/gun.wav")));
    }

    void missingStockListsWarnInOrder() {
        QTemporaryDir dir;
        StockLists lists;
        RecordingSink sink;
        loadStockListsFrom(dir.path(), lists, sink);
        // One warning per missing file, in the order sky, sound, texture; loading goes on after
        // each of them.
        QCOMPARE(sink.lines(), QStringList({"Warning: File skys.txt access error", "Warning: File sounds.txt access error",
                                            "Warning: File textures.txt access error"}));
        writeFile(dir.filePath(QStringLiteral("skys.txt")), "a\n");
        writeFile(dir.filePath(QStringLiteral("textures.txt")), "b\n");
        // The sink keeps adding to its entries, so it is emptied to leave just the messages of the
        // second load.
        sink.entries.clear();
        loadStockListsFrom(dir.path(), lists, sink);
        QCOMPARE(sink.lines(), QStringList({"Warning: File sounds.txt access error"}));
        QCOMPARE(lists.sky.entries(), QStringList({"a"}));
        QVERIFY(lists.sound.entries().isEmpty());
    }

    void programDirListsComeBeforeTheShippedOnes() {
        QTemporaryDir dir;
        // One of the three files is placed here, so this load has to draw on two folders.
        writeFile(dir.filePath(QStringLiteral("sounds.txt")), "mine.wav\n");
        StockLists lists;
        RecordingSink sink;
        LoadStockLists(dir.path(), lists, sink);
        // The other two come from the data folder beside the program: no warning.
        QVERIFY2(sink.entries.isEmpty(), qPrintable(sink.lines().join(u'\n')));
        // A list found in the given folder stands in for the shipped one; the two are not merged.
        QCOMPARE(lists.sound.entries(), QStringList({"mine.wav"}));
        QVERIFY(!lists.sky.entries().isEmpty());
        QVERIFY(!lists.texture.entries().isEmpty());
    }

    void markerIsHeldUntilItsOwnerGoes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TOLVEX_RUNNING.lock"));
        {
            // The inner scope ends the life of both markers before the file is looked for again.
            InstanceMarker first(path);
            QVERIFY(first.acquire());
            InstanceMarker second(path);
            // The same process is refused as well: the marker belongs to the object that acquired
            // it, not to the process.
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
            // The id has to be read while the process runs, as QProcess reports 0 once it has
            // finished. Waiting for the end then makes it the id of a process that is gone.
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            // Process id, program name and host name, a line each. The host is this machine, the
            // one place where the id can be checked.
            contents = QByteArray::number(pid) + "\ntolvex\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        }
        // For the row without a readable owner the contents are empty, so the file exists but
        // names nobody.
        writeFile(path, contents);
        InstanceMarker marker(path);
        QVERIFY(marker.acquire());
        QVERIFY(marker.held());
    }
};

// Builds a main with a QCoreApplication, so the tests need no display; the sizes and rectangles
// they use are plain QtCore types.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
