#pragma once
// The map picker: the files of the default map directory, created once at start-up.

#include <QDialog>

class TOpenMapDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOpenMapDialog(QWidget* parent = nullptr);
};
