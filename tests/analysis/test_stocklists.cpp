// The stock lists: the line rules, the lookup, the warnings for missing files and where the
// lists are looked up.
#include "analysis/stocklists.h"
#include "core/messages.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

// Most tests load from one given folder with loadStockListsFrom(); the last uses LoadStockLists(),
// which also falls back to the shipped lists. RecordingSink keeps the warnings so that their text
// and order can be compared.
class TestStockLists : public QObject {
    Q_OBJECT
private slots:
    void stockListsFollowTheLineRules_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("crlf") << QByteArray("city1\r\nunit1_\r\n")
                              << QStringList{"city1", "unit1_"};
        QTest::newRow("lf") << QByteArray("city1\nunit1_\n") << QStringList{"city1", "unit1_"};
        // A lone CR ends a line too, and a last line without an end still counts.
        QTest::newRow("cr, last line without end")
            << QByteArray("city1\runit1_") << QStringList{"city1", "unit1_"};
        // The length is given because a plain literal would be cut at the NUL, and the text behind
        // it would never reach the file.
        QTest::newRow("nul ends the text")
            << QByteArray("city1\nunit1_\0space\n", 19) << QStringList{"city1", "unit1_"};
        // Case, the trailing blank and the empty line all survive loading; ignoring case is left
        // to the lookup.
        QTest::newRow("verbatim, empty inside kept")
            << QByteArray("CITY1 \n\nUnit1_\n") << QStringList{"CITY1 ", "", "Unit1_"};
        // No bytes give no entries, not one empty entry.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void stockListsFollowTheLineRules() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        // The same bytes go into all three files, so one expected list checks that they share the
        // rules.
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
        // The second entry ends in a blank and the third is empty; neither may match the names
        // asked for below.
        list.setEntries(
            {QStringLiteral("World/Gun.WAV"), QStringLiteral("e1u1/floor1_3.wal "), QString()});
        QVERIFY(list.contains(QStringLiteral("world/gun.wav")));
        QVERIFY(!list.contains(QStringLiteral("e1u1/floor1_3.wal")));
        // The whole entry must match: neither its beginning nor its tail is enough.
        QVERIFY(!list.contains(QStringLiteral("world/gun")));
        QVERIFY(!list.contains(QStringLiteral("orld/gun.wav")));
    }

    void missingStockListsWarnInOrder() {
        QTemporaryDir dir;
        StockLists lists;
        RecordingSink sink;
        loadStockListsFrom(dir.path(), lists, sink);
        QCOMPARE(sink.lines(), QStringList({"Warning: File skys.txt access error",
                                            "Warning: File sounds.txt access error",
                                            "Warning: File textures.txt access error"}));
        writeFile(dir.filePath(QStringLiteral("skys.txt")), "a\n");
        writeFile(dir.filePath(QStringLiteral("textures.txt")), "b\n");
        // Cleared so that the next comparison sees the second load's warnings alone.
        sink.entries.clear();
        loadStockListsFrom(dir.path(), lists, sink);
        QCOMPARE(sink.lines(), QStringList({"Warning: File sounds.txt access error"}));
        QCOMPARE(lists.sky.entries(), QStringList({"a"}));
        // A missing file leaves its list empty and does not stop the others from loading.
        QVERIFY(lists.sound.entries().isEmpty());
    }

    void programDirListsComeBeforeTheShippedOnes() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("sounds.txt")), "mine.wav\n");
        StockLists lists;
        RecordingSink sink;
        LoadStockLists(dir.path(), lists, sink);
        // The other two come from the data folder beside the program: no warning.
        QVERIFY2(sink.entries.isEmpty(), qPrintable(sink.lines().join(u'\n')));
        // The folder's own list replaces the shipped one; the two are not merged.
        QCOMPARE(lists.sound.entries(), QStringList({"mine.wav"}));
        // The shipped contents may change, so it is enough that something was loaded.
        QVERIFY(!lists.sky.entries().isEmpty());
        QVERIFY(!lists.texture.entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStockLists)
#include "test_stocklists.moc"
