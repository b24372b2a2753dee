/*
 * Lists the session's exclusions and lets the user take some back, load a list or save it. The
 * session holds the data and the list box mirrors it: a change goes to the session first, then
 * showExclusions() refills the box, then exclusionsChanged tells the listeners, who thus find both
 * up to date. Saving changes nothing here and sends no signal.
 */
#include "ui/mainwindow/formleftout.h"

#include "lists/listfile.h"
#include "session/packagesession.h"
#include "ui/mainwindow/mainwindowcontext.h"
#include "ui/mainwindow/panelwidgets.h"
#include "ui/windowtext.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tolvex {

namespace {
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* made = new QPushButton(QLatin1String(caption), parent);
    made->setObjectName(QLatin1String(name));
    return made;
}
} // namespace

TFormLeftOut::TFormLeftOut(MainWindowContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("FormLeftOut"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Left Out by Choice"));
    Label1 = new QLabel(QStringLiteral("These leave files of the package contents out:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBoxLeftOut = listBox(this, "ListBoxLeftOut", "Left-Out List");
    BtnTakeBack = button(this, "BtnTakeBack", "Take Back");
    BtnLoad = button(this, "BtnLoad", "Load...");
    BtnSave = button(this, "BtnSave", "Save...");
    BtnClose = button(this, "BtnClose", "Close");
    BtnClose->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(ListBoxLeftOut, 1);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* made : {BtnTakeBack, BtnLoad, BtnSave})
        buttons->addWidget(made);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);
    resize(440, 260);

    connect(BtnTakeBack, &QPushButton::clicked, this, &TFormLeftOut::BtnTakeBackClick);
    connect(BtnLoad, &QPushButton::clicked, this, &TFormLeftOut::BtnLoadClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFormLeftOut::BtnSaveClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ListBoxLeftOut, &QListWidget::itemSelectionChanged, this,
            &TFormLeftOut::followSelection);
    showExclusions();
}

// takeBack() is given row numbers of the box, so the rows must stay in the order of
// session.exclusions(): refill after each change, and do not sort or filter the box.
void TFormLeftOut::showExclusions() {
    ListBoxLeftOut->clear();
    ListBoxLeftOut->addItems(m_context.session.exclusions());
    // Clearing a list widget drops its selection without itemSelectionChanged, so the button is
    // updated by hand. Nothing is selected after a refill, which disables Take Back.
    followSelection();
}

void TFormLeftOut::followSelection() {
    BtnTakeBack->setEnabled(!selectedRows(ListBoxLeftOut).isEmpty());
}

void TFormLeftOut::BtnTakeBackClick() {
    const QList<int> rows = selectedRows(ListBoxLeftOut);
    if (rows.isEmpty())
        return;
    // The row numbers were copied out beforehand and hold only until this call; the refill that
    // follows renumbers the rows.
    m_context.session.takeBack(rows);
    showExclusions();
    emit exclusionsChanged();
}

void TFormLeftOut::BtnLoadClick() {
    const QString path = m_context.chooseListFileToLoad(
        this, QStringLiteral("Load Left-Out List From..."), kExclusionListFile);
    // An empty path means no file was chosen, and testing it first keeps it from reaching the
    // session. A load that reports failure returns here too, with the box not refilled and no
    // signal sent.
    if (path.isEmpty() || !m_context.session.loadExclusionList(path))
        return;
    showExclusions();
    emit exclusionsChanged();
}

void TFormLeftOut::BtnSaveClick() {
    const QString path = m_context.chooseListFileToSave(
        this, QStringLiteral("Save Left-Out List To..."), kExclusionListFile);
    if (!path.isEmpty())
        m_context.session.saveExclusionList(path);
}

} // namespace tolvex
