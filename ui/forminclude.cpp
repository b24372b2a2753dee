#include "ui/forminclude.h"

#include "core/messages.h"
#include "lists/listfile.h"
#include "ui/directorylistbox.h"
#include "ui/filelistbox.h"
#include "ui/windowtext.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace tolvex {

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A read-only text that can say how tall it is whole, so that the dialog gives it that room
// whatever the font's size on this system.
class NoticeText : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

    // The height the whole text needs at `width`, frame included.
    int wholeHeight(int width) const {
        const std::unique_ptr<QTextDocument> laidOut(document()->clone());
        laidOut->setTextWidth(width - 2 * frameWidth());
        return qCeil(laidOut->size().height()) + 2 * frameWidth();
    }
    // The layout asks for the whole text's height at the width it gives.
    void setHeightFromText() {
        m_heightFromText = true;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return m_heightFromText; }
    int heightForWidth(int width) const override {
        return m_heightFromText ? wholeHeight(width) : QTextEdit::heightForWidth(width);
    }

private:
    bool m_heightFromText = false;
};

// A read-only text without a frame, on the dialog's background.
NoticeText* notice(QWidget* parent, const char* name, const QStringList& lines) {
    auto* memo = named(new NoticeText(parent), name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFocusPolicy(Qt::NoFocus);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    memo->setPalette(palette);
    memo->setPlainText(lines.join(u'\n'));
    return memo;
}

} // namespace

