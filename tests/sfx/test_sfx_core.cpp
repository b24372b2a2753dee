// The self-extractor's portable core, natively: names refused, commands expanded, overwrite
// decisions, options block, and zip reading that refuses damaged or lying archives.

#include "sfxtestzip.h"

#include "sfx/core/entrypath.h"
#include "sfx/core/extraction.h"
#include "sfx/core/extractrules.h"
#include "sfx/core/sfxconfig.h"
#include "sfx/core/ziparchive.h"

#include <QTest>
#include <zlib.h>

#include <map>
#include <set>

using namespace tolvex::sfx;

namespace {

std::vector<uint8_t> toVector(const QByteArray& b) {
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Overwrites four bytes in place, lowest first, so the archive keeps its length and the offsets
// recorded elsewhere in it stay right.
void put32At(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Reads from the highest byte down. The cast to uchar matters where char is signed: a byte such as
// 0xFF would otherwise extend its sign over the bytes already gathered.
quint32 get32At(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uchar(b[at + i]);
    return v;
}

// A negative delta works because unsigned addition wraps: 500 plus quint32(-10) is 490. The sum
// covers four bytes, so on narrower fields a carry would run into the neighbour; callers use small
// deltas there, or one that raises two adjacent 16-bit fields at once.
void add32At(QByteArray& b, int at, int delta) {
    put32At(b, at, get32At(b, at) + quint32(delta));
}

// A destination in memory: files appear only when committed.
class MemoryTarget : public ExtractTarget {
public:
    std::map<std::string, std::string> files;
    // Records of what was asked for, kept apart from `files`, so a test can tell an entry refused
    // at once from one that was begun and then dropped.
    std::set<std::string> folders, begun;
    size_t longestPath = SIZE_MAX; // the destination holds no longer path
    // A path of exactly `longestPath` bytes still fits, and the default accepts every path. The
    // reason is set only on refusal and ends up in the report's problem text.
    bool canHold(const std::string& path, std::string* reason) override {
        if (path.size() <= longestPath)
            return true;
        *reason = "the path is too long here";
        return false;
    }
    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    bool makeDirectories(const std::string& path, std::string*) override {
        folders.insert(path);
        return true;
    }
    // The path is noted before any data arrives, so `begun` also lists files whose extraction
    // fails later.
    std::unique_ptr<ByteSink> beginFile(const std::string& path, std::string*) override {
        begun.insert(path);
        return std::make_unique<MemorySink>();
    }
    // The cast holds because beginFile hands out nothing but MemorySink. Assigning to the map
    // replaces an older file of the same path, so whether to replace has to be decided before this
    // call.
    bool commitFile(std::unique_ptr<ByteSink> file, const std::string& path, const ZipEntry&,
                    std::string*) override {
        const auto& bytes = static_cast<MemorySink*>(file.get())->bytes;
        files[path] = std::string(bytes.begin(), bytes.end());
        return true;
    }
    // The sink is destroyed with the parameter, and as its bytes were never copied to `files`, a
    // failed entry leaves no file behind.
    void discardFile(std::unique_ptr<ByteSink>, const std::string&) override {}
};

// Keeps the source next to what was read from it, because extraction goes back to the same bytes
// with this layout and these entries. `ok` stays false until both reading steps have succeeded.
struct OpenedZip {
    std::unique_ptr<MemorySource> source;
    ZipLayout layout;
    std::vector<ZipEntry> entries;
    std::string error;
    bool ok = false;
};

// The directory is read only if locateZip has filled in the layout it depends on; `error` then
// comes from whichever step failed.
OpenedZip openZip(const QByteArray& bytes) {
    OpenedZip z;
    z.source = std::make_unique<MemorySource>(toVector(bytes));
    z.ok = locateZip(*z.source, &z.layout, &z.error) &&
           readCentralDirectory(*z.source, z.layout, &z.entries, &z.error);
    return z;
}

// Extracts every entry of `z` into `target`, unattended, existing files as `mode` says.
ExtractReport extractInto(OpenedZip& z, MemoryTarget& target,
                          OverwriteMode mode = OverwriteMode::Always) {
    // With unattended set, Confirm keeps an existing file without asking, so no observer has to
    // answer.
    OverwritePolicy policy(mode, true);
    ExtractObserver observer;
    return extractAll(*z.source, z.layout, z.entries, target, policy, observer);
}

// A stored one-entry archive in full zip64 form: sizes and offset only in the zip64 extra
// field, the end record pointing at zip64 records.
QByteArray zip64Archive(const QByteArray& name, const QByteArray& data) {
    // The closures append to `z`, so the order of the calls below is the byte layout itself, and
    // offsets are taken from the size reached so far.
    QByteArray z;
    auto u16 = [&](int v) { appendLe16(z, quint32(v)); };
    auto u32 = [&](quint32 v) { appendLe32(z, v); };
    auto u64 = [&](quint64 v) {
        u32(quint32(v));
        u32(quint32(v >> 32));
    };
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    u32(0x04034b50);
    u16(45);
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    u32(crc);
    // All ones in both 32-bit sizes sends the reader to the zip64 extra field for the real values.
    u32(0xFFFFFFFF);
    u32(0xFFFFFFFF);
    u16(int(name.size()));
    // The extra field takes 20 bytes: 4 for its tag and length, then 16 for two 64-bit sizes.
    u16(20);
    z += name;
    u16(1);
    u16(16);
    u64(quint64(data.size()));
    u64(quint64(data.size()));
    z += data;
    // The directory starts where the data ends. For the 19-byte name and 14 bytes of data used
    // below that is 30 + 19 + 20 + 14 = 83.
    const quint64 directory = quint64(z.size());
    u32(0x02014b50);
    u16(45);
    u16(45);
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    u32(crc);
    u32(0xFFFFFFFF);
    u32(0xFFFFFFFF);
    u16(int(name.size()));
    // Eight bytes more than in the local header, since this extra field also carries the 64-bit
    // offset: 4 + 24 = 28.
    u16(28);
    u16(0);
    u16(0);
    u16(0);
    u32(0);
    u32(0xFFFFFFFF);
    z += name;
    u16(1);
    u16(24);
    u64(quint64(data.size()));
    u64(quint64(data.size()));
    // The local header opens the archive, so its offset is 0; this is the value that has to grow
    // when data is put in front.
    u64(0);
    const quint64 directorySize = quint64(z.size()) - directory;
    const quint64 record = quint64(z.size());
    u32(0x06064b50);
    // The record's own size leaves out its signature and this size field, so 44 counts the bytes
    // from the next field up to the directory offset.
    u64(44);
    u16(45);
    u16(45);
    u32(0);
    u32(0);
    u64(1);
    u64(1);
    u64(directorySize);
    u64(directory);
    u32(0x07064b50);
    u32(0);
    // The locator gives the position of the zip64 end record. It is a second absolute offset
    // outside the directory entries, and must move along with the directory's own offset.
    u64(record);
    u32(1);
    u32(0x06054b50);
    u16(0);
    u16(0);
    // Counts, size and offset are all ones here, so the archive can be read only by way of the
    // zip64 records above.
    u16(0xFFFF);
    u16(0xFFFF);
    u32(0xFFFFFFFF);
    u32(0xFFFFFFFF);
    u16(0);
    return z;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, once, to fill its rows. Tests share no members, so each one builds its archive and target
// anew and can be run alone.
class TestSfxCore : public QObject {
    Q_OBJECT

private slots:
    // Three kinds of name are refused: those that lead out of the destination, those Windows gives
    // a meaning of its own, such as devices and streams, and those that are empty, too deep or too
    // long.
    void refusesNamesOutsideTheDestination_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../evil.txt";
        QTest::newRow("parent inside") << "baseq2/../../evil.txt";
        QTest::newRow("parent with backslashes") << "baseq2\\..\\..\\evil.txt";
        QTest::newRow("root") << "/etc/passwd";
        QTest::newRow("backslash root") << "\\Windows\\evil.dll";
        QTest::newRow("unc") << "\\\\server\\share\\x";
        QTest::newRow("drive") << "C:/Windows/evil.dll";
        QTest::newRow("drive relative") << "c:evil.txt";
        QTest::newRow("stream") << "readme.txt:hidden";
        QTest::newRow("device") << "CON";
        QTest::newRow("device with extension") << "baseq2/nul.txt";
        QTest::newRow("port") << "lpt1.dat";
        // Windows takes the superscript digits one, two and three as port numbers too, so these
        // names would open a device just as COM1 does.
        QTest::newRow("port with a superscript one") << QString::fromUtf8("COM\xc2\xb9");
        QTest::newRow("port with a superscript two, extension")
            << QString::fromUtf8("baseq2/lpt\xc2\xb2.txt");
        QTest::newRow("port with a superscript three, space before the extension")
            << QString::fromUtf8("Com\xc2\xb3 .wav");
        QTest::newRow("trailing dot") << "baseq2./x.txt";
        QTest::newRow("trailing space") << "baseq2/x.txt ";
        // The literal is in two pieces because a hex escape takes in every hex digit after it:
        // written as one, the b would become part of the escape.
        QTest::newRow("control character") << "a\x01"
                                              "b";
        QTest::newRow("wildcard") << "a*b";
        QTest::newRow("empty") << "";
        QTest::newRow("only separators") << "//";
        // 128 folders and the file make 129 parts, one more than the deepest name accepted below.
        QTest::newRow("deeper than 128 folders") << QString("d/").repeated(128) + "f.txt";
        QTest::newRow("a part of 256 characters") << "baseq2/" + QString(252, 'a') + ".txt";
        // Each character is one surrogate pair, so 128 of them are 256 UTF-16 units. A count of
        // code points would find only 128 and let the name through.
        QTest::newRow("a part of 256 characters in 128 surrogate pairs")
            << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(128);
    }
    void refusesNamesOutsideTheDestination() {
        QFETCH(QString, name);
        std::string clean, reason;
        // A refusal has to bring its reason, because the extraction report shows that text to the
        // user.
        QVERIFY(!checkEntryName(name.toStdString(), &clean, &reason));
        QVERIFY(!reason.empty());
    }

    // The second column is the cleaned name: backslashes turn into slashes, while single dots,
    // empty parts and a slash at the end disappear. Names that only resemble the refused ones must
    // come through unchanged.
    void acceptsNamesBelowTheDestination_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << "baseq2/maps/q2dm1.bsp"
                               << "baseq2/maps/q2dm1.bsp";
        QTest::newRow("backslashes") << "baseq2\\env\\sky1up.tga"
                                     << "baseq2/env/sky1up.tga";
        QTest::newRow("dot parts") << "./baseq2//sound/x.wav"
                                   << "baseq2/sound/x.wav";
        QTest::newRow("folder") << "baseq2/maps/"
                                << "baseq2/maps";
        QTest::newRow("dots inside a name") << "..hidden/x..y"
                                            << "..hidden/x..y";
        // A device name has one digit after COM or LPT, so com10 is an ordinary name, as is
        // console, which merely begins with con.
        QTest::newRow("device-like word") << "console/com10.txt"
                                          << "console/com10.txt";
        QTest::newRow("superscript four is no port")
            << QString::fromUtf8("COM\xe2\x81\xb4.txt") << QString::fromUtf8("COM\xe2\x81\xb4.txt");
        QTest::newRow("superscript after a digit is no port")
            << QString::fromUtf8("LPT1\xc2\xb9") << QString::fromUtf8("LPT1\xc2\xb9");
        QTest::newRow("utf-8") << QString::fromUtf8("baseq2/K\xc3\xa4se.txt")
                               << QString::fromUtf8("baseq2/K\xc3\xa4se.txt");
        // 127 folders and the file make exactly 128 parts, the deepest name allowed.
        const QString deepest = QString("d/").repeated(127) + "f.txt";
        QTest::newRow("128 parts") << deepest << deepest;
        const QString longest = QString(251, 'a') + ".txt";
        QTest::newRow("a part of 255 characters") << longest << longest;
        // 251 + 4 = 255 characters, so a limit counted in bytes would wrongly refuse it.
        const QString wide = QString(251, QChar(0xE4)) + ".txt"; // 506 bytes of UTF-8
        QTest::newRow("a part of 255 characters of two bytes each") << wide << wide;
    }
    void acceptsNamesBelowTheDestination() {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        std::string out, reason;
        QVERIFY2(checkEntryName(name.toStdString(), &out, &reason), reason.c_str());
        QCOMPARE(QString::fromStdString(out), clean);
    }

    // The first bar splits program from argument, and each `><` becomes the destination with one
    // backslash after it. The rows pin down how that joins with backslashes already there and with
    // folders that contain spaces.
    void expandsTheCommandLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        const QString q2 = "C:\\Games\\Quake2";
        QTest::newRow("first help example") << "notepad.exe|><Readme.txt" << q2 << "notepad.exe"
                                            << "C:\\Games\\Quake2\\Readme.txt";
        // The text after the placeholder brings its own backslash, and the result must still have
        // just one at the join.
        QTest::newRow("second help example")
            << "notepad.exe|><\\main\\maps\\mymap.txt" << q2 << "notepad.exe"
            << "C:\\Games\\Quake2\\main\\maps\\mymap.txt";
        QTest::newRow("no bar") << "><setup.exe" << q2 << "C:\\Games\\Quake2\\setup.exe"
                                << "";
        QTest::newRow("no placeholder") << "notepad.exe" << q2 << "notepad.exe"
                                        << "";
        QTest::newRow("split at the first bar") << "a.exe|b|c" << q2 << "a.exe"
                                                << "b|c";
        // A drive root already ends in the backslash the placeholder would add, so it must not be
        // doubled.
        QTest::newRow("destination ends in a backslash") << "x.exe|><r.txt"
                                                         << "D:\\"
                                                         << "x.exe"
                                                         << "D:\\r.txt";
        QTest::newRow("every placeholder") << "><a.exe|><b ><c"
                                           << "E:\\q"
                                           << "E:\\q\\a.exe"
                                           << "E:\\q\\b E:\\q\\c";
        // Quotes go only around the word the placeholder stands in. That word ends at the next
        // space, so `me.txt` stays outside; an author who wants it inside has to write the quotes,
        // as in the last row.
        QTest::newRow("folder with spaces stays one argument") << "notepad.exe|/p ><Read me.txt"
                                                               << "C:\\Quake 2"
                                                               << "notepad.exe"
                                                               << "/p \"C:\\Quake 2\\Read\" me.txt";
        // A single backslash before the closing quote would be read as escaping that quote by the
        // usual Windows argument rules, so it is doubled.
        QTest::newRow("folder with spaces, trailing backslash doubled in quotes")
            << "explorer.exe|><"
            << "C:\\Quake 2"
            << "explorer.exe"
            << "\"C:\\Quake 2\\\\\"";
        // The placeholder already stands inside quotes, so no second pair is added although the
        // folder has a space.
        QTest::newRow("author's quotes kept") << "notepad.exe|\"><Read me.txt\""
                                              << "C:\\Quake 2"
                                              << "notepad.exe"
                                              << "\"C:\\Quake 2\\Read me.txt\"";
    }
    void expandsTheCommandLine() {
        QFETCH(QString, line);
        QFETCH(QString, destination);
        QFETCH(QString, program);
        QFETCH(QString, argument);
        const auto command = expandCommandLine(line.toStdString(), destination.toStdString());
        QCOMPARE(QString::fromStdString(command.program), program);
        QCOMPARE(QString::fromStdString(command.argument), argument);
    }

    void decidesAboutExistingFiles_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("answers");   // y n Y(es to all) N(o to all), one per question
        QTest::addColumn<QString>("decisions"); // for four existing files: r(eplace) k(eep)
        QTest::addColumn<int>("questions");
        QTest::newRow("always") << int(OverwriteMode::Always) << false << ""
                                << "rrrr" << 0;
        QTest::newRow("never") << int(OverwriteMode::Never) << false << ""
                               << "kkkk" << 0;
        QTest::newRow("confirm asks each") << int(OverwriteMode::Confirm) << false << "ynyn"
                                           << "rkrk" << 4;
        // The first file is kept on a plain no; the second answer settles that file and the two
        // after it, so four files take two questions.
        QTest::newRow("yes to all") << int(OverwriteMode::Confirm) << false << "nY"
                                    << "krrr" << 2;
        QTest::newRow("no to all") << int(OverwriteMode::Confirm) << false << "yN"
                                   << "rkkk" << 2;
        // No answers are supplied: with nobody to ask, Confirm has to fall back on keeping the
        // file without calling the question.
        QTest::newRow("unattended confirm keeps") << int(OverwriteMode::Confirm) << true << ""
                                                  << "kkkk" << 0;
        QTest::newRow("unattended always") << int(OverwriteMode::Always) << true << ""
                                           << "rrrr" << 0;
    }
    void decidesAboutExistingFiles() {
        QFETCH(int, mode);
        QFETCH(bool, unattended);
        QFETCH(QString, answers);
        QFETCH(QString, decisions);
        QFETCH(int, questions);
        // One policy serves all four files, since an answer meant for all has to be remembered
        // from one call to the next.
        OverwritePolicy policy(OverwriteMode(mode), unattended);
        int asked = 0;
        QString got;
        for (int i = 0; i < 4; ++i) {
            const bool replace = policy.replaceExisting([&] {
                // Each call uses up one answer, so a question too many would reach past the end of
                // the string.
                const QChar a = answers.at(asked++);
                return a == 'y'   ? OverwriteAnswer::Yes
                       : a == 'n' ? OverwriteAnswer::No
                       : a == 'Y' ? OverwriteAnswer::YesToAll
                                  : OverwriteAnswer::NoToAll;
            });
            got += replace ? 'r' : 'k';
        }
        QCOMPARE(got, decisions);
        // The decisions alone do not show how often the user was asked, so the number of questions
        // is compared as well.
        QCOMPARE(asked, questions);
    }

