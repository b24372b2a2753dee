#pragma once
// Small folder-browsing widgets for the directory pickers.

#include <QComboBox>
#include <QListWidget>

namespace tolvex {

// The folder list: the path from the root down to the current directory, then the sub-folders
// of the current directory. Opening an entry (double-click or Enter) makes it the current
// directory; a single click only highlights it, whatever the style's habit. The list starts at the
// process's current directory, and every change of its directory also becomes the process's current
// directory.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The current directory, with the platform's separators.
    QString directory() const;
    // Moves to an existing directory (a path that names none is ignored) and emits
    // directoryChanged.
    void setDirectory(const QString& path);
    // Reads the sub-folders again, staying in the current directory.
    void refresh();

    // The full path an entry stands for.
    static QString entryPath(const QListWidgetItem* item);

signals:
    void directoryChanged(const QString& directory);

protected:
    // Enter opens the current entry and goes no further: the picker's OK is not pressed by it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_directory; // clean absolute path with "/"
};

// The drives: the roots of the mounted file systems (on Windows the drive letters).
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    QString drive() const;
    // Shows the drive that holds `path` (without emitting driveChanged).
    void showDriveOf(const QString& path);

    // The root that holds `path`.
    static QString rootOf(const QString& path);
    // The drive's current directory, where choosing the drive goes: where the process is, when
    // that lies on the drive; otherwise on Windows the directory the system keeps as that
    // drive's current one; else the drive's root.
    static QString currentDirectoryOn(const QString& root);

signals:
    // The user chose another drive.
    void driveChanged(const QString& root);
};

} // namespace tolvex
