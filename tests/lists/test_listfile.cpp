// List files and the path rules of the list commands, without windows.
#include "lists/listfile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

// Checks reading and writing list files, and the rules that decide which paths the list commands
// accept. The file tests work on real files in a temporary folder made anew for each run, so rows
// cannot affect each other. The extension, sorting and install directory tests pass only strings
// and compare the answers with their tables. The test of dropped maps builds a small folder tree
// first, because its answers depend on which files exist.
class TestListsCore : public QObject {
    Q_OBJECT
private slots:
    void readsEveryLineEnd_data();
    void readsEveryLineEnd();
    void readFailsOnMissingOrDirectory();
    void writesCrLfAfterEveryLine_data();
    void writesCrLfAfterEveryLine();
    void writeFailsWhereAFolderStands();
    void extensionIgnoresCase_data();
    void extensionIgnoresCase();
    void insertsAtSortedPlace_data();
    void insertsAtSortedPlace();
    void insideInstallDirectory_data();
    void insideInstallDirectory();
    void droppedMapMustLieInMapDirectory();
};

void TestListsCore::readsEveryLineEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QStringList ab{QStringLiteral("a.bsp"), QStringLiteral("b.bsp")};
    // CR and LF together count as one line end, so no empty line appears between the names, and
    // the end after the last name starts no further line.
    QTest::newRow("crlf") << QByteArray("a.bsp\r\nb.bsp\r\n") << ab;
    QTest::newRow("lf") << QByteArray("a.bsp\nb.bsp") << ab;
    QTest::newRow("cr") << QByteArray("a.bsp\rb.bsp\r") << ab;
    // The length is given because QByteArray would otherwise stop at the NUL itself, and the row
    // would not test it: 7 + 7 bytes for two lines, 1 for the NUL, 7 for the line that must not be
    // read.
    QTest::newRow("nul ends the text") << QByteArray("a.bsp\r\nb.bsp\r\n\0c.bsp\r\n", 22) << ab;
    // An empty file is a successful read of no lines, not a failure and not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestListsCore::readsEveryLineEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dml"));
    writeFile(path, bytes);
    const std::optional<QStringList> read = readListFile(path);
    // A failed read gives no value. QVERIFY leaves the slot in that case, so the dereference below
    // is reached only with a list.
    QVERIFY(read);
    QCOMPARE(*read, lines);
}

void TestListsCore::readFailsOnMissingOrDirectory() {
    QTemporaryDir dir;
    QVERIFY(!readListFile(dir.filePath(QStringLiteral("missing.dml"))));
    // The path exists here but is a folder, so checking for existence alone would not be enough.
    QVERIFY(!readListFile(dir.path()));
}

void TestListsCore::writesCrLfAfterEveryLine_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                         << QByteArray("a\r\nb\r\n");
    QTest::newRow("none") << QStringList() << QByteArray();
}

void TestListsCore::writesCrLfAfterEveryLine() {
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dml"));
    // The old text is longer than either row's result (28 bytes against 6 or 0), so a write that
    // did not cut the file would leave a tail behind.
    writeFile(path, "old contents that are longer");
    QVERIFY(writeListFile(path, lines));
    QCOMPARE(readFile(path), bytes);
}

void TestListsCore::writeFailsWhereAFolderStands() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("taken.dml"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!writeListFile(folder, {QStringLiteral("a")}));
    // The refused write must also leave the folder in place rather than remove it to make room.
    QVERIFY(QFileInfo(folder).isDir());
    // A parent that is a file.
    const QString file = dir.filePath(QStringLiteral("plain"));
    writeFile(file, "x");
    QVERIFY(!writeListFile(file + QStringLiteral("/list.dml"), {QStringLiteral("a")}));
}

void TestListsCore::extensionIgnoresCase_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isDml");
    QTest::newRow("dml") << QStringLiteral("/x/maps.dml") << true;
    QTest::newRow("upper") << QStringLiteral("/x/MAPS.DML") << true;
    QTest::newRow("txt") << QStringLiteral("/x/maps.txt") << false;
    QTest::newRow("none") << QStringLiteral("/x/maps") << false;
    // Only the file name counts: the dot belongs to a folder, and "maps" has no extension.
    QTest::newRow("dot in folder") << QStringLiteral("/x.dml/maps") << false;
    QTest::newRow("longer") << QStringLiteral("/x/maps.dmlx") << false;
}

void TestListsCore::extensionIgnoresCase() {
    QFETCH(QString, path);
    QFETCH(bool, isDml);
    QCOMPARE(hasExtension(path, QStringLiteral("dml")), isDml);
}

