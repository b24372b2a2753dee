#pragma once
// What the user left out of the package by choice: the patterns (each an entry left out from the
// grid, or one loaded from a left-out list file), to be read, taken back, saved and loaded.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace tolvex {

struct MainWindowContext;

class TFormLeftOut : public QDialog {
    Q_OBJECT
public:
    TFormLeftOut(MainWindowContext& context, QWidget* parent = nullptr);

    void BtnTakeBackClick();
    void BtnLoadClick();
    void BtnSaveClick();

signals:
    // The patterns changed: what is packed changed with them.
    void exclusionsChanged();

private:
    void showExclusions();
    void followSelection();

    MainWindowContext& m_context;
    // The controls, each with its name as objectName.
    QLabel* Label1 = nullptr;
    QListWidget* ListBoxLeftOut = nullptr;
    QPushButton *BtnTakeBack = nullptr, *BtnLoad = nullptr, *BtnSave = nullptr, *BtnClose = nullptr;
};

} // namespace tolvex
