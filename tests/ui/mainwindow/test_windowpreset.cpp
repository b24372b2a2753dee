// The window size presets: centred on the screen, truncated toward zero, never clamped.
#include "ui/mainwindow/windowpreset.h"

#include <QRect>
#include <QTest>

using namespace tolvex;

// Compares the whole rectangle from windowPresetBounds with a table of expected corners, so a
// changed size fails as much as a wrong position.
class TestWindowPreset : public QObject {
    Q_OBJECT
private slots:
    void presetCentresWithoutClamping_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("preset");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("640 on 1024x768") << QSize(1024, 768) << QSize(640, 480) << QPoint(192, 144);
        // (800 - 1024) / 2 is -112 and (600 - 768) / 2 is -84, so the overhang is equal on
        // opposite sides.
        QTest::newRow("1024 on 800x600")
            << QSize(800, 600) << QSize(1024, 768) << QPoint(-112, -84);
        // C++ integer division turns -1 / 2 into 0; rounding down would give -1.
        QTest::newRow("difference -1 truncates to 0")
            << QSize(639, 479) << QSize(640, 480) << QPoint(0, 0);
        QTest::newRow("difference 1 truncates to 0")
            << QSize(641, 481) << QSize(640, 480) << QPoint(0, 0);
        QTest::newRow("difference -3 gives -1")
            << QSize(797, 597) << QSize(800, 600) << QPoint(-1, -1);
    }
    void presetCentresWithoutClamping() {
        QFETCH(QSize, screen);
        QFETCH(QSize, preset);
        QFETCH(QPoint, topLeft);
        QCOMPARE(windowPresetBounds(screen, preset.width(), preset.height()),
                 QRect(topLeft, preset));
    }
};

QTEST_GUILESS_MAIN(TestWindowPreset)
#include "test_windowpreset.moc"
