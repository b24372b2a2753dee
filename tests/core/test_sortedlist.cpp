// The sorted list puts its order together when walked: the order must be the comparison's, also
// after adds and deletes between walks, and the first letter-case form must stay.
#include "core/sortedlist.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace tolvex;

class TestSortedList : public QObject {
    Q_OBJECT
private slots:
    void walkFollowsTheComparisonThroughChanges() {
        QRandomGenerator random(7);
        const QString alphabet = QStringLiteral("aAbBzZ09_-./\\ ~()éÉß");
        SortedList list;
        QStringList firstForms; // what the list must hold, in any order
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 200; ++i) {
                QString text;
                for (int n = random.bounded(1, 6); n > 0; --n)
                    text += alphabet[random.bounded(alphabet.size())];
                const bool isNew =
                    std::none_of(firstForms.cbegin(), firstForms.cend(), [&](const QString& f) {
                        return f.toCaseFolded() == text.toCaseFolded();
                    });
                QCOMPARE(list.add(text), isNew);
                if (isNew)
                    firstForms << text;
            }
            for (int i = 0; i < 30 && !firstForms.isEmpty(); ++i) {
                const QString gone = firstForms.takeAt(random.bounded(firstForms.size()));
                // Deleted in other letter case where that case is plain ASCII.
                const bool ascii = std::all_of(gone.cbegin(), gone.cend(),
                                               [](QChar c) { return c.unicode() < 0x80; });
                QVERIFY(list.remove(ascii ? gone.toUpper() : gone));
            }
            QStringList expected = firstForms;
            std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
                return SortedList::KeyLess()(a.toCaseFolded(), b.toCaseFolded());
            });
            QCOMPARE(list.toStringList(), expected);
            QCOMPARE(list.size(), int(expected.size()));
            QStringList walked;
            for (const QString& text : list)
                walked << text;
            QCOMPARE(walked, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestSortedList)
#include "test_sortedlist.moc"
