#include <QTest>
class TestSfxProgram : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestSfxProgram)
#include "test_sfx_program.moc"
