/*
 * Shows a list of notes as one read-only text that can be selected and copied; the constructor
 * does all the work, and nothing is handed back when the dialog closes.
 */
#include "ui/formnotes.h"

#include "ui/windowtext.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolvex {

TFormNotes::TFormNotes(const QStringList& notes, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormNotes"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Extended Search Notes"));
    MemoNotes = new QPlainTextEdit(this);
    MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
    MemoNotes->setReadOnly(true);
    // Two notes "A" and "B" become "A", a blank line and "B"; an empty list leaves the box empty.
    MemoNotes->setPlainText(notes.join(QStringLiteral("\n\n")));
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setDefault(true);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoNotes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);
    resize(520, 300);
}

} // namespace tolvex
