/*
 * Builds a fixed-size picker from a file list, a type filter joined to that list, and Open and
 * Cancel buttons. The dialog holds no state besides its controls: a caller sets the directory,
 * runs the dialog, and then reads the chosen names back from the list. That reading works after
 * the dialog has closed, because accepting or rejecting only hides the window.
 */
#include "ui/openmapdialog.h"

#include "ui/filelistbox.h"
#include "ui/windowtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvex {

TOpenMapDialog::TOpenMapDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OpenMapDialog"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Open/Add Maps..."));
    // A dialog frame with a title and no system-menu buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(274, 316);

    Label1 = new QLabel(QStringLiteral("Available Maps:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FileListBox1 = new FileListBox(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox"));
    Label1->setBuddy(FileListBox1);
    FilterComboBox1 = new FilterComboBox(this);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox"));
    // Display texts and masks alternate between the bars, with a semicolon between the masks of
    // one entry, so this makes three entries.
    FilterComboBox1->setFilter(QStringLiteral("All map files (*.bsp;*.map)|*.bsp;*.map|"
                                              "Map sources (*.map)|*.map|"
                                              "Compiled maps (*.bsp)|*.bsp"));
    FilterComboBox1->setFileList(FileListBox1);
    Button1 = new QPushButton(QStringLiteral("Open"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A double click ends the dialog just as Open does. Neither way checks the selection, so a
    // caller must be ready for an empty list after Accepted.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    // The stretch factor of 1 gives the list all the height that the other rows leave.
    layout->addWidget(FileListBox1, 1);
    layout->addWidget(FilterComboBox1);
    layout->addLayout(buttons);
}

bool TOpenMapDialog::setDirectory(const QString& directory) {
    return FileListBox1->setDirectory(directory);
}

QStringList TOpenMapDialog::selectedFileNames() const {
    return FileListBox1->selectedFileNames();
}

} // namespace tolvex
