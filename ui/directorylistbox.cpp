/*
 * Shows a directory as an indented chain of its parents followed by its sub-folders, and lists the
 * mounted volumes in a separate combo box. Entries carry their full path, so opening one hands
 * that path to setDirectory, which checks it, stores it, moves the process there, rebuilds the
 * list and then emits directoryChanged. The combo box reports a user's choice through driveChanged
 * and holds no link to the folder list, so a listener has to join the two.
 */
#include "ui/directorylistbox.h"

#include "core/platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tolvex {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentPerLevel = 2;

// Relative paths are resolved against the process's current directory, then "." and ".." are
// removed from the text: "/games/maps/../quake2/" becomes "/games/quake2". Symbolic links stay as
// written.
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QListWidgetItem* makeEntry(const QString& text, const QString& path, int depth,
                           QStyle::StandardPixmap icon) {
    auto* item = new QListWidgetItem(QApplication::style()->standardIcon(icon),
                                     QString(depth * kIndentPerLevel, u' ') + text);
    item->setData(kPathRole, path);
    return item;
}
} // namespace

// Fills the list directly instead of through setDirectory, so construction emits no
// directoryChanged.
DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("DirectoryListBox"));
    m_directory = cleanAbsolute(QDir::currentPath());
    refresh();
    // entryPath returns its own string before setDirectory runs; this matters because refresh
    // deletes the clicked item.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { setDirectory(entryPath(item)); });
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that flag is masked out; Ctrl+Enter and the
    // like still go to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QListWidgetItem* item = currentItem())
            setDirectory(entryPath(item));
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

QString DirectoryListBox::directory() const {
    return QDir::toNativeSeparators(m_directory);
}

QString DirectoryListBox::entryPath(const QListWidgetItem* item) {
    return QDir::toNativeSeparators(item->data(kPathRole).toString());
}

void DirectoryListBox::setDirectory(const QString& path) {
    const QString target = cleanAbsolute(path);
    // Tested before any state changes, so a bad path leaves the list and the process where they
    // were. Choosing the directory already shown still rebuilds and emits.
    if (!QFileInfo(target).isDir())
        return;
    m_directory = target;
    platform::setCurrentDirectory(m_directory);
    refresh();
    emit directoryChanged(directory());
}

void DirectoryListBox::refresh() {
    clear();
    // The chain from the root down: "/", "/games", "/games/quake2".
    QStringList chain;
    for (QDir dir(m_directory);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    // For "/games/quake2" the chain takes depths 0, 1 and 2, leaving 3 for the sub-folders, one
    // step deeper than their parent.
    int depth = 0;
    for (const QString& path : chain) {
        const QString name =
            QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        addItem(makeEntry(name, path, depth++, QStyle::SP_DirOpenIcon));
    }
    // Has to run before the sub-folders are added, while the last row is still the current
    // directory.
    setCurrentRow(count() - 1);
    const QDir current(m_directory);
    const QStringList folders =
        current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& folder : folders)
        addItem(makeEntry(folder, current.filePath(folder), depth, QStyle::SP_DirClosedIcon));
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("DriveComboBox"));
    // Mount points can be long; the box takes the width its window gives, the list opens wider.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    QStringList roots;
    // Containers bind-mount single files too; only folders can be browsed.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir() &&
            !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    roots.sort(Qt::CaseInsensitive);
    for (const QString& root : roots)
        addItem(QDir::toNativeSeparators(root), root);
    showDriveOf(QDir::currentPath());
    // activated comes from the user's choice, not from setCurrentIndex, so changes made in code do
    // not emit driveChanged.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit driveChanged(itemData(index).toString()); });
}

QString DriveComboBox::drive() const {
    return currentData().toString();
}

QString DriveComboBox::rootOf(const QString& path) {
    return QStorageInfo(path).rootPath();
}

// The root is compared as text with the result of rootOf, so pass it in the "/" form stored as
// item data, not the displayed text.
QString DriveComboBox::currentDirectoryOn(const QString& root) {
    const QString here = QDir::currentPath();
    if (rootOf(here) == root)
        return here;
#ifdef Q_OS_WIN
    // "D:" alone names that drive's current directory, which the system keeps for each drive.
    if (root.size() >= 2 && root[1] == u':') {
        const wchar_t drive[] = {wchar_t(root[0].unicode()), L':', L'\0'};
        wchar_t full[MAX_PATH + 1];
        const DWORD length = GetFullPathNameW(drive, MAX_PATH + 1, full, nullptr);
        // Zero means failure, and a value above MAX_PATH is the buffer size wanted, not the length
        // of a path; both fall back to the root.
        if (length > 0 && length <= MAX_PATH) {
            const QString current =
                QDir::fromNativeSeparators(QString::fromWCharArray(full, int(length)));
            if (QFileInfo(current).isDir())
                return current;
        }
    }
#endif
    return root;
}

void DriveComboBox::showDriveOf(const QString& path) {
    const QSignalBlocker quiet(this);
    // A volume absent from the list gives -1, and the selection stays as it was.
    const int index = findData(rootOf(path));
    if (index >= 0)
        setCurrentIndex(index);
}

} // namespace tolvex