void TestListsCore::insertsAtSortedPlace_data() {
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    const QStringList list{QStringLiteral("alpha.bsp"), QStringLiteral("Beta.bsp"),
                           QStringLiteral("gamma.bsp")};
    QTest::newRow("first") << list << QStringLiteral("Aa.bsp") << 0;
    // Without regard to case, "b." sorts before "Be", which gives 1. By character codes "Beta.bsp"
    // would come before "b.bsp".
    QTest::newRow("case ignored") << list << QStringLiteral("b.bsp") << 1;
    QTest::newRow("upper sorts with lower") << list << QStringLiteral("DELTA.bsp") << 2;
    QTest::newRow("last") << list << QStringLiteral("zz.map") << 3;
    // "beta.bsp" equals "Beta.bsp" at index 1, so the new name goes behind it, at 2.
    QTest::newRow("equal goes after") << list << QStringLiteral("beta.bsp") << 2;
    QTest::newRow("empty list") << QStringList() << QStringLiteral("a") << 0;
}

void TestListsCore::insertsAtSortedPlace() {
    QFETCH(QStringList, sorted);
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(sortedInsertIndex(sorted, name), index);
}

void TestListsCore::insideInstallDirectory_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("rel");
    QTest::newRow("itself") << "/games/q2"
                            << "/games/q2" << true << "";
    // A slash at the end of the root changes neither answer; the relative part stays empty.
    QTest::newRow("root with slash") << "/games/q2"
                                     << "/games/q2/" << true << "";
    QTest::newRow("below") << "/games/q2/baseq2/maps"
                           << "/games/q2" << true << "/baseq2/maps";
    // "/games/q2-old" starts with the text "/games/q2", so a bare prefix check would accept it.
    // The match has to end at a separator.
    QTest::newRow("sibling sharing a prefix") << "/games/q2-old"
                                              << "/games/q2" << false << "";
    QTest::newRow("below the sibling") << "/games/q2-old/baseq2"
                                       << "/games/q2" << false << "";
    QTest::newRow("above") << "/games"
                           << "/games/q2" << false << "";
    QTest::newRow("root text later in path") << "/backup/games/q2"
                                             << "/games/q2" << false << "";
    QTest::newRow("letter case counts") << "/Games/Q2/baseq2"
                                        << "/games/q2" << false << "";
    // Either separator is accepted, but the relative part comes back with forward slashes, the
    // form package entries use.
    QTest::newRow("backslashes") << "C:\\Games\\Quake2\\baseq2"
                                 << "C:\\Games\\Quake2" << true << "/baseq2";
    // Every path starts with the empty string, so an empty root needs its own answer: nothing is
    // inside it.
    QTest::newRow("no install dir") << "/games"
                                    << "" << false << "";
}

void TestListsCore::insideInstallDirectory() {
    QFETCH(QString, dir);
    QFETCH(QString, root);
    QFETCH(bool, inside);
    QFETCH(QString, rel);
    QCOMPARE(isInsideDirectory(dir, root), inside);
    // The relative part is compared only for folders inside the root; in the other rows "rel" is
    // just a filler.
    if (inside)
        QCOMPARE(relativeIncludeDir(dir, root), rel);
}

void TestListsCore::droppedMapMustLieInMapDirectory() {
    QTemporaryDir dir;
    const QString maps = dir.filePath(QStringLiteral("maps"));
    // Nothing here creates "maps" or "sub" beforehand, so the test relies on writeFile making
    // parent folders.
    writeFile(maps + QStringLiteral("/a.bsp"), "x");
    writeFile(maps + QStringLiteral("/B.MAP"), "x");
    writeFile(maps + QStringLiteral("/notes.txt"), "x");
    writeFile(maps + QStringLiteral("/sub/c.bsp"), "x");
    writeFile(dir.filePath(QStringLiteral("elsewhere.bsp")), "x");
    QVERIFY(isMapInDirectory(maps + QStringLiteral("/a.bsp"), maps));
    // Covers two things at once: the extension in upper case and a map directory given with a
    // slash at its end.
    QVERIFY(isMapInDirectory(maps + QStringLiteral("/B.MAP"), maps + QStringLiteral("/")));
    QVERIFY(!isMapInDirectory(maps + QStringLiteral("/notes.txt"), maps));
    // A map in a subfolder does not count; the file must lie directly in the map directory.
    QVERIFY(!isMapInDirectory(maps + QStringLiteral("/sub/c.bsp"), maps));
    QVERIFY(!isMapInDirectory(dir.filePath(QStringLiteral("elsewhere.bsp")), maps));
    // Folder and extension both fit, so only the absence of the file can make this false.
    QVERIFY(!isMapInDirectory(maps + QStringLiteral("/missing.bsp"), maps));
    // With no map directory set, even an existing map is refused.
    QVERIFY(!isMapInDirectory(maps + QStringLiteral("/a.bsp"), QString()));
}

// Starts the tests with a QCoreApplication, so they need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestListsCore)
#include "test_listfile.moc"
