// Stock lists made from the paks of a game install: which pak entries count and how they are
// written, the mod merge, damaged paks, and tolvex-cli stock-lists as a black box.
#include "analysis/stockfrompaks.h"
#include "support/desktoptest.h"
#include "support/picturefixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// Pak entries named as given, each holding a few bytes of its own.
QList<QPair<QString, QByteArray>> named(const QList<QByteArray>& names) {
    // Each item pairs a name, taken over as Latin-1 so that capitals and backslashes stay as
    // given, with bytes that differ from name to name. makePak() takes the list in this form.
    QList<QPair<QString, QByteArray>> items;
    for (const QByteArray& name : names)
        items.append({QString::fromLatin1(name), "data of " + name});
    return items;
}

// The stock-lists command word goes in front of the given arguments, and the process runs in
// workDir. Relative -o folders, ./tolvex.ini and, when -o is left out, the lists themselves are
// therefore all found under workDir.
ProgramRun runStockLists(const QString& workDir, const QStringList& arguments) {
    return runProgram(builtCli(), QStringList{QStringLiteral("stock-lists")} + arguments, workDir);
}
} // namespace

// The first two tests call addPakEntryName() directly, and the shipped-list test calls the sorting
// and text functions. The others build a small install in a temporary folder, run the command on
// it and compare exit status, messages and written files byte for byte. Across them status 0 means
// lists were written, 1 that the work failed and 2 that the command line was refused.
class TestStockLists : public QObject {
    Q_OBJECT
private slots:
    // One pak entry name and the list it lands in ("" when it belongs to none).
    void entryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("texture");
        // A sky loses its folder env/, its extension and the two-letter face before it:
        // env/unit1_bk.tga gives unit1_, with the underscore kept as part of the name.
        QTest::newRow("sky tga") << "env/unit1_bk.tga"
                                 << "unit1_"
                                 << ""
                                 << "";
        // Folder, face and extension are all matched without regard to case, and what remains is
        // stored in lower case.
        QTest::newRow("sky pcx, capitals") << "ENV/Space1UP.PCX"
                                           << "space1"
                                           << ""
                                           << "";
        // Only the leading env/ goes; a deeper folder stays part of the sky's name.
        QTest::newRow("sky in a subfolder") << "env/mine/duskrt.tga"
                                            << "mine/dusk"
                                            << ""
                                            << "";
        // Taking the face off bk leaves nothing, and an empty name must not become an entry, since
        // it would be written as a blank line.
        QTest::newRow("face without a name") << "env/bk.tga"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("not a sky picture") << "env/unit1_bk.jpg"
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("not a face") << "env/unit1_xx.tga"
                                    << ""
                                    << ""
                                    << "";
        // Unlike a sky, a sound keeps its extension: just the leading sound/ is dropped.
        QTest::newRow("sound") << "sound/world/amb10.wav"
                               << ""
                               << "world/amb10.wav"
                               << "";
        // Backslashes count as slashes, so this name still matches the sound/ folder and is stored
        // in the same form as one written with slashes.
        QTest::newRow("sound, backslashes and capitals") << "Sound\\Misc\\Talk.WAV"
                                                         << ""
                                                         << "misc/talk.wav"
                                                         << "";
        QTest::newRow("sound without a name") << "sound/.wav"
                                              << ""
                                              << ""
                                              << "";
        // The extension has to end the name; .wav somewhere in the middle is not enough.
        QTest::newRow("not a wav") << "sound/world/amb10.wav.bak"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("wav outside sound/") << "music/track1.wav"
                                            << ""
                                            << ""
                                            << "";
        // Textures follow the sound rule: the leading textures/ is dropped and .wal stays.
        QTest::newRow("texture") << "textures/e1u1/metal1_1.wal"
                                 << ""
                                 << ""
                                 << "e1u1/metal1_1.wal";
        QTest::newRow("texture picture, not a wal") << "textures/e1u1/metal1_1.tga"
                                                    << ""
                                                    << ""
                                                    << "";
        // A .pcx picture counts as a sky just under env/; in another folder it is passed over.
        QTest::newRow("other file") << "pics/colormap.pcx"
                                    << ""
                                    << ""
                                    << "";
    }
    void entryNames() {
        QFETCH(QString, name);
        QFETCH(QString, sky);
        QFETCH(QString, sound);
        QFETCH(QString, texture);
        StockNames names;
        // True is expected in every row, also for names that belong to no list. False is kept for
        // refused names, as controlCharactersRefused() shows, so a caller can tell an
        // uninteresting entry from a damaged one.
        QVERIFY(addPakEntryName(name, names));
        // An empty column stands for an empty set, not for a set holding an empty string, so a
        // blank entry added by mistake fails the comparison.
        const auto only = [](const QString& value) {
            return value.isEmpty() ? QSet<QString>{} : QSet<QString>{value};
        };
        // All three sets are compared in each row, which also catches a name that lands in a
        // second list.
        QCOMPARE(names.skies, only(sky));
        QCOMPARE(names.sounds, only(sound));
        QCOMPARE(names.textures, only(texture));
    }

    // A name that could not stay one line of a list is refused rather than split.
    void controlCharactersRefused() {
        // Both names have the right folder and extension, so the line break is the one reason to
        // refuse them. They share one StockNames, which must still be empty after both calls.
        StockNames names;
        QVERIFY(!addPakEntryName(QStringLiteral("sound/a\nb.wav"), names));
        QVERIFY(!addPakEntryName(QStringLiteral("textures/a\rb.wal"), names));
        QVERIFY(names.sounds.isEmpty() && names.textures.isEmpty());
    }

    // Every pak of baseq2 counts, whatever its letter case; loose files never do. The lists are
    // lower case, sorted by byte, without repeats, one entry and LF a line.
    void listsFromThePaksOnly() {
        // Install and output are separate temporary folders, so the written lists cannot mix with
        // the input; both are removed when the test ends.
        QTemporaryDir install, work;
        // The two unit1_ faces fold into one sky and Space1RT gives the second, which makes 2
        // skies. The pics/ and maps/ entries add nothing.
        writeFile(install.filePath("baseq2/pak0.pak"),
                  makePak(named({"env/unit1_bk.tga", "env/unit1_up.pcx", "ENV/Space1RT.TGA",
                                 "sound/world/amb10.wav", "sound/Misc/Talk.WAV",
                                 "textures/e1u1/metal1_1.wal", "textures/e1u1/metal10.wal",
                                 "pics/colormap.pcx", "maps/base1.bsp"})));
        // The capitals in the file name test that paks are found whatever their case. Two of its
        // entries repeat ones from pak0.pak in normalised form, so it adds just e1u2/sky1.wal, the
        // third texture.
        writeFile(install.filePath("baseq2/PAK3.PAK"),
                  makePak(named({"textures/E1U1/Metal1_1.WAL", "textures\\e1u2\\sky1.wal",
                                 "sound/world/amb10.wav"})));
        // This pak is not read: its texture is missing from the expected list, and the count stays
        // at 3.
        writeFile(install.filePath("baseq2/pak10.pak"),
                  makePak(named({"textures/notread/ten.wal"})));
        // These three files would each add an entry if folders were searched as well as paks.
        writeFile(install.filePath("baseq2/textures/loose/brick.wal"), "loose");
        writeFile(install.filePath("baseq2/sound/loose/bang.wav"), "loose");
        writeFile(install.filePath("baseq2/env/loosebk.tga"), "loose");

        const ProgramRun run = runStockLists(work.path(), {"--install", install.path()});
        // Messages are compared before the status because QCOMPARE leaves the test at the first
        // mismatch, and the message says more than the number.
        QCOMPARE(run.err, QStringList{});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("2 skies, 2 sounds and 3 textures written to ") +
                              QDir::toNativeSeparators(work.path()).toLocal8Bit() + "\n");
        // Without -o the lists go to the working folder.
        QCOMPARE(readFile(work.filePath("skys.txt")), QByteArray("space1\nunit1_\n"));
        QCOMPARE(readFile(work.filePath("sounds.txt")),
                 QByteArray("misc/talk.wav\nworld/amb10.wav\n"));
        // Byte order puts "metal10" before "metal1_", as the shipped lists do.
        QCOMPARE(readFile(work.filePath("textures.txt")),
                 QByteArray("e1u1/metal10.wal\ne1u1/metal1_1.wal\ne1u2/sky1.wal\n"));
    }

    // The shipped lists are in the very form the command writes.
    void shippedListsAreInTheWrittenForm_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("skys") << "skys.txt";
        QTest::newRow("sounds") << "sounds.txt";
        QTest::newRow("textures") << "textures.txt";
    }
    void shippedListsAreInTheWrittenForm() {
        QFETCH(QString, file);
        const QByteArray shipped = readFile(sourceDataFile(file));
        // Without this check an empty file would match the empty text made from no entries.
        QVERIFY(!shipped.isEmpty());
        // The set forgets order and repeats, so the rebuilt text equals the file just when the
        // file was already sorted and free of duplicates.
        QSet<QString> entries;
        // Splitting gives one piece more than there are LFs: "a\nb\n" has two LFs and gives "a",
        // "b" and "". Keeping as many pieces as LFs drops that last one. If the file did not end
        // in LF, its last line would be lost here and the comparison would fail.
        for (const QByteArray& line : shipped.split('\n').mid(0, shipped.count('\n')))
            entries.insert(QString::fromLocal8Bit(line).toLower());
        QCOMPARE(stockListText(StockNames::sortedEntries(entries)), shipped);
    }

    // A mod's paks are added to the base game's; naming the base game in other letters adds
    // nothing twice; a missing mod folder writes nothing.
    void modPaksAddedToTheBase() {
        QTemporaryDir install, work;
        writeFile(install.filePath("baseq2/pak0.pak"),
                  makePak(named({"textures/e1u1/metal1_1.wal"})));
        // The folder is Rogue while the command is given rogue, so the mod folder has to be found
        // whatever its letter case.
        writeFile(install.filePath("Rogue/pak0.pak"),
                  makePak(named({"textures/rogue/rmetal.wal", "env/rsky1bk.pcx"})));

        // Neither out nor out/rogue exists yet; the command makes both, relative to its working
        // folder.
        QVERIFY(runStockLists(work.path(),
                              {"--install", install.path(), "--game", "rogue", "-o", "out/rogue"})
                    .status == 0);
        QCOMPARE(readFile(work.filePath("out/rogue/textures.txt")),
                 QByteArray("e1u1/metal1_1.wal\nrogue/rmetal.wal\n"));
        QCOMPARE(readFile(work.filePath("out/rogue/skys.txt")), QByteArray("rsky1\n"));
        // Neither pak holds a sound, so this list has no lines.
        QCOMPARE(readFile(work.filePath("out/rogue/sounds.txt")), QByteArray());

        QVERIFY(runStockLists(work.path(),
                              {"--install", install.path(), "--game", "BaseQ2", "-o", "base"})
                    .status == 0);
        // Naming the base game gives the base list alone: no repeat, and nothing from the Rogue
        // folder.
        QCOMPARE(readFile(work.filePath("base/textures.txt")), QByteArray("e1u1/metal1_1.wal\n"));

        // No -o here, so lists written by mistake would land directly in the working folder. The
        // earlier runs wrote to subfolders, which is why the check for textures.txt below is
        // meaningful.
        const ProgramRun missing =
            runStockLists(work.path(), {"--install", install.path(), "--game", "xatrix"});
        QCOMPARE(missing.status, 1);
        QCOMPARE(missing.err, QStringList{"Error: No game folder xatrix in " +
                                          QDir::toNativeSeparators(install.path())});
        QVERIFY(!QFileInfo::exists(work.filePath("textures.txt")));
    }

    // A damaged pak is named and passed over; the other paks still make the lists. Damage inside
    // the directory leaves out only the entries concerned.
    void damagedPaks_data() {
        QTest::addColumn<QByteArray>("pak");
        QTest::addColumn<QString>("warning");     // after the pak's path; empty: no warning
        QTest::addColumn<QByteArray>("textures"); // textures.txt from both paks

        // Each row damages its own copy of this pak, or builds another. It has a 12-byte header,
        // then the data, and at the end a directory of two 64-byte entries.
        const QByteArray good = makePak(named({"textures/dam/one.wal", "textures/dam/two.wal"}));
        QByteArray pastTheEnd = good;
        // Bytes 4 to 7 of the header hold the directory's offset. Set to the size of the pak, it
        // makes the directory start where the file ends.
        putLe32(pastTheEnd, 4, quint32(good.size()));
        QTest::newRow("directory past the end")
            << pastTheEnd << ": the directory lies outside the pak" << QByteArray("ok/good.wal\n");
        QByteArray oddLength = good;
        // Bytes 8 to 11 hold the directory's length. 74 is less than the real 128, so it fits in
        // the file, but it is one entry and a piece of another.
        putLe32(oddLength, 8, 64 + 10);
        QTest::newRow("directory length not a multiple of 64")
            << oddLength << ": the directory lies outside the pak" << QByteArray("ok/good.wal\n");
        // Everything after the first four bytes is intact, so the signature alone must decide.
        QTest::newRow("not a pak") << QByteArray("KCAP").append(good.mid(4)) << ": not a pak file"
                                   << QByteArray("ok/good.wal\n");
        // The length is given because the text contains NULs. Six bytes hold the signature but not
        // the whole 12-byte header.
        QTest::newRow("shorter than its header")
            << QByteArray("PACK\0\0", 6) << ": not a pak file" << QByteArray("ok/good.wal\n");

        QByteArray entryPastTheEnd = good;
        // An entry is 56 bytes of name, 4 of offset and 4 of length. The last entry starts 64
        // bytes before the end, so its length is the final 4 bytes of the pak. 1 << 20 is far more
        // than the file holds.
        putLe32(entryPastTheEnd, entryPastTheEnd.size() - 64 + 56 + 4,
                1u << 20); // second entry's length
        // Such an entry is left out without a warning, and the entry before it still counts.
        QTest::newRow("entry past the end")
            << entryPastTheEnd << QString() << QByteArray("dam/one.wal\nok/good.wal\n");
        // 9 bytes for the folder, 43 for the x's and 4 for the extension make 56. The name fills
        // its field and leaves no room for the closing NUL.
        const QByteArray longName =
            "textures/" + QByteArray(56 - 9 - 4, 'x') + ".wal"; // 56 bytes, no NUL
        // The damaged entry comes first, so finding dam/one.wal proves that reading goes on after
        // it.
        QTest::newRow("name without its NUL")
            << makePak({{QString::fromLatin1(longName), "x"}, {"textures/dam/one.wal", "y"}})
            << ": 1 entries with a damaged name left out"
            << QByteArray("dam/one.wal\nok/good.wal\n");
    }
    void damagedPaks() {
        QFETCH(QByteArray, pak);
        QFETCH(QString, warning);
        QFETCH(QByteArray, textures);
        QTemporaryDir install, work;
        writeFile(install.filePath("baseq2/pak0.pak"), pak);
        // This second pak is sound in every row; it keeps the exit status at 0 and puts
        // ok/good.wal in each expected list.
        writeFile(install.filePath("baseq2/pak1.pak"), makePak(named({"textures/ok/good.wal"})));
        const ProgramRun run = runStockLists(work.path(), {"--install", install.path()});
        QCOMPARE(run.status, 0);
        const QString pakPath = QDir::toNativeSeparators(install.filePath("baseq2/pak0.pak"));
        // There are two forms of warning. A pak dropped as a whole is reported as "Damaged pak
        // file ... left out" plus the reason; one that loses some entries has just its path and
        // the reason. The row's text tells which applies, so a new row's wording must fit these
        // tests.
        if (warning.startsWith(QLatin1String(": not a pak")) ||
            warning.contains(QLatin1String("directory")))
            QCOMPARE(run.err,
                     QStringList{"Warning: Damaged pak file " + pakPath + " left out" + warning});
        else if (!warning.isEmpty())
            QCOMPARE(run.err, QStringList{"Warning: " + pakPath + warning});
        else
            QCOMPARE(run.err, QStringList{});
        QCOMPARE(readFile(work.filePath("textures.txt")), textures);
    }

    // Nothing readable: exit 1, and lists already in the output folder stay as they were.
    void nothingReadableWritesNothing() {
        QTemporaryDir install, work;
        // The signature is right, but the letters after it are read as the directory's offset and
        // length. " but" becomes 0x74756220, far past these 19 bytes, hence the message about the
        // directory and not the one about the signature.
        writeFile(install.filePath("baseq2/pak0.pak"), "PACK but not really");
        writeFile(work.filePath("skys.txt"), "kept\n");
        const ProgramRun run = runStockLists(work.path(), {"--install", install.path()});
        QCOMPARE(run.status, 1);
        const QString folder = QDir::toNativeSeparators(install.filePath("baseq2"));
        // The order counts: first the damaged pak, then the folder that yielded nothing, then the
        // error that ends the run.
        QCOMPARE(run.err,
                 QStringList({"Warning: Damaged pak file " +
                                  QDir::toNativeSeparators(install.filePath("baseq2/pak0.pak")) +
                                  " left out: the directory lies outside the pak",
                              "Warning: No pak file could be read in " + folder,
                              "Error: No pak file could be read; no stock lists written."}));
        QCOMPARE(readFile(work.filePath("skys.txt")), QByteArray("kept\n"));
        QVERIFY(!QFileInfo::exists(work.filePath("sounds.txt")));

        // An install without a baseq2 folder fails earlier, with a message of its own.
        QTemporaryDir empty;
        const ProgramRun none = runStockLists(work.path(), {"--install", empty.path()});
        QCOMPARE(none.status, 1);
        QCOMPARE(none.err.first(),
                 "Error: No game folder baseq2 in " + QDir::toNativeSeparators(empty.path()));
    }

    // Without --install the game install directory of ./tolvex.ini is used, as by the other
    // commands.
    void installFromTheSettingsFile() {
        QTemporaryDir install, work;
        writeFile(install.filePath("baseq2/pak0.pak"), makePak(named({"sound/misc/menu1.wav"})));
        // The command runs in work, so this is its ./tolvex.ini.
        writeFile(work.filePath("tolvex.ini"),
                  "[Path]\r\nGameInstallDir=" + install.path().toLocal8Bit() + "\r\n");
        const ProgramRun run = runStockLists(work.path(), {});
        QCOMPARE(run.err, QStringList{});
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(work.filePath("sounds.txt")), QByteArray("misc/menu1.wav\n"));
    }

    // An output folder that cannot be made, or a list that cannot be written, is an error.
    void unwritableOutput() {
        QTemporaryDir install, work;
        writeFile(install.filePath("baseq2/pak0.pak"), makePak(named({"textures/a/b.wal"})));
        // A plain file in the place of a parent folder makes creating afile/lists fail on every
        // platform.
        writeFile(work.filePath("afile"), "x");
        const ProgramRun parentIsFile =
            runStockLists(work.path(), {"--install", install.path(), "-o", "afile/lists"});
        QCOMPARE(parentIsFile.status, 1);
        QCOMPARE(parentIsFile.err, QStringList{"Error: Cannot create folder " +
                                               QDir::toNativeSeparators("afile/lists")});

        // A folder that already has the list's name cannot be opened for writing, while out itself
        // is usable.
        QVERIFY(QDir(work.path()).mkpath("out/sounds.txt"));
        const ProgramRun folderInTheWay =
            runStockLists(work.path(), {"--install", install.path(), "-o", "out"});
        QCOMPARE(folderInTheWay.status, 1);
        QCOMPARE(folderInTheWay.err.size(), 1);
        // The text after the colon is the system's reason and varies, so just the start is
        // compared.
        QVERIFY(folderInTheWay.err.first().startsWith(
            "Error: Cannot write " + QDir::toNativeSeparators("out/sounds.txt") + ": "));
    }

    // The folder x does not exist, yet these rows expect 2 and not the 1 of a missing game folder:
    // the command line is judged before the install is looked at.
    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("game with a path") << QStringList{"--install", "x", "--game", "../other"};
        QTest::newRow("game empty") << QStringList{"--install", "x", "--game", ""};
        // The working folder is new and holds no tolvex.ini, so there is nowhere to take the
        // install from.
        QTest::newRow("no install and no settings file") << QStringList{};
        QTest::newRow("stray argument") << QStringList{"--install", "x", "extra"};
        QTest::newRow("unknown option") << QStringList{"--install", "x", "--paks"};
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        QTemporaryDir work;
        const ProgramRun run = runStockLists(work.path(), arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(QDir(work.path()).isEmpty());
    }
};

// The tests need no display, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestStockLists)
#include "test_stockfrompaks.moc"
