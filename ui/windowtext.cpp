#include "ui/windowtext.h"

#include <QGroupBox>

#include <climits>

namespace tolvex {

QFont windowFont() {
    // No style hint: the windows' own faces (Arial of the titles) inherit it, and with one set
    // fontconfig would give them the generic face instead of their metric twin.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

void placeBelowTitle(QGroupBox* group) {
    const QList<QWidget*> controls =
        group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    int top = INT_MAX, bottom = INT_MIN;
    for (const QWidget* control : controls) {
        top = qMin(top, control->geometry().top());
        bottom = qMax(bottom, control->geometry().bottom());
    }
    const QRect inside = group->contentsRect();
    const int down = inside.top() - top;
    if (controls.isEmpty() || down <= 0)
        return;
    for (QWidget* control : controls)
        control->move(control->x(), control->y() + down);
    const int past = bottom + down - inside.bottom();
    if (past > 0)
        group->resize(group->width(), group->height() + past);
}

} // namespace tolvex