TFormInclude::TFormInclude(const QString& gameInstallDir, MessageSink& messages, QWidget* parent)
    : QDialog(parent), m_installDir(gameInstallDir), m_messages(messages) {
    setObjectName(QStringLiteral("FormInclude"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Also Include..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(424, 386);

    DirectoryListBox1 = named(new DirectoryListBox(this), "DirectoryListBox");
    FileListBox1 = named(new FileListBox(this), "FileListBox");
    FilterComboBox1 = named(new FilterComboBox(this), "FilterComboBox");
    FilterComboBox1->setFilter(QStringLiteral(
        "All files (*.*)|*.*|Text files (*.txt)|*.txt|Map files (*.bsp;*.map)|*.bsp;*.map|"
        "Targa files (*.tga)|*.tga|PCX files (*.pcx)|*.pcx|Model files (*.md2)|*.md2|"
        "Q2 Texture (*.wal)|*.wal"));
    FilterComboBox1->setFileList(FileListBox1);

    NoticeText* sorry =
        notice(this, "MemoSorry",
               {QString(), QStringLiteral("Sorry folks!"), QStringLiteral("Please stay in "),
                QStringLiteral("Quake 2 install "), QStringLiteral("directory, click "),
                QStringLiteral("here bring you "), QStringLiteral("back.")});
    MemoSorry = sorry;
    QFont sorryFont(QStringLiteral("Arial"));
    sorryFont.setPixelSize(19);
    MemoSorry->setFont(sorryFont);
    QTextCursor all(MemoSorry->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    // The place of the file list grows to hold all seven short lines; with some faces standing
    // in for Arial that takes the room of the text's margin too.
    MemoSorry->document()->setDocumentMargin(0);
    MemoSorry->setMinimumHeight(sorry->wholeHeight(QWIDGETSIZE_MAX));
    MemoSorry->viewport()->setCursor(Qt::PointingHandCursor);
    MemoSorry->viewport()->installEventFilter(this);

    GroupBox1 =
        named(new QGroupBox(QStringLiteral("OR...Specify Include Rule Here"), this), "GroupBox1");
    EditRule = named(new QLineEdit(GroupBox1), "EditRule");
    BtnAdd = named(new QPushButton(QStringLiteral("Add"), GroupBox1), "BtnAdd");
    NoticeText* usage = notice(
        GroupBox1, "MemoUsage",
        {QStringLiteral(
             "<MAP> will be replaced with the map file name with no extension, and apply to "),
         QStringLiteral("each of maps in map lists when produce custom lists. '/' or '\\' are both "
                        "accepted. "),
         QStringLiteral("Notice: the rule is case insensitive."), QStringLiteral("Ex:"),
         QStringLiteral("/baseq2/maps/Readme_<Map>.txt"),
         QStringLiteral("/baseq2/pics\\<MAP>.pcx")});
    MemoUsage = usage;

    BtnOK = named(new QPushButton(QStringLiteral("OK"), this), "BtnOK");
    BtnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BtnCancel");

    auto* files = new QVBoxLayout;
    files->setContentsMargins(0, 0, 0, 0);
    files->addWidget(FileListBox1, 1);
    files->addWidget(FilterComboBox1);
    files->addWidget(MemoSorry, 1);
    auto* okCancel = new QVBoxLayout;
    okCancel->addWidget(BtnOK);
    okCancel->addWidget(BtnCancel);
    okCancel->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(DirectoryListBox1, 1);
    top->addLayout(files, 1);
    top->addLayout(okCancel);
    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(EditRule, 1);
    ruleRow->addWidget(BtnAdd);
    // Margins narrower than the style's leave the sorry notice and the usage text the room to
    // show whole in the dialog's fixed size.
    auto* group = new QVBoxLayout(GroupBox1);
    group->setContentsMargins(8, 6, 8, 6);
    group->addLayout(ruleRow);
    group->addWidget(MemoUsage);
    // The usage text takes the height it needs wrapped at its width; the lists take the rest.
    usage->setHeightFromText();
    GroupBox1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top, 1);
    layout->addWidget(GroupBox1);

    connect(DirectoryListBox1, &DirectoryListBox::directoryChanged, this,
            &TFormInclude::DirectoryListBoxChange);
    connect(BtnAdd, &QPushButton::clicked, this, &TFormInclude::BtnAddClick);
    // Enter in the rule field adds the rule; no button takes Enter for itself.
    for (QPushButton* button : {BtnAdd, BtnOK, BtnCancel})
        button->setAutoDefault(false);
    connect(EditRule, &QLineEdit::returnPressed, BtnAdd, &QPushButton::click);
    connect(BtnOK, &QPushButton::clicked, this, &TFormInclude::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opens at the install directory with "/" in the rule field. Moving there runs the directory
    // change; an install directory that cannot be entered leaves the list elsewhere, outside.
    DirectoryListBox1->setDirectory(m_installDir);
    if (!isInsideDirectory(DirectoryListBox1->directory(), m_installDir))
        DirectoryListBoxChange(DirectoryListBox1->directory());
    EditRule->setText(QStringLiteral("/"));
}

void TFormInclude::showSorry(bool sorry) {
    MemoSorry->setVisible(sorry);
    FileListBox1->setVisible(!sorry);
    FilterComboBox1->setVisible(!sorry);
}

void TFormInclude::DirectoryListBoxChange(const QString& directory) {
    FileListBox1->setDirectory(directory);
    if (!isInsideDirectory(directory, m_installDir)) {
        // Files outside the install directory cannot be packed relative to it.
        showSorry(true);
        return;
    }
    showSorry(false);
    m_includeRelDir = relativeIncludeDir(directory, m_installDir);
    EditRule->setText(m_includeRelDir + u'/');
}

void TFormInclude::MemoSorryClick() {
    // Moving back runs the directory change.
    DirectoryListBox1->setDirectory(m_installDir);
}

bool TFormInclude::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MemoSorry->viewport() && event->type() == QEvent::MouseButtonRelease) {
        MemoSorryClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormInclude::BtnAddClick() {
    const QString rule = EditRule->text();
    // An empty field adds nothing; a rule ending in a separator names no file.
    if (rule.isEmpty())
        return;
    if (rule.endsWith(u'/') || rule.endsWith(u'\\')) {
        m_messages.showMessage(MessageKind::Information, QStringLiteral("Incomplete rule."));
        return;
    }
    m_rules = {rule};
    m_typed = true;
    accept();
}

void TFormInclude::BtnOKClick() {
    // Outside the install directory the file list is hidden and nothing counts as picked.
    const QStringList names =
        MemoSorry->isHidden() ? FileListBox1->selectedFileNames() : QStringList();
    if (names.isEmpty()) {
        m_messages.showMessage(MessageKind::Information, QStringLiteral("Please select file(s)."));
        return;
    }
    m_rules.clear();
    for (const QString& name : names)
        m_rules << m_includeRelDir + u'/' + name;
    m_typed = false;
    accept();
}

} // namespace tolvex
