#pragma once
// One line under the package contents that says what the extended search noted at the last scan
// (a name pointing outside the game folder, a damaged pak, ...): the count and the first note,
// cut to the line's width. A click opens them all. Hidden while there are none, so the window
// is as laid out whenever the search has nothing to say.

#include <QStringList>
#include <QToolButton>

namespace tolvex {

class NotesLine : public QToolButton {
    Q_OBJECT
public:
    explicit NotesLine(QWidget* parent = nullptr);

    // The notes of a scan, in place of the ones before.
    void setNotes(const QStringList& notes);
    const QStringList& notes() const { return m_notes; }
    // What the line says in full, before it is cut to its width.
    QString summary() const;

    // The line takes the width its panel gives; its text never asks for more.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    QStringList m_notes;
};

} // namespace tolvex
