#include "ui/mainwindow/windowpreset.h"

namespace tolvex {

QRect windowPresetBounds(const QSize& screen, int width, int height) {
    // Integer division of C++ truncates toward zero, which is the rule: -1 / 2 is 0.
    const int left = (screen.width() - width) / 2;
    const int top = (screen.height() - height) / 2;
    return QRect(left, top, width, height);
}

} // namespace tolvex
