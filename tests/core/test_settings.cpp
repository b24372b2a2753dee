// The settings file: reads with their defaults and cuts, writes that keep every other line, and
// a file that cannot be written.
#include "core/inifile.h"
#include "core/messages.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace tolvex;

namespace {
#ifdef Q_OS_WIN
// What Windows' own profile functions read: in the system's ANSI code page, at most 2047
// characters.
QString profileRead(const QString& ini, const QString& section, const QString& key,
                    const QString& deflt) {
    // One of the 2048 bytes goes to the closing NUL, so a 3000-byte value comes back as its first
    // 2047. The long row of the table below expects this same cut from both readers.
    char value[2048] = {};
    // The 8-bit copies are temporaries that live until the end of this statement, so their
    // constData() pointers stay valid for the call. The path must be a full one, because Windows
    // looks for a bare file name in its own folder.
    GetPrivateProfileStringA(section.toLocal8Bit().constData(), key.toLocal8Bit().constData(),
                             deflt.toLocal8Bit().constData(), value, sizeof value,
                             QDir::toNativeSeparators(ini).toLocal8Bit().constData());
    return QString::fromLocal8Bit(value);
}
#endif
} // namespace

// Each test makes its own temporary folder, so no test depends on what another wrote. Qt Test runs
// a slot once for each row of the slot with the same name plus "_data".
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the bytes of a file, the section and key to ask for, and the text that must
    // come back. On Windows the same expectation is also held against the profile functions, so a
    // row must be true of both readers.
    void readGivesValueOrDefault_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString path = QStringLiteral("Path"), key = QStringLiteral("GameInstallDir");
        // No file in the table holds this text, so getting it back proves that nothing was found.
        // It must stay equal to the default that the test passes to readString.
        const QString deflt = QStringLiteral("<default>");
        QTest::newRow("plain") << QByteArray("[Path]\r\nGameInstallDir=/games/q2\r\n") << path
                               << key << "/games/q2";
        QTest::newRow("names ignore case")
            << QByteArray("[pATH]\r\ngameinstalldir=x\r\n") << path << key << "x";
        QTest::newRow("blanks dropped")
            << QByteArray("[Path]\r\nGameInstallDir =  a b \t\r\n") << path << key << "a b";
        // Blanks outside the quotes go first, then one enclosing pair of quotes. Blanks inside the
        // pair survive, which is how a value can begin or end with a space.
        QTest::newRow("double quotes")
            << QByteArray("[Path]\r\nGameInstallDir=\" a \"\r\n") << path << key << " a ";
        QTest::newRow("single quotes")
            << QByteArray("[Path]\nGameInstallDir='a'\n") << path << key << "a";
        QTest::newRow("quotes must match")
            << QByteArray("[Path]\nGameInstallDir=\"a'\n") << path << key << "\"a'";
        QTest::newRow("quotes must enclose")
            << QByteArray("[Path]\nGameInstallDir=a\"b\"\n") << path << key << "a\"b\"";
        // A lone quote is the first and the last character at once. It must not count as a pair,
        // or two characters would be taken from a value of one.
        QTest::newRow("one quote alone")
            << QByteArray("[Path]\nGameInstallDir=\"\n") << path << key << "\"";
        // Only the first = splits the line; later ones belong to the value.
        QTest::newRow("value holds =")
            << QByteArray("[Path]\nGameInstallDir=a=b\n") << path << key << "a=b";
        // The key is there with nothing after the =, so the answer is an empty string and not the
        // default.
        QTest::newRow("empty value is not absent")
            << QByteArray("[Path]\nGameInstallDir=\n") << path << key << "";
        QTest::newRow("first of repeats")
            << QByteArray("[Path]\nGameInstallDir=1\nGameInstallDir=2\n") << path << key << "1";
        QTest::newRow("lines end in CR")
            << QByteArray("[Path]\rGameInstallDir=c\r") << path << key << "c";
        QTest::newRow("3000 characters cut to 2047")
            << QByteArray("[Path]\r\nGameInstallDir=") + QByteArray(3000, 'v') + "\r\n"
            << path << key << QString(2047, u'v');
        // Empty bytes tell the test to write no file at all, so this row reads from a path where
        // nothing exists.
        QTest::newRow("absent file") << QByteArray() << path << key << deflt;
        QTest::newRow("absent section")
            << QByteArray("[SFX]\r\nGameInstallDir=x\r\n") << path << key << deflt;
        QTest::newRow("absent key")
            << QByteArray("[Path]\r\nDefaultMapDir=x\r\n") << path << key << deflt;
        // The search must stop at the next section header. A reader that ran on would return the y
        // from [SFX].
        QTest::newRow("key of the next section")
            << QByteArray("[Path]\r\nDefaultMapDir=x\r\n[SFX]\r\nGameInstallDir=y\r\n") << path
            << key << deflt;
        // Letters beyond ASCII, in the system's 8-bit code page (on Windows its ANSI one).
        const QString accented = QString::fromUtf8("C:\\Spiele\\B\u00fchne\\Quake \u00c6");
        // The bytes are made with the conversion that the reader has to undo, so this row needs a
        // code page that has both letters.
        QTest::newRow("8-bit letters")
            << "[Path]\r\nGameInstallDir=" + accented.toLocal8Bit() + "\r\n"
            << path << key << accented;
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
#ifdef Q_OS_WIN
        // Windows' own profile functions read the same file the same way.
        QCOMPARE(profileRead(ini, section, key, QStringLiteral("<default>")), expected);
