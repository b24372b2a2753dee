/*
 * Builds the include list with its buttons and carries out their commands on the session's include
 * list. The session and the widget hold the same rules row for row: a command changes the session
 * first, then brings the widget into line, and deleting relies on this because it hands widget row
 * numbers to the session. Changes to the package are announced through packageChanged, and the
 * buttons' enabled state is read back from the session.
 */
#include "ui/mainwindow/includelistpanel.h"

#include "lists/listfile.h"
#include "session/packagesession.h"
#include "ui/forminclude.h"
#include "ui/mainwindow/mainwindowcontext.h"
#include "ui/mainwindow/panelwidgets.h"
#include "ui/userdialogs.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tolvex {

IncludeListPanel::IncludeListPanel(MainWindowContext& context, QWidget* parent)
    : QFrame(parent), m_context(context) {
    setObjectName(QStringLiteral("PanelRBL"));
    setFrameShape(QFrame::NoFrame);
    auto* row = tightLayout(new QHBoxLayout(this));

    m_panelRBLL = flatPanel(this, "PanelRBLL");
    // The list column takes whatever width the fixed 64 pixels of the button column leave.
    row->addWidget(m_panelRBLL, 1);
    auto* listColumn = tightLayout(new QVBoxLayout(m_panelRBLL));
    m_title = new QLabel(QStringLiteral("Also Include ..."), m_panelRBLL);
    m_title->setObjectName(QStringLiteral("PanelRBLLT"));
    m_title->setFixedHeight(25);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    listColumn->addWidget(m_title);
    m_list = listBox(m_panelRBLL, "ListBoxInclude", "Include List");
    listColumn->addWidget(m_list, 1);

    m_panelRBLR = flatPanel(this, "PanelRBLR");
    m_panelRBLR->setFixedWidth(64);
    row->addWidget(m_panelRBLR);
    m_add = listButton(m_panelRBLR, "BtnAdd", "Add", 28);
    m_delete = listButton(m_panelRBLR, "BtnDelete", "Delete", 50);
    m_clear = listButton(m_panelRBLR, "BtnClear", "Clear", 72);
    m_load = listButton(m_panelRBLR, "BtnLoad", "Load", 94);
    m_save = listButton(m_panelRBLR, "BtnSave", "Save", 116);

    connect(m_add, &QPushButton::clicked, this, &IncludeListPanel::BtnAddClick);
    connect(m_delete, &QPushButton::clicked, this, &IncludeListPanel::BtnDeleteClick);
    connect(m_clear, &QPushButton::clicked, this, &IncludeListPanel::BtnClearClick);
    connect(m_load, &QPushButton::clicked, this, &IncludeListPanel::BtnLoadClick);
    connect(m_save, &QPushButton::clicked, this, &IncludeListPanel::BtnSaveClick);

    // m_clear is not passed, so this call gives Clear no key.
    bindListCommandKeys(m_list, m_add, m_delete, m_load, m_save);
}

void IncludeListPanel::UpdateIncludeListButtons() {
    // Asks the session, not the widget, so call this after the session has changed.
    const bool any = !m_context.session.includeList().isEmpty();
    m_delete->setEnabled(any);
    m_save->setEnabled(any);
    m_clear->setEnabled(any);
}

void IncludeListPanel::disableListButtons() {
    for (QPushButton* button : {m_clear, m_delete, m_save})
        button->setEnabled(false);
}

void IncludeListPanel::showIncludeList() {
    // Without this, addItems would append the rules below the old rows.
    m_list->clear();
    m_list->addItems(m_context.session.includeList());
}

void IncludeListPanel::BtnAddClick() {
    PackageSession& session = m_context.session;
    TFormInclude form(session.directories().gameInstallDir, m_context.dialogs, window());
    if (form.exec() == QDialog::Accepted) {
        // A typed rule is applied over the map list; picked files go in as they are.
        for (const QString& rule : form.rules()) {
            if (form.rulesAreTyped())
                session.addRule(rule);
            else
                session.addFileRule(rule);
            // Appended in the order the session receives the rules, so that row numbers keep
            // matching.
            m_list->addItem(rule);
        }
        // Sent once after the loop: three picked files cause one refresh, not three. A cancelled
        // dialog sends nothing.
        emit packageChanged();
    }
    UpdateIncludeListButtons();
}

void IncludeListPanel::BtnDeleteClick() {
    // Taken once, before anything is removed, so that session and widget both work from the same
    // numbers.
    const QList<int> rows = selectedRows(m_list);
    m_context.session.withdrawRules(rows);
    deleteRows(m_list, rows);
    UpdateIncludeListButtons();
    emit packageChanged();
}

void IncludeListPanel::BtnClearClick() {
    // With the rows selected, BtnDeleteClick withdraws the rules and emits packageChanged, so
    // Clear needs no signal of its own.
    m_list->selectAll();
    BtnDeleteClick();
    UpdateIncludeListButtons();
}

void IncludeListPanel::BtnLoadClick() {
    const QString path = m_context.chooseListFileToLoad(
        this, QStringLiteral("Load Include List From..."), kIncludeListFile);
    if (!path.isEmpty()) {
        // The old rules are withdrawn before the file is read, so a loaded list replaces them.
        if (m_list->count() > 0)
            BtnClearClick();
        if (m_context.session.loadIncludeList(path)) {
            showIncludeList();
            emit packageChanged();
        }
    }
    UpdateIncludeListButtons();
}

void IncludeListPanel::BtnSaveClick() {
    const QString path = m_context.chooseListFileToSave(
        this, QStringLiteral("Save Include List To..."), kIncludeListFile);
    // An empty path means no file was chosen, and nothing is saved.
    if (!path.isEmpty())
        m_context.session.saveIncludeList(path);
}

} // namespace tolvex
