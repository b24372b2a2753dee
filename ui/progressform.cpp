/*
 * Shows a packing run in a window of fixed layout that takes no part in the run itself. Reports
 * come in through apply, which touches just the controls whose values changed, and the Cancel
 * button goes out as a signal for the owner to act on. The window never closes itself, so its
 * owner has to take it down.
 */
#include "ui/progressform.h"

#include "ui/windowtext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace tolvex {

namespace {

QLabel* label(QWidget* parent, const char* name, const char* text, int left, int top, int width) {
    auto* l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(left, top, width, 16);
    return l;
}

// The right edge is 56 + 297 = 353, the same as that of the Cancel button (278 + 75).
QProgressBar* bar(QWidget* parent, const char* name, int top) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(kProgressBarMin, kProgressBarMax);
    b->setValue(kProgressBarMin);
    b->setTextVisible(false);
    b->setGeometry(56, top, 297, 16);
    return b;
}

} // namespace

TProgressForm::TProgressForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ProgressForm"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Packing into ZIP"));
    setFixedSize(364, 135);
    // Needs the fixed size set above, as rect() is taken from it. On an available area of 1920 by
    // 1040 at the origin the centres are (959, 519) and (181, 67), so the window goes to (778,
    // 452).
    move(screen()->availableGeometry().center() - rect().center());

    Label1 = label(this, "Label1", "Current being zipped:", 8, 6, 200);
    FileBeingZipped = label(this, "FileBeingZipped", "Wait...", 8, 24, 313);
    Label2 = label(this, "Label2", "Current", 8, 46, 45);
    ProgressBar1 = bar(this, "ProgressBar1", 46);
    Label3 = label(this, "Label3", "Total", 8, 68, 45);
    ProgressBar2 = bar(this, "ProgressBar2", 68);

    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(278, 89, 75, 23);
    // Disabled before the signal goes out, so one window asks for cancelling at most once; nothing
    // in this class enables the button again.
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        BtnCancel->setEnabled(false);
        emit cancelRequested();
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 116, 364, 19);
    const int widths[2] = {150, 200};
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(m_panels[i]);
    }
}

// An unset field means "no change" and leaves its control as it is. A bar value outside the range
// given in bar() is ignored by QProgressBar.
void TProgressForm::apply(const PackProgressUpdate& update) {
    if (update.fileBeingZipped)
        FileBeingZipped->setText(*update.fileBeingZipped);
    if (update.currentBar)
        ProgressBar1->setValue(*update.currentBar);
    if (update.totalBar)
        ProgressBar2->setValue(*update.totalBar);
    if (update.totalSizePanel)
        m_panels[0]->setText(*update.totalSizePanel);
    if (update.fileCountPanel)
        m_panels[1]->setText(*update.fileCountPanel);
}

// The index must be 0 (total size) or 1 (file count); it is not checked.
QString TProgressForm::panelText(int panel) const {
    return m_panels[panel]->text();
}

// This refuses close() called from code as well. The owner uses hide(), done() or deletion, which
// do not ask here.
void TProgressForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace tolvex