#endif
    }

#ifdef Q_OS_WIN
    // What the settings file writes, Windows' profile functions read, and what they write, it
    // reads: the same keys both ways, in the ANSI code page.
    void writesAgreeWithTheProfileFunctions() {
        // The values hold what a writer might be tempted to escape or split: a backslash at the
        // end, two in a row, an = and the signs |, > and <. Each must come back unchanged.
        const QList<std::pair<QString, QString>> keys{
            {QStringLiteral("GameInstallDir"), QString::fromUtf8("C:\\Spiele\\B\u00fchne")},
            {QStringLiteral("DefaultOutputDir"), QStringLiteral("C:\\")},
            {QStringLiteral("DefaultMapDir"), QStringLiteral("C:\\\\baseq2\\maps")},
            {QStringLiteral("Other"), QStringLiteral("a=b|><")},
        };
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.ini"));
        const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
        // Both files start with the same foreign section, so the first write has to add [Path]
        // behind it and leave it whole.
        writeFile(ours, "[SFX]\r\nIcon=sfx\r\n");
        writeFile(theirs, "[SFX]\r\nIcon=sfx\r\n");
        IniFile file(ours);
        for (const auto& [key, value] : keys) {
            file.writeString(QStringLiteral("Path"), key, value);
            QVERIFY(WritePrivateProfileStringA(
                "Path", key.toLocal8Bit().constData(), value.toLocal8Bit().constData(),
                QDir::toNativeSeparators(theirs).toLocal8Bit().constData()));
        }
        for (const auto& [key, value] : keys) {
            // The readers are crossed: Windows reads the file written here and IniFile reads the
            // one Windows wrote. The section is asked for in another letter case each time, which
            // both must ignore.
            QCOMPARE(profileRead(ours, QStringLiteral("path"), key, QString()), value);
            QCOMPARE(IniFile(theirs).readString(QStringLiteral("PATH"), key, QString()), value);
        }
        QCOMPARE(profileRead(ours, QStringLiteral("SFX"), QStringLiteral("Icon"), QString()),
                 QStringLiteral("sfx"));
        QCOMPARE(
            IniFile(theirs).readString(QStringLiteral("SFX"), QStringLiteral("Icon"), QString()),
            QStringLiteral("sfx"));
    }
