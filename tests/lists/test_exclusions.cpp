// Exclusion patterns: which package entries each leaves out, over a map list.
#include "lists/exclusions.h"

#include <QTest>

using namespace tolvex;

class TestExclusions : public QObject {
    Q_OBJECT
private slots:
    // An entry as the package lists it, separators and letter case aside; "*" within one folder;
    // "<MAP>" for any map's base name (none with no maps); everything else literally.
    void patternsLeaveOutWhatTheyName_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("leftOut");
        const QString wall = "/baseq2/textures/city/wall.wal";
        QTest::newRow("the entry itself") << wall << wall << true;
        QTest::newRow("other letter case") << "/BaseQ2/Textures/City/WALL.wal" << wall << true;
        QTest::newRow("backslashes") << "\\baseq2\\textures\\city\\wall.wal" << wall << true;
        QTest::newRow("no leading separator") << "baseq2/textures/city/wall.wal" << wall << true;
        QTest::newRow("another entry") << "/baseq2/textures/city/wall2.wal" << wall << false;
        QTest::newRow("a folder is no entry") << "/baseq2/textures/city" << wall << false;
        QTest::newRow("star in a folder") << "/baseq2/textures/city/*.wal" << wall << true;
        QTest::newRow("star stays in its folder") << "/baseq2/textures/*.wal" << wall << false;
        QTest::newRow("star for a folder") << "/baseq2/textures/*/wall.wal" << wall << true;
        QTest::newRow("star for nothing") << "/baseq2/textures/city/wall*.wal" << wall << true;
        QTest::newRow("dot is no wildcard") << "/baseq2/textures/city/wall.w?l" << wall << false;
        QTest::newRow("brackets are literal") << "/baseq2/env/[a]*"
                                              << "/baseq2/env/[a]up.tga" << true;
        QTest::newRow("a map's name") << "/baseq2/maps/<MAP>.bsp"
                                      << "/baseq2/maps/DM1.bsp" << true;
        QTest::newRow("the other map's") << "/baseq2/maps/<map>.bsp"
                                         << "/baseq2/maps/my.ctf.bsp" << true;
        QTest::newRow("no map's name") << "/baseq2/maps/<MAP>.bsp"
                                       << "/baseq2/maps/dm2.bsp" << false;
        QTest::newRow("a map's name and a star") << "/baseq2/levelshots/<MAP>*"
                                                 << "/baseq2/levelshots/dm1_night.pcx" << true;
    }
    void patternsLeaveOutWhatTheyName() {
        QFETCH(QString, pattern);
        QFETCH(QString, entry);
        QFETCH(bool, leftOut);
        const ExclusionMatcher matcher({pattern}, {"dm1.bsp", "my.ctf.map"});
        QCOMPARE(matcher.patternOf(entry) == 0, leftOut);
    }

    // The first pattern that names an entry is the one that leaves it out; without maps a
    // placeholder names nothing.
    void theFirstPatternCounts() {
        const ExclusionMatcher matcher(
            {"/baseq2/maps/<MAP>.bsp", "/baseq2/env/*", "/baseq2/env/sky_up.tga"}, {});
        QCOMPARE(matcher.patternOf("/baseq2/maps/dm1.bsp"), -1);
        QCOMPARE(matcher.patternOf("/baseq2/env/sky_up.tga"), 1);
        QCOMPARE(matcher.patternOf("/baseq2/env/other.tga"), 1);
        QVERIFY(ExclusionMatcher({}, {"dm1.bsp"}).isEmpty());
        QCOMPARE(exclusionKey("\\BaseQ2/x.WAL"), exclusionKey("/baseq2/x.wal"));
    }
};

QTEST_APPLESS_MAIN(TestExclusions)
#include "test_exclusions.moc"
