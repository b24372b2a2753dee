#pragma once
// The About box: the program's name and version, and links to its home page, its download page
// and its author.

#include <QDialog>

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
};
