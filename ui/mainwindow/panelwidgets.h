#pragma once
// Small builders for the main window's controls, so that each panel reads as its layout.

#include <QList>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace tolvex {

// A flat panel (no outer bevel) with the given objectName.
QFrame* flatPanel(QWidget* parent, const char* name);
// A box layout with the given margin all round and no spacing.
QBoxLayout* tightLayout(QBoxLayout* layout, int margin = 0);
// A speed button of 41 by 17 pixels that takes no keyboard focus.
QToolButton* speedButton(QWidget* parent, const char* name, const char* caption, int left, int top);
// Check boxes and push buttons are left out of the Tab order but take focus when clicked.
QCheckBox* optionBox(QWidget* parent, const char* name, const char* caption, int top, bool ticked);
QPushButton* listButton(QWidget* parent, const char* name, const char* caption, int top);
// A list box with several entries selectable.
QListWidget* listBox(QWidget* parent, const char* name, const char* hint);
// The buttons of a list take no keyboard focus, so the list answers the keys of their commands
// while it has the focus: Insert adds, Delete deletes, Ctrl+O loads, Ctrl+S saves, each as a
// click of its button (nothing while the button is disabled).
void bindListCommandKeys(QListWidget* list, QAbstractButton* add, QAbstractButton* remove,
                         QAbstractButton* load, QAbstractButton* save);

// The rows selected in a list box, ascending.
QList<int> selectedRows(const QListWidget* list);
// Deletes these rows (ascending) from a list box; the other rows keep their selection.
void deleteRows(QListWidget* list, const QList<int>& ascendingRows);

} // namespace tolvex
