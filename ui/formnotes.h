#pragma once
// The notes of the extended search at the last scan, in full: opened from the main window's
// notes line, read (and copied) at leisure, closed with Close or Escape.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace tolvex {

class TFormNotes : public QDialog {
    Q_OBJECT
public:
    TFormNotes(const QStringList& notes, QWidget* parent = nullptr);

private:
    // The controls, each with its name as objectName.
    QPlainTextEdit* MemoNotes = nullptr;
    QPushButton* BtnClose = nullptr;
};

} // namespace tolvex
