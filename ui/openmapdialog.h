#pragma once
// The map picker: the map files of the default map directory, created once at start-up and shown
// again for every "Add" of the map list.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tolvex {

class FileListBox;
class FilterComboBox;

class TOpenMapDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOpenMapDialog(QWidget* parent = nullptr);

    // Lists the directory afresh with no selection; false when it cannot be entered.
    bool setDirectory(const QString& directory);
    // The names of the chosen files, top to bottom, without directory.
    QStringList selectedFileNames() const;

private:
    // The controls, each with its name as objectName (the two lists without the "1").
    QLabel* Label1 = nullptr;
    FileListBox* FileListBox1 = nullptr;
    FilterComboBox* FilterComboBox1 = nullptr;
    QPushButton* Button1 = nullptr; // "Open"
    QPushButton* Button2 = nullptr; // "Cancel"
};

} // namespace tolvex