    void optionsBlockRoundTripsAndDetectsDamage() {
        SfxConfig config;
        config.caption = "Install Quake 2 Map";
        // The message starts with a control byte and contains a character of two UTF-8 bytes; both
        // must come back unchanged.
        config.message = "\x02"
                         "Install the map \xc3\xa4?";
        config.commandLine = "notepad.exe|><Readme.txt";
        config.overwrite = OverwriteMode::Never;
        std::vector<uint8_t> block;
        std::string error;
        QVERIFY(encodeConfig(config, &block, &error));
        block.insert(block.begin(), 7, 'x'); // the block is read where it is, not at the start

        MemorySource source(block);
        SfxConfig back;
        // The offset 7 matches the seven bytes inserted above. Starting at 0 would read the filler
        // as the block's beginning.
        QVERIFY2(decodeConfig(source, 7, &back, &error), error.c_str());
        QCOMPARE(back.caption, config.caption);
        QCOMPARE(back.message, config.message);
        QCOMPARE(back.commandLine, config.commandLine);
        QCOMPARE(back.overwrite, config.overwrite);

        // Flipping one bit keeps the block's length as it was, so the damage can be noticed only
        // from its contents. The leading 7 skips the filler.
        block[7 + 12 + 3] ^= 0x20; // a byte of the caption
        MemorySource damaged(block);
        QVERIFY(!decodeConfig(damaged, 7, &back, &error));

        SfxConfig tooLong;
        // One byte over the limit is the smallest text that must be refused, and the refusal has
        // to come when encoding, before a block is written.
        tooLong.message.assign(kMaxConfigText + 1, 'm');
        QVERIFY(!encodeConfig(tooLong, &block, &error));
    }

