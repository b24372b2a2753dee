// The small shared pieces of the core: the sorted list, the text-line rules, the path resolver,
// and the message texts.
#include "core/messages.h"
#include "core/pathresolver.h"
#include "core/sortedlist.h"
#include "core/textfile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

class TestCoreBasics : public QObject {
    Q_OBJECT
private slots:
    void sortedListKeepsFirstFormAndOrder() {
        SortedList list;
        QVERIFY(list.add(QStringLiteral("b/Wall.wal")));
        QVERIFY(list.add(QStringLiteral("A/x.wal")));
        QVERIFY(!list.add(QStringLiteral("B/WALL.WAL")));
        QVERIFY(list.add(QStringLiteral("c")));
        QCOMPARE(list.toStringList(),
                 QStringList({QStringLiteral("A/x.wal"), QStringLiteral("b/Wall.wal"),
                              QStringLiteral("c")}));
        QVERIFY(list.contains(QStringLiteral("a/X.WAL")));
        QVERIFY(list.remove(QStringLiteral("C")));
        QVERIFY(!list.remove(QStringLiteral("c")));
        QCOMPARE(list.size(), 2);
    }

    void textLinesSplitAtEveryLineEnd_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lf, last without end") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("empty inside kept") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        QTest::newRow("nul ends") << QByteArray("a\nb\0c\nd", 7) << QStringList{"a", "b"};
        QTest::newRow("blanks verbatim") << QByteArray(" a \n") << QStringList{" a "};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void textLinesSplitAtEveryLineEnd() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(splitTextLines(bytes), lines);
    }

    void textLinesWrittenWithCrLf() {
        QCOMPARE(joinTextLines({"a", "b"}), QByteArray("a\r\nb\r\n"));
        QCOMPARE(joinTextLines({}), QByteArray());
        QCOMPARE(trimControl(QStringLiteral("\t x y \r")), QStringLiteral("x y"));
    }

    void resolverIgnoresLetterCase() {
        QTemporaryDir dir;
        writeFile(dir.filePath("BaseQ2/Textures/City/Wall3.WAL"), "x");
        PathResolver resolver;
        QCOMPARE(resolver.resolve(dir.path(), "/baseq2/textures\\city/wall3.wal"),
                 dir.filePath("BaseQ2/Textures/City/Wall3.WAL"));
        QVERIFY(resolver.isFile(dir.path(), "/BASEQ2/textures/city/WALL3.wal"));
        QVERIFY(!resolver.isFile(dir.path(), "/baseq2/textures/city"));
        QVERIFY(resolver.resolve(dir.path(), "/baseq2/none.wal").isEmpty());
    }

    void unexpectedErrorGetsFullStop() {
        QCOMPARE(unexpectedErrorText("Unable to write to x"),
                 QStringLiteral("Unable to write to x."));
        QCOMPARE(unexpectedErrorText("Done."), QStringLiteral("Done."));
        QCOMPARE(unexpectedErrorText("ends in blank "), QStringLiteral("ends in blank "));
        QCOMPARE(messageKindTitle(MessageKind::Unexpected), QStringLiteral("Tolvex v1.0"));
    }
};

QTEST_GUILESS_MAIN(TestCoreBasics)
#include "test_core_basics.moc"
