/*
 * Words a scan's notes as one button text and keeps it cut to the button's width. setNotes stores
 * the list and shows or hides the button, then fitText elides what summary returns. A resize runs
 * fitText again from the full summary, so words cut in a narrow window come back when it widens.
 */
#include "ui/mainwindow/notesline.h"

#include <QStyle>
#include <QStyleOptionToolButton>

namespace tolvex {

NotesLine::NotesLine(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("NotesLine"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setIconSize(QSize(14, 14));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Click to read every note of the extended search's last scan"));
    hide();
}

void NotesLine::setNotes(const QStringList& notes) {
    m_notes = notes;
    setVisible(!m_notes.isEmpty());
    fitText();
}

QString NotesLine::summary() const {
    if (m_notes.isEmpty())
        return QString();
    const QString count =
        m_notes.size() == 1 ? QStringLiteral("1 note of the extended search")
                            : QStringLiteral("%1 notes of the extended search").arg(m_notes.size());
    return count + QStringLiteral(": ") + m_notes.first();
}

QSize NotesLine::sizeHint() const {
    return QSize(0, QToolButton::sizeHint().height());
}

QSize NotesLine::minimumSizeHint() const {
    return sizeHint();
}

void NotesLine::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    fitText();
}

void NotesLine::fitText() {
    // The room beside the icon, as the style lays the button out.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only the icon is measured below, so whatever the style adds to its width is the frame.
    option.text.clear();
    const int frame =
        style()->sizeFromContents(QStyle::CT_ToolButton, &option, iconSize(), this).width() -
        iconSize().width();
    // One average character is kept spare. A button narrower than icon and frame gives a negative
    // room, which counts as 0 in the cut.
    const int room = width() - iconSize().width() - frame - fontMetrics().averageCharWidth();
    setText(fontMetrics().elidedText(summary(), Qt::ElideRight, qMax(0, room)));
}

} // namespace tolvex