    // An archive with data in front and its offsets moved reads back exactly; one whose offsets
    // were not moved is refused.
    void readsAnArchiveBehindAPrefixOnceShifted() {
        const QByteArray text = sampleText(2000);
        // The three entries cover deflated, stored and empty data, so each way of reading an entry
        // is tried behind the prefix.
        const QByteArray zip =
            testZipBytes({{"baseq2/maps/readme.txt", text},
                          {"baseq2/pics/logo.png", QByteArray(3000, '\x7f'), true},
                          {"empty.txt", QByteArray()}});
        const QByteArray prefix(4321, 'P');

        auto plain = openZip(zip);
        QVERIFY2(plain.ok, plain.error.c_str());
        // Only the bytes from tailStart on are handed over for shifting. Local headers hold no
        // offsets, so the part before the tail can be copied as it is.
        std::vector<uint8_t> tail = toVector(zip.mid(int(plain.layout.tailStart())));
        std::string error;
        // The shift must equal the number of bytes put in front: a local header at 0 has to be
        // recorded at 4321 afterwards.
        QVERIFY2(shiftZipTail(tail, plain.layout, uint64_t(prefix.size()), &error), error.c_str());
        const QByteArray shifted =
            prefix + zip.left(int(plain.layout.tailStart())) +
            QByteArray(reinterpret_cast<const char*>(tail.data()), int(tail.size()));

        auto z = openZip(shifted);
        QVERIFY2(z.ok, z.error.c_str());
        QCOMPARE(z.entries.size(), size_t(3));
        MemoryTarget target;
        // The target is empty, so Confirm has nothing to ask about or keep, and three files must
        // come out.
        const auto report = extractInto(z, target, OverwriteMode::Confirm);
        QVERIFY(report.complete());
        QCOMPARE(report.extracted, size_t(3));
        QCOMPARE(QByteArray::fromStdString(target.files["baseq2/maps/readme.txt"]), text);
        QCOMPARE(target.files["baseq2/pics/logo.png"].size(), size_t(3000));
        QVERIFY(target.files.count("empty.txt"));

        // The same prefix without the shift has to fail when the archive is opened, before any
        // entry could be extracted from a wrong place.
        auto unshifted = openZip(prefix + zip);
        QVERIFY(!unshifted.ok);
    }

