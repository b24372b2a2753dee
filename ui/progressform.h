#pragma once
// The packing progress window: the file being added, a bar for it and one for the whole add,
// the total size and the number of files, and a Cancel button that stops the run.

#include "packaging/packprogress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace tolvex {

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner);

    // Puts the changes of one progress report on the window.
    void apply(const PackProgressUpdate& update);
    QString panelText(int panel) const;

signals:
    void cancelRequested();

protected:
    // The window closes only when the run is over: no close button, Escape does nothing.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls, each with its name as objectName.
    QLabel *Label1 = nullptr, *FileBeingZipped = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr, *ProgressBar2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* BtnCancel = nullptr;
    QLabel* m_panels[2] = {nullptr, nullptr};
};

} // namespace tolvex
