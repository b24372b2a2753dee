// The small shared pieces of the core: the sorted list, the text-line rules, the path resolver,
// the bounded read of a file, and the message texts.
#include "core/filebytes.h"
#include "core/messages.h"
#include "core/pathresolver.h"
#include "core/sortedlist.h"
#include "core/textfile.h"
#include "support/testsupport.h"

#include <QFile>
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

    // Each row: a path below an install laid out with letter case, links and a file where a
    // folder could be; what it resolves to (empty: nothing) and whether that is a regular file.
    void resolverIgnoresLetterCase_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("file");
        QTest::newRow("other case, both separators") << "/baseq2/textures\\city/wall3.wal"
                                                     << "BaseQ2/Textures/City/Wall3.WAL" << true;
        QTest::newRow("a folder is no file") << "/BASEQ2/textures/city"
                                             << "BaseQ2/Textures/City" << false;
        QTest::newRow("missing") << "/baseq2/none.wal"
                                 << "" << false;
        QTest::newRow("exact name preferred") << "/BaseQ2/Two.wal"
                                              << "BaseQ2/Two.wal" << true;
        // Names that differ in letter case only, and links, are not on Windows' file systems.
        if (namesDifferInCaseOnly())
            QTest::newRow("exact name preferred, other form") << "/BaseQ2/two.WAL"
                                                              << "BaseQ2/two.WAL" << true;
        QTest::newRow("below a file") << "/baseq2/textures/city/wall3.wal/x"
                                      << "" << false;
        if (testsCanMakeLinks()) {
            QTest::newRow("link to a file") << "/baseq2/LINKED.wal"
                                            << "BaseQ2/linked.wal" << true;
            QTest::newRow("link to a folder walked") << "/baseq2/town/wall3.wal"
                                                     << "BaseQ2/Town/Wall3.WAL" << true;
            QTest::newRow("link that leads nowhere") << "/baseq2/gone.wal"
                                                     << "BaseQ2/gone.wal" << false;
        }
        QTest::newRow("dot and dot-dot parts")
            << "/baseq2/./textures/../textures/city/wall3.wal"
            << "BaseQ2/./Textures/../Textures/City/Wall3.WAL" << true;
    }
    void resolverIgnoresLetterCase() {
        QFETCH(QString, relative);
        QFETCH(QString, found);
        QFETCH(bool, file);
        QTemporaryDir dir;
        writeFile(dir.filePath("BaseQ2/Textures/City/Wall3.WAL"), "x");
        writeFile(dir.filePath("BaseQ2/Two.wal"), "x");
        if (namesDifferInCaseOnly())
            writeFile(dir.filePath("BaseQ2/two.WAL"), "x");
        if (testsCanMakeLinks()) {
            QVERIFY(QFile::link(dir.filePath("BaseQ2/Two.wal"), dir.filePath("BaseQ2/linked.wal")));
            QVERIFY(QFile::link(dir.filePath("BaseQ2/Textures/City"), dir.filePath("BaseQ2/Town")));
            QVERIFY(QFile::link(dir.filePath("BaseQ2/none"), dir.filePath("BaseQ2/gone.wal")));
        }
        PathResolver resolver;
        QCOMPARE(resolver.resolve(dir.path(), relative),
                 found.isEmpty() ? QString() : dir.filePath(found));
        QCOMPARE(resolver.isFile(dir.path(), relative), file);
        QCOMPARE(resolver.resolveFile(dir.path(), relative),
                 file ? dir.filePath(found) : QString());
        // A whole path finds the same.
        QCOMPARE(resolver.isFile(dir.path() + relative), file);
        // So does a root as the system writes it: with a drive letter and "\\" on Windows.
        PathResolver native;
        QCOMPARE(native.resolve(QDir::toNativeSeparators(dir.path()), relative),
                 found.isEmpty() ? QString() : dir.filePath(found));
    }

    // A resolver lists each folder once and answers from that listing for its life, so a file
    // that appears later is seen by the next command's resolver only.
    void resolverKeepsItsListings() {
        QTemporaryDir dir;
        writeFile(dir.filePath("baseq2/maps/a.bsp"), "x");
        PathResolver resolver;
        QVERIFY(resolver.isFile(dir.path(), "/baseq2/MAPS/A.bsp"));
        writeFile(dir.filePath("baseq2/maps/b.bsp"), "x");
        QVERIFY(!resolver.isFile(dir.path(), "/baseq2/maps/b.bsp"));
        QVERIFY(PathResolver().isFile(dir.path(), "/baseq2/maps/B.bsp"));
    }

    // A regular file is read whole up to the reader's limit, however it compares with the size
    // of one read; one byte more is too large.
    void regularFileReadUpToItsLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("empty") << qint64(0) << qint64(100);
        QTest::newRow("small") << qint64(440) << qint64(16 << 20);
        QTest::newRow("at the limit") << qint64(100) << qint64(100);
        QTest::newRow("a byte past the limit") << qint64(101) << qint64(100);
        QTest::newRow("several megabytes") << qint64(3 << 20) << qint64(4 << 20);
        QTest::newRow("megabytes past the limit") << qint64(3 << 20) << qint64(2 << 20);
    }
    void regularFileReadUpToItsLimit() {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        QByteArray bytes(qsizetype(size), '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeFile(dir.filePath("file"), bytes);
        const FileRead read = readRegularFile(dir.filePath("file"), limit);
        if (size > limit) {
            QCOMPARE(read.status, FileReadStatus::TooLarge);
            QCOMPARE(read.reason, QStringLiteral("it is larger than %1 bytes").arg(limit));
            QVERIFY(read.bytes.isEmpty());
        } else {
            QVERIFY(read.ok());
            QCOMPARE(read.bytes, bytes);
        }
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
