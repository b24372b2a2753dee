#pragma once
// The include dialog: pick files below the game install directory, or type an include rule.
// Created for one "Add" of the include list and destroyed after it closes; the caller takes the
// rules it produced.

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLineEdit;
class QTextEdit;
class QPushButton;

namespace tolvex {

class DirectoryListBox;
class FileListBox;
class FilterComboBox;
class MessageSink;

class TFormInclude : public QDialog {
    Q_OBJECT
public:
    TFormInclude(const QString& gameInstallDir, MessageSink& messages, QWidget* parent = nullptr);

    // After OK: the rules to append to the include list, in order. A typed rule (one) is applied
    // over the map list; rules made from picked files are added to the custom list as they are.
    QStringList rules() const { return m_rules; }
    bool rulesAreTyped() const { return m_typed; }

    // The current directory relative to the install directory, "/" before each part; empty at
    // the install directory itself.
    QString includeRelDir() const { return m_includeRelDir; }

    void DirectoryListBoxChange(const QString& directory);
    void MemoSorryClick();
    void BtnAddClick();
    void BtnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSorry(bool sorry);

    // The controls, each with its name as objectName (the three browsing lists without the "1").
    DirectoryListBox* DirectoryListBox1 = nullptr;
    FileListBox* FileListBox1 = nullptr;
    FilterComboBox* FilterComboBox1 = nullptr;
    QTextEdit* MemoSorry = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* EditRule = nullptr;
    QPushButton* BtnAdd = nullptr;
    QTextEdit* MemoUsage = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    QString m_installDir;
    MessageSink& m_messages;
    QString m_includeRelDir;
    QStringList m_rules;
    bool m_typed = false;
};

} // namespace tolvex