    // Offsets held only in zip64 records and extra fields are moved too.
    void shiftsZip64Offsets() {
        const QByteArray zip = zip64Archive("baseq2/maps/big.txt", "zip64 contents");
        auto plain = openZip(zip);
        QVERIFY2(plain.ok, plain.error.c_str());
        // Makes sure the test takes the zip64 path; otherwise a shift of the ordinary fields could
        // pass unnoticed here.
        QVERIFY(plain.layout.zip64);
        std::vector<uint8_t> tail = toVector(zip.mid(int(plain.layout.tailStart())));
        std::string error;
        QVERIFY2(shiftZipTail(tail, plain.layout, 100000, &error), error.c_str());
        const QByteArray shifted =
            QByteArray(100000, '\0') + zip.left(int(plain.layout.tailStart())) +
            QByteArray(reinterpret_cast<const char*>(tail.data()), int(tail.size()));
        auto z = openZip(shifted);
        QVERIFY2(z.ok, z.error.c_str());
        QCOMPARE(z.entries.size(), size_t(1));
        // The archive recorded offset 0, so the shifted value is the length of the prefix itself.
        // The field is in the zip64 extra data, not in the record's fixed part.
        QCOMPARE(z.entries[0].localHeaderOffset, uint64_t(100000));
        MemorySink sink;
        // Reading the contents back shows that the moved offset leads to the local header and that
        // the sizes in its own extra field are understood.
        QVERIFY2(extractEntry(*z.source, z.layout, z.entries[0], sink, nullptr, &error),
                 error.c_str());
        QCOMPARE(std::string(sink.bytes.begin(), sink.bytes.end()), std::string("zip64 contents"));
    }

