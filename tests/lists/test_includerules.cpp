// Include rules: the placeholder in any letter case, the map base name, and applying and
// withdrawing rules on the custom list.
#include "lists/includerules.h"

#include <QTest>

using namespace tolvex;

// Checks how an include rule becomes entries of the custom list and how those entries are taken
// out again. Qt Test runs a slot once per row of the table filled by the slot of the same name
// with _data added. Base names are checked first, since they are what replaces the placeholder.
// Each run then builds its own SortedList, so no row depends on what another left behind.
class TestIncludeRules : public QObject {
    Q_OBJECT
private slots:
    void mapBaseName_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "q2dm1.bsp"
                               << "q2dm1";
        QTest::newRow("several dots: the last goes") << "my.map.bsp"
                                                     << "my.map";
        QTest::newRow("no dot") << "dm1"
                                << "dm1";
        QTest::newRow("dot first") << ".bsp"
                                   << "";
        // At most 99 characters go together with the last dot: here the dot and the 99 x are cut,
        // and "m" and "KEPT" close up to "mKEPT".
        QTest::newRow("more than 99 after the dot") << "m." + QString(99, 'x') + "KEPT"
                                                    << "mKEPT";
    }
    void mapBaseName() {
        QFETCH(QString, entry);
        // The namespace is spelled out because, inside this class, the plain name means the slot,
        // which takes no arguments.
        QTEST(tolvex::mapBaseName(entry), "base");
    }

    void apply_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QStringList>("entries");
        const QStringList maps{"ctf2.map", "dm1.bsp"};
        QTest::newRow("mixed case placeholder")
            << "/baseq2/maps/Readme_<Map>.txt" << maps
            << QStringList{"/baseq2/maps/Readme_ctf2.txt", "/baseq2/maps/Readme_dm1.txt"};
        QTest::newRow("separators kept as written")
            << "/baseq2/pics\\<MAP>.pcx" << maps
            << QStringList{"/baseq2/pics\\ctf2.pcx", "/baseq2/pics\\dm1.pcx"};
        QTest::newRow("twice in one rule")
            << "/<map>/<MAP>.txt" << QStringList{"Dm1.bsp"} << QStringList{"/Dm1/Dm1.txt"};
        // This map's base name is itself the placeholder, so replacing until none is left would
        // never end.
        QTest::newRow("inserted name not searched again")
            << "/x/<MAP>" << QStringList{"<MAP>.bsp"} << QStringList{"/x/<MAP>"};
        QTest::newRow("no placeholder: the rule once")
            << "/baseq2/readme.txt" << maps << QStringList{"/baseq2/readme.txt"};
        QTest::newRow("no placeholder, no maps")
            << "/baseq2/readme.txt" << QStringList{} << QStringList{"/baseq2/readme.txt"};
        // A rule with a placeholder gives one entry per map, so no maps means no entries, unlike
        // the plain rule above.
        QTest::newRow("placeholder, no maps")
            << "/baseq2/<MAP>.txt" << QStringList{} << QStringList{};
        // "dm1" and "DM1" expand to entries that differ only in letter case; the list keeps the
        // first.
        QTest::newRow("same base name twice gives one entry")
            << "/baseq2/maps/<MAP>.txt" << QStringList{"dm1.bsp", "DM1.map"}
            << QStringList{"/baseq2/maps/dm1.txt"};
        QTest::newRow("almost a placeholder")
            << "/baseq2/<MAP.txt" << maps << QStringList{"/baseq2/<MAP.txt"};
    }
    void apply() {
        QFETCH(QString, rule);
        QFETCH(QStringList, maps);
        SortedList customList;
        ApplyIncludeRule(rule, maps, customList);
        QTEST(customList.toStringList(), "entries");
    }

    // Withdrawing removes each expansion (whoever added it), letter case aside, and passes over
    // expansions that are not there.
    void withdraw() {
        // The first two maps expand to the same entry, so the second finds it already gone.
        const QStringList maps{"dm1.bsp", "DM1.map", "q2dm2.bsp"};
        SortedList customList;
        for (const char* entry : {"/baseq2/maps/DM1.bsp", "/baseq2/maps/q2dm2.bsp",
                                  "/baseq2/readme.txt", "/baseq2\\readme.txt", "/other"})
            customList.add(entry);
        WithdrawIncludeRule("/baseq2/maps/<map>.bsp", maps, customList);
        WithdrawIncludeRule("/BASEQ2/README.TXT", maps, customList);
        // Letter case is ignored but separators are not, so the entry with the backslash survives
        // the readme rule.
        QCOMPARE(customList.toStringList(), QStringList({"/baseq2\\readme.txt", "/other"}));
        WithdrawIncludeRule("/baseq2/<MAP>.pcx", {}, customList);
        QCOMPARE(customList.size(), 2);
    }

    void placeholderTest() {
        QVERIFY(HasMapPlaceholder("/a/<mAp>.txt"));
        QVERIFY(!HasMapPlaceholder("/a/MAP.txt"));
        QVERIFY(!HasMapPlaceholder("/a/< MAP>.txt"));
    }
};

QTEST_GUILESS_MAIN(TestIncludeRules)
#include "test_includerules.moc"
