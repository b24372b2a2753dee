#include "ui/formupdate.h"

#include "ui/windowtext.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace tolvex {

TFormUpdate::TFormUpdate(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FormUpdate"));
    setFont(windowFont());
    setFixedSize(303, 71);
    // It only reports progress: the main window keeps the keyboard focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    Msg1 = new QLabel(this);
    Msg1->setObjectName(QStringLiteral("Msg1"));
    Msg1->setGeometry(7, 4, 289, 17);
    Msg2 = new QLabel(this);
    Msg2->setObjectName(QStringLiteral("Msg2"));
    Msg2->setGeometry(7, 22, 289, 17);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(7, 44, 289, 16);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimum(0);
}

void TFormUpdate::begin(const QString& caption, const QString& message1, int maximum) {
    setWindowTitle(caption);
    Msg1->setText(message1);
    Msg2->clear();
    m_message2.clear();
    m_position = 0;
    // A bar whose maximum is 0 would show as busy in Qt; a range of one keeps it an empty bar.
    ProgressBar->setMaximum(qMax(maximum, 1));
    ProgressBar->setValue(0);
    if (!isVisible()) {
        // Centred on the screen, not over the main window.
        QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen)
            move(screen->geometry().center() - rect().center());
    }
    show();
    repaint();
    m_sinceRepaint.invalidate();
}

void TFormUpdate::step(const QString& message2, int position) {
    m_message2 = message2;
    m_position = position;
    // Painting every step of a long refresh would cost more than the work itself, and so would
    // laying out the label's text anew each time; a few frames a second look the same to the
    // user, so the controls change only when the window is painted.
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kRepaintIntervalMs)
        showNow();
}

void TFormUpdate::showNow() {
    Msg2->setText(m_message2);
    ProgressBar->setValue(qMin(m_position, ProgressBar->maximum()));
    repaint();
    m_sinceRepaint.start();
}

void TFormUpdate::end() {
    hide();
}

} // namespace tolvex