    // A checksum or size that does not match what the archive records, or a local header that
    // disagrees with the central directory record: the entry is an error and nothing of it is
    // committed; no more than the recorded size is ever written. A lie both headers tell shows
    // in the data; a disagreement is refused before the entry's folder or file is begun.
    void refusesDamagedEntries_data() {
        // Offsets count from the start of the central record: 10 is the method, 16 the checksum,
        // 20 the compressed size, 24 the full size, 42 the local header's offset and 46 the first
        // byte of the name.
        QTest::addColumn<int>("field"); // offset in the central record
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("local"); // the local header tells the same lie
        QTest::addColumn<QString>("reason");
        QTest::newRow("crc") << 16 << 1 << false << true << "checksum does not match";
        QTest::newRow("crc stored") << 16 << 1 << true << true << "checksum does not match";
        // The recorded size is 10 less than the data inflates to, so writing has to stop at the
        // recorded size rather than run on to the end.
        QTest::newRow("size too small")
            << 24 << -10 << false << true << "more than its recorded size";
        QTest::newRow("size too large")
            << 24 << 10 << false << true << "sizes recorded do not match";
        // Stored data takes as many bytes in the archive as outside it, so raising only one of the
        // two sizes contradicts the other.
        QTest::newRow("stored size lies")
            << 24 << 10 << true << true << "sizes recorded do not match";
        QTest::newRow("compressed size past the end")
            << 20 << 1000000 << false << true << "runs past";
        QTest::newRow("compressed size short") << 20 << -5 << false << true << "ends too early";
        // The offset then points 3 bytes into the local header, where its signature is not found.
        QTest::newRow("local header offset") << 42 << 3 << false << false << "no local header";
        // Adding 1 changes the first letter, so the directory says `naps/bad.txt` while the local
        // header still says `maps/bad.txt`.
        QTest::newRow("name differs from the local header")
            << 46 << 1 << false << false << "local header gives another name";
        // The entry is stored, method 0, and adding 8 makes the central record call it deflated.
        // This needs `store` set: on a deflated entry the sum would be 16.
        QTest::newRow("method differs from the local header")
            << 10 << 8 << true << false << "local header gives another compression method";
        QTest::newRow("crc differs from the local header")
            << 16 << 1 << false << false << "local header gives another checksum";
        QTest::newRow("size differs from the local header")
            << 24 << 10 << false << false << "local header gives other sizes";
        QTest::newRow("compressed size differs from the local header")
            << 20 << -5 << false << false << "local header gives other sizes";
    }
    void refusesDamagedEntries() {
        QFETCH(int, field);
        QFETCH(int, delta);
        QFETCH(bool, store);
        QFETCH(bool, local);
        QFETCH(QString, reason);
        const QByteArray text = sampleText(500);
        QByteArray zip = testZipBytes({{"good.txt", "fine"}, {"maps/bad.txt", text, store}});
        const int rec = centralRecordOffset(zip, 1);
        QVERIFY(rec > 0);
        // The row that alters the local header's offset has `local` false, so where that offset is
        // read back below, it is still the true one.
        add32At(zip, rec + field, delta);
        // The local header holds the checksum and sizes two bytes before where the central
        // record does.
        if (local)
            add32At(zip, int(get32At(zip, rec + 42)) + field - 2, delta);

        auto z = openZip(zip);
        QVERIFY2(z.ok, z.error.c_str());
        // Taken from the parsed entry and not written out, because one row changes the name in the
        // central record.
        const std::string name = z.entries[1].name;
        MemorySink sink;
        std::string error;
        QVERIFY(!extractEntry(*z.source, z.layout, z.entries[1], sink, nullptr, &error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        // Even a failed extraction may have written something, but not beyond the size the
        // directory promised.
        QVERIFY(sink.bytes.size() <= z.entries[1].size);

        MemoryTarget target;
        const auto report = extractInto(z, target);
        QCOMPARE(report.problems.size(), size_t(1));
        // The report must give the same reason as the direct call above, with the entry's name in
        // front.
        QCOMPARE(report.problems[0], name + ": " + error);
        // One bad entry does not stop the others: the good file is committed and the damaged one
        // is missing.
        QVERIFY(target.files.count("good.txt"));
        QCOMPARE(target.files.size(), size_t(1));
        if (!local) {
            // `good.txt` lies at the top and needs no folder, so an entry in `folders` could only
            // be `maps`, made for the refused file.
            QCOMPARE(target.begun, std::set<std::string>{"good.txt"});
            QVERIFY(target.folders.empty());
        }
    }

    // With a data descriptor (flag bit 3) the local header may hold zeros for the checksum and
    // the sizes, and the central directory's count; values it does hold must still agree.
    void localHeadersMayDeferToADataDescriptor_data() {
        QTest::addColumn<bool>("deferred");
        QTest::addColumn<bool>("zeros");
        QTest::addColumn<int>("field"); // offset in the local header changed by one; 0 for none
        QTest::addColumn<QString>("reason"); // empty: extracted
        QTest::newRow("zeros, deferred") << true << true << 0 << "";
        QTest::newRow("values, deferred") << true << false << 0 << "";
        // Without the flag zeros are ordinary values, and the checksum is the first of them
        // reported as differing.
        QTest::newRow("zeros, not deferred") << false << true << 0 << "another checksum";
        // The flag excuses zeros only; a value that is there and differs is still refused.
        QTest::newRow("another crc, deferred") << true << false << 14 << "another checksum";
        QTest::newRow("another size, deferred") << true << false << 22 << "other sizes";
    }
    void localHeadersMayDeferToADataDescriptor() {
        QFETCH(bool, deferred);
        QFETCH(bool, zeros);
        QFETCH(int, field);
        QFETCH(QString, reason);
        const QByteArray text = sampleText(50);
        QByteArray zip = testZipBytes({{"maps/readme.txt", text}});
        const int rec = centralRecordOffset(zip, 0);
        const int local = int(get32At(zip, rec + 42));
        if (deferred) {
            // The flags are at offset 8 in the central record and 6 in the local header. Both get
            // the bit, so the two headers go on agreeing about it.
            zip[rec + 8] = char(zip[rec + 8] | 0x08);
            zip[local + 6] = char(zip[local + 6] | 0x08);
        }
        if (zeros)
            zip.replace(local + 14, 12, QByteArray(12, '\0'));
        // Only the local header is changed, 14 being its checksum and 22 its full size. The
        // central record stays true, so a refusal comes from the comparison.
        if (field)
            add32At(zip, local + field, 1);

        auto z = openZip(zip);
        QVERIFY2(z.ok, z.error.c_str());
        MemoryTarget target;
        const auto report = extractInto(z, target);
        if (reason.isEmpty()) {
            QVERIFY(report.complete());
            QCOMPARE(QByteArray::fromStdString(target.files["maps/readme.txt"]), text);
        } else {
            QCOMPARE(report.problems.size(), size_t(1));
            QVERIFY2(QString::fromStdString(report.problems[0]).contains(reason),
                     report.problems[0].c_str());
            QVERIFY(target.files.empty());
        }
    }

    void refusesADamagedDirectory_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray zip = testZipBytes({{"a.txt", "a"}, {"b.txt", "b"}});
        // The search runs from the back, as the end record is the last thing in the archive. Its
        // counts are at 8 and 10 and the directory's offset at 16.
        const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QByteArray hugeCount = zip;
        // Both counts become 65535 while the directory holds two records. No zip64 record is there
        // to explain the value, so opening must fail.
        hugeCount[end + 8] = hugeCount[end + 9] = hugeCount[end + 10] = hugeCount[end + 11] =
            char(0xFF);
        QByteArray directoryPastEnd = zip;
        put32At(directoryPastEnd, end + 16, 0x7FFFFFF0);
        // The end record is 22 bytes without a comment; losing three leaves its signature in place
        // but not all its fields.
        QByteArray cutShort = zip.left(zip.size() - 3);
        QTest::newRow("entry count far beyond the directory") << hugeCount;
        QTest::newRow("directory past the end") << directoryPastEnd;
        QTest::newRow("end record cut") << cutShort;
        QTest::newRow("not a zip") << QByteArray(500, 'z');
    }
    void refusesADamagedDirectory() {
        QFETCH(QByteArray, bytes);
        auto z = openZip(bytes);
        // The damage concerns the archive as a whole, so the refusal must come from opening it and
        // carry a message.
        QVERIFY(!z.ok);
        QVERIFY(!z.error.empty());
    }

    // Entries that share bytes make the whole archive refused, though each alone passes every
    // check of its own; entries side by side pass.
    void refusesOverlappingEntries_data() {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("apart");
        const QByteArray plain =
            testZipBytes({{"a.txt", sampleText(20), true}, {"b.txt", "b", true}});
        QTest::newRow("side by side") << plain << true;
        // An end record of 4 + 18 = 22 bytes with zero counts is a complete archive, and without
        // entries nothing can overlap.
        QTest::newRow("no entries") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true;
        QTest::newRow("a zip bomb's shared stream") << overlappingZip(0, 3, 1 << 20) << false;

        // A second central record for the first entry's local header.
        QByteArray twice = plain;
        const int first = centralRecordOffset(twice, 0);
        // A central record is 46 bytes plus its name, extra field and comment. Those three lengths
        // are 16 bits wide, so each 32-bit read is masked to drop the field after it.
        const int recordSize = 46 + int(get32At(twice, first + 28) & 0xFFFF) +
                               int(get32At(twice, first + 30) & 0xFFFF) +
                               int(get32At(twice, first + 32) & 0xFFFF);
        const int end = twice.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // The copy goes in front of the end record, which moves back by recordSize; the two
        // changes below therefore add that to `end`.
        twice.insert(end, twice.mid(first, recordSize));
        // One addition raises two adjacent 16-bit counts, each from 2 to 3. The directory's size
        // grows by the new record, while its offset stays as it was.
        add32At(twice, end + recordSize + 8, 0x00010001); // entries on this disk and in all
        add32At(twice, end + recordSize + 12, recordSize);
        QTest::newRow("two records for one local header") << twice << false;

        // The first entry's data said (in both headers) to take one byte of the next header.
        QByteArray intoNext = plain;
        const int record = centralRecordOffset(intoNext, 0);
        const int local = int(get32At(intoNext, record + 42));
        // Both sizes change in both headers, since stored data needs equal sizes and the headers
        // have to agree. Otherwise the entry would be refused for that and not for reaching into
        // its neighbour.
        for (int at : {record + 20, record + 24, local + 18, local + 22})
            add32At(intoNext, at, 1);
        QTest::newRow("data reaching into the next header") << intoNext << false;
    }
    void refusesOverlappingEntries() {
        QFETCH(QByteArray, zip);
        QFETCH(bool, apart);
        auto z = openZip(zip);
        QVERIFY2(z.ok, z.error.c_str());
        std::string error;
        for (const ZipEntry& entry : z.entries)
            QVERIFY2(checkEntryHeader(*z.source, z.layout, entry, nullptr, &error), error.c_str());
        // By this point each entry has passed its own header check, so a refusal here is due to
        // how the entries lie relative to one another.
        QCOMPARE(checkEntriesApart(*z.source, z.layout, z.entries, &error), apart);
        if (!apart)
            QVERIFY2(QString::fromStdString(error).contains("entries overlap"), error.c_str());
    }

    // The bomb is no bomb by accident: each entry really inflates to the shared stream and
    // more, so the archive writes its entries times its stream.
    void theZipBombInflatesEveryEntryInFull() {
        const int zeros = 1 << 20;
        const QByteArray bomb = overlappingZip(0, 3, zeros);
        // Under 3000 bytes of archive stand for more than 3 MiB of output, because the deflated
        // zeros are there once and are read three times.
        QVERIFY(bomb.size() < 3000);
        auto z = openZip(bomb);
        QVERIFY2(z.ok, z.error.c_str());
        MemoryTarget target;
        const auto report = extractInto(z, target);
        // extractAll is expected to finish this archive without a problem, so overlap has to be
        // looked for separately, with checkEntriesApart.
        QVERIFY(report.complete());
        QCOMPARE(report.extracted, size_t(3));
        // Each entry before the last adds the 40-byte header it quotes: the sizes are 1048576,
        // 1048616 and 1048656 bytes.
        for (const auto& file : target.files)
            QVERIFY(file.second.size() >= size_t(zeros));
    }

    // Unsafe names and symbolic links are reported and skipped; the rest is extracted; existing
    // files follow the overwrite mode.
    void extractsOnlyWhatIsSafe() {
        const QByteArray zip = testZipBytes({{"../escape.txt", "x"},
                                             {"baseq2/maps/ok.bsp", "map"},
                                             {"C:/Windows/evil.dll", "x"},
                                             {"baseq2/link", "/etc/passwd", false, true},
                                             {"baseq2/env/", QByteArray()},
                                             {"baseq2/old.txt", "new"}});
        auto z = openZip(zip);
        QVERIFY2(z.ok, z.error.c_str());
        MemoryTarget target;
        // Put there beforehand so that one entry meets an existing file. As extractInto runs
        // unattended, Confirm has to keep it.
        target.files["baseq2/old.txt"] = "old";
        const auto report = extractInto(z, target, OverwriteMode::Confirm);
        // The three are the parent path, the drive path and the link, reported in archive order,
        // so the link is the last of them.
        QCOMPARE(report.problems.size(), size_t(3));
        QVERIFY(QString::fromStdString(report.problems[0]).startsWith("../escape.txt: "));
        QVERIFY(QString::fromStdString(report.problems[2]).contains("symbolic link"));
        QCOMPARE(report.kept, size_t(1));
        QCOMPARE(target.files["baseq2/old.txt"], std::string("old"));
        QCOMPARE(target.files["baseq2/maps/ok.bsp"], std::string("map"));
        // The kept file and the new map are the only files; the skipped names have left nothing
        // under any path.
        QCOMPARE(target.files.size(), size_t(2));
        // A name that ends in a slash stands for a folder, so it is created although it has no
        // file in it.
        QVERIFY(target.folders.count("baseq2/env"));
        QVERIFY(!report.complete());
    }

    // A path the destination cannot hold is refused before its folder or file is begun.
    void aPathTheDestinationCannotHoldMakesNothing() {
        const QByteArray zip =
            testZipBytes({{"baseq2/maps/ok.bsp", "map"}, {"baseq2/a/long/way/down.txt", "x"}});
        auto z = openZip(zip);
        QVERIFY2(z.ok, z.error.c_str());
        MemoryTarget target;
        // The first path has 18 bytes and fits; the second has 26 and does not.
        target.longestPath = 20;
        const auto report = extractInto(z, target);
        QCOMPARE(report.problems,
                 std::vector<std::string>{"baseq2/a/long/way/down.txt: the path is too long here"});
        QCOMPARE(target.begun, std::set<std::string>{"baseq2/maps/ok.bsp"});
        // Folders are recorded as soon as they are asked for, so the absence of
        // `baseq2/a/long/way` shows that canHold was consulted first.
        QCOMPARE(target.folders, std::set<std::string>{"baseq2/maps"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSfxCore)
#include "test_sfx_core.moc"