#endif

    void writeAppendsSectionAndKeysInOrder() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        const QByteArray sfx("[SFX]\r\nCaption=Install Quake 2 Map\r\nIcon=sfx\r\n");
        writeFile(ini, sfx);
        IniFile file(ini);
        // No [Path] exists yet, so this write adds the header after the last line. The next two
        // find it and put their keys at its end, so the keys stand in the order of the calls.
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"),
                         QStringLiteral("/q2"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultOutputDir"),
                         QStringLiteral("/out"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultMapDir"),
                         QStringLiteral("/q2/baseq2/maps"));
        QCOMPARE(readFile(ini), sfx + "[Path]\r\nGameInstallDir=/q2\r\nDefaultOutputDir=/out\r\n"
                                      "DefaultMapDir=/q2/baseq2/maps\r\n");
        // The object that did the writing must still find the older section.
        QCOMPARE(file.readString(QStringLiteral("SFX"), QStringLiteral("Icon"), QString()),
                 QStringLiteral("sfx"));
    }

    void writeReplacesInPlaceAndKeepsOtherLines() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        writeFile(ini, "; hand-made\r\n[path]\r\ngameinstalldir = "
                       "/old\r\nOther=1\r\n\r\n[SFX]\r\nIcon=sfx\r\n");
        IniFile file(ini);
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"),
                         QStringLiteral("/new"));
        file.writeString(QStringLiteral("Path"), QStringLiteral("DefaultMapDir"),
                         QStringLiteral("/maps"));
        file.writeString(QStringLiteral("SFX"), QStringLiteral("Caption"), QStringLiteral("C"));
        // The old key line is rewritten in the caller's spelling and without blanks around the =,
        // while the header keeps its own [path]. The new key goes after Other=1 and before the
        // blank line, so the gap between the sections remains.
        QCOMPARE(readFile(ini),
                 QByteArray("; hand-made\r\n[path]\r\nGameInstallDir=/new\r\nOther=1\r\n"
                            "DefaultMapDir=/maps\r\n\r\n[SFX]\r\nIcon=sfx\r\nCaption=C\r\n"));
        // A second write of the same key changes only its value.
        file.writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"),
                         QStringLiteral("/newer"));
        // This count heeds letter case, and one hit shows that the second write replaced the line
        // instead of adding another.
        QCOMPARE(readFile(ini).count("GameInstallDir"), 1);
        QCOMPARE(
            file.readString(QStringLiteral("PATH"), QStringLiteral("GAMEINSTALLDIR"), QString()),
            QStringLiteral("/newer"));
    }

    void writeCreatesFileAndKeepsValuesOnOneLine() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("tolvex.ini"));
        IniFile file(ini);
        // The value ends at its first line break. Written whole, its remaining lines would become
        // a [Path] section with a key of their own.
        file.writeString(QStringLiteral("SFX"), QStringLiteral("Message"),
                         QStringLiteral("first\r\n[Path]\nGameInstallDir=/evil"));
        file.writeString(QStringLiteral("SFX"), QStringLiteral("CommandLine"),
                         QStringLiteral("a=b|><"));
        QCOMPARE(readFile(ini), QByteArray("[SFX]\r\nMessage=first\r\nCommandLine=a=b|><\r\n"));
        // Getting the dash back shows that the text after the line break did not become a setting.
        QCOMPARE(file.readString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"),
                                 QStringLiteral("-")),
                 QStringLiteral("-"));
    }

    // Both rows block the write by the shape of the folder tree instead of by permissions, so they
    // also hold for a user who may write anywhere.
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
            // A plain file stands where the path needs a folder, so tolvex.ini can be neither
            // opened nor created below it.
            writeFile(dir.filePath(QStringLiteral("plain")), "x");
            ini = dir.filePath(QStringLiteral("plain/tolvex.ini"));
        }
        try {
            IniFile(ini).writeString(QStringLiteral("Path"), QStringLiteral("GameInstallDir"),
                                     QStringLiteral("/q2"));
            // Reached only when writeString returns without throwing.
            QFAIL("the write should have failed");
        } catch (const UnexpectedError& e) {
            // The message names the path with the platform's separators and has no full stop.
            QCOMPARE(e.message(),
                     QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(ini));
        }
        // The full stop is added by unexpectedErrorText, which leaves the rest of the message as
        // it is.
        QCOMPARE(unexpectedErrorText(QStringLiteral("Unable to write to ") + ini),
                 "Unable to write to " + ini + ".");
    }
};

// The main function made here starts no GUI, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
