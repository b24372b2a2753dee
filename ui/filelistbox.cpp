/*
 * Lists the files of one directory that match a mask, and lets a combo box supply that mask.
 * Changes of directory or mask both go through refresh, which rebuilds the list from disk. The
 * combo box keeps its masks in step with its entries by index and pushes the chosen one to the
 * attached list.
 */
#include "ui/filelistbox.h"

#include <QDir>
#include <QFileIconProvider>
#include <QSet>

namespace tolvex {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
}

void FileListBox::setMask(const QString& mask) {
    m_mask = mask;
    refresh();
}

bool FileListBox::setDirectory(const QString& directory) {
    m_directory = directory;
    refresh();
    return !directory.isEmpty() && QDir(directory).exists();
}

void FileListBox::refresh() {
    clear();
    if (m_directory.isEmpty())
        return;
    QDir dir(m_directory);
    if (!dir.exists())
        return;
    // Normal files only: no hidden files, no directories; "*.*" is every file, as users expect.
    QStringList masks = m_mask.split(u';', Qt::SkipEmptyParts);
    // "*.bsp; *.map" becomes two trimmed filters. An empty mask leaves no filters, and QDir then
    // lists files of any name.
    for (QString& m : masks) {
        m = m.trimmed();
        if (m == QLatin1String("*.*"))
            m = QStringLiteral("*");
    }
    dir.setNameFilters(masks);
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    static const QFileIconProvider icons;
    for (const QFileInfo& info : dir.entryInfoList())
        addItem(new QListWidgetItem(icons.icon(info), info.fileName()));
}

QStringList FileListBox::selectedFileNames() const {
    QStringList names;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected())
            names << item(row)->text();
    return names;
}

void FileListBox::selectFileNames(const QStringList& names) {
    const QSet<QString> wanted(names.begin(), names.end());
    for (int row = 0; row < count(); ++row)
        item(row)->setSelected(wanted.contains(item(row)->text()));
}

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { applyMask(); });
}

void FilterComboBox::setFilter(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    // clear and addItem can change the index while the masks are incomplete; with signals blocked,
    // the mask is applied once, at the end.
    QSignalBlocker block(this);
    clear();
    m_masks.clear();
    // A text without a mask is dropped: "A|*.a|B" has three parts and gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        addItem(parts[i]);
        m_masks << parts[i + 1];
    }
    setCurrentIndex(m_masks.isEmpty() ? -1 : 0);
    block.unblock();
    applyMask();
}

void FilterComboBox::setFileList(FileListBox* list) {
    m_fileList = list;
    applyMask();
}

QString FilterComboBox::mask() const {
    const int i = currentIndex();
    return i >= 0 && i < m_masks.size() ? m_masks[i] : QStringLiteral("*.*");
}

void FilterComboBox::applyMask() {
    if (m_fileList)
        m_fileList->setMask(mask());
}

} // namespace tolvex
