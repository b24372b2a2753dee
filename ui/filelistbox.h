#pragma once
// A list of the normal files of one directory that match a mask, and a filter box that sets
// that mask. Used by the map picker and the include dialog.

#include <QComboBox>
#include <QListWidget>

namespace tolvex {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // Masks separated by ";", such as "*.bsp;*.map"; letter case ignored.
    void setMask(const QString& mask);
    QString mask() const { return m_mask; }
    // Lists the directory afresh; false (and an empty list) when it cannot be entered.
    bool setDirectory(const QString& directory);
    QString directory() const { return m_directory; }
    // Reads the directory again; the selection is dropped.
    void refresh();

    // The names of the selected files, top to bottom, without directory.
    QStringList selectedFileNames() const;
    // Selects the files of these names (tests and keyboard-free use); others are deselected.
    void selectFileNames(const QStringList& names);

private:
    QString m_directory;
    QString m_mask = QStringLiteral("*.*");
};

class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    // Display text and mask pairs: "Text|mask|Text|mask". The first pair is chosen.
    void setFilter(const QString& pairs);
    // The list whose mask follows the chosen pair.
    void setFileList(FileListBox* list);
    QString mask() const;

private:
    void applyMask();

    QStringList m_masks;
    FileListBox* m_fileList = nullptr;
};

} // namespace tolvex
