#pragma once
// The include list of the main window (PanelRBL): its heading, the list and the five buttons to
// its right. The list shows the session's include list; each command changes the session (which
// keeps the custom list in step at once) and then the list the same way.

#include <QFrame>

class QLabel;
class QListWidget;
class QPushButton;

namespace tolvex {

struct MainWindowContext;

class IncludeListPanel : public QFrame {
    Q_OBJECT
public:
    IncludeListPanel(MainWindowContext& context, QWidget* parent);

    void BtnAddClick();
    void BtnDeleteClick();
    void BtnClearClick();
    void BtnLoadClick();
    void BtnSaveClick();
    // "Delete", "Save" and "Clear" enabled exactly when the include list is not empty.
    void UpdateIncludeListButtons();
    // Start-up: the three disabled until the list has lines.
    void disableListButtons();
    // Shows the session's include list anew, after it was changed other than through this
    // panel.
    void showIncludeList();

signals:
    // The custom list changed through the include list: the window refreshes the package view.
    void packageChanged();

private:
    MainWindowContext& m_context;
    QFrame *m_panelRBLL = nullptr, *m_panelRBLR = nullptr;
    QLabel* m_title = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_clear = nullptr, *m_load = nullptr,
                *m_save = nullptr;
};

} // namespace tolvex
