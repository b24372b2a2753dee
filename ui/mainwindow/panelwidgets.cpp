/*
 * Builds small named widgets with shared settings and gives list boxes their command keys and row
 * handling. The buttons and tick boxes get fixed pixel positions within their parent, while panels
 * and lists are left for the caller to place. selectedRows returns rows in the ascending order
 * that deleteRows expects.
 */
#include "ui/mainwindow/panelwidgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <utility>

namespace tolvex {

QFrame* flatPanel(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Returns the layout it was given, so a call can wrap the creation of one.
QBoxLayout* tightLayout(QBoxLayout* layout, int margin) {
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    return layout;
}

QToolButton* speedButton(QWidget* parent, const char* name, const char* caption, int left,
                         int top) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QLatin1String(caption));
    // A click leaves the keyboard focus where it was, for instance in a list.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, 41, 17);
    return button;
}

QCheckBox* optionBox(QWidget* parent, const char* name, const char* caption, int top, bool ticked) {
    auto* box = new QCheckBox(QLatin1String(caption), parent);
    box->setObjectName(QLatin1String(name));
    // A click gives the focus, but Tab passes the box by.
    box->setFocusPolicy(Qt::ClickFocus);
    box->setChecked(ticked);
    box->setGeometry(12, top, 120, 17);
    return box;
}

QPushButton* listButton(QWidget* parent, const char* name, const char* caption, int top) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::ClickFocus);
    button->setGeometry(7, top, 51, 17);
    return button;
}

QListWidget* listBox(QWidget* parent, const char* name, const char* hint) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setToolTip(QLatin1String(hint));
    return list;
}

// Each key clicks its button, so key and mouse run the same code and a disabled button ignores
// both.
void bindListCommandKeys(QListWidget* list, QAbstractButton* add, QAbstractButton* remove,
                         QAbstractButton* load, QAbstractButton* save) {
    const std::pair<QKeySequence, QAbstractButton*> keys[] = {{Qt::Key_Insert, add},
                                                              {Qt::Key_Delete, remove},
                                                              {QKeySequence::Open, load},
                                                              {QKeySequence::Save, save}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(key, list);
        // The key works only while this very list has the focus, so several lists in one window
        // can use the same keys without clashing.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}

QList<int> selectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Goes from the last row up, since taking a row shifts those below it: for rows 1 and 3, taking 1
// first would turn 3 into 2. Rows out of range are skipped, but a row must not be given twice, or
// the one that moved into its place goes too. takeItem hands the item over, hence the delete.
void deleteRows(QListWidget* list, const QList<int>& ascendingRows) {
    for (auto it = ascendingRows.crbegin(); it != ascendingRows.crend(); ++it)
        if (*it >= 0 && *it < list->count())
            delete list->takeItem(*it);
}

} // namespace tolvex
