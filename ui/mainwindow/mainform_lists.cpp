// The main window's map list and include list commands.
#include "ui/mainwindow/mainform.h"

#include "core/textfile.h"
#include "lists/includerules.h"
#include "lists/listfile.h"
#include "ui/forminclude.h"
#include "ui/openmapdialog.h"
#include "ui/userdialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>

#include <functional>

namespace tolvex {

namespace {

struct ListFileKind {
    QString filter;
    QString extension;
};
const ListFileKind kMapListFile{QStringLiteral("Map list files (*.dml)|*.dml"),
                                QStringLiteral("dml")};
const ListFileKind kIncludeListFile{QStringLiteral("Include list files (*.dil)|*.dil"),
                                    QStringLiteral("dil")};

// Adds a map name at its sorted place (letter case ignored) unless it is listed already in any
// letter case.
void addMapName(QListWidget* list, const QString& name) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    const int at = mapNameInsertIndex(entries, name);
    if (at >= 0)
        list->insertItem(at, name);
}

QList<int> selectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

void deleteRows(QListWidget* list, const QList<int>& ascendingRows) {
    for (auto it = ascendingRows.crbegin(); it != ascendingRows.crend(); ++it)
        delete list->takeItem(*it);
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Lets files be dropped onto the map list; the window decides what to do with them.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, std::function<void(const QStringList&)> onDrop)
        : QObject(parent), m_onDrop(std::move(onDrop)) {}

protected:
    // Only local files are taken; anything else dragged here (text, items of another list) is
    // refused, so the list never gains entries that bypass the window's rules.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (files.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                m_onDrop(files);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    static QStringList localFiles(const QMimeData* mime) {
        QStringList files;
        if (mime && mime->hasUrls())
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
        return files;
    }

    std::function<void(const QStringList&)> m_onDrop;
};

// The shared open dialog as a list's "Load" sets it up; the chosen path, or empty when cancelled.
// A file with another extension is loaded all the same, after a warning.
QString chooseListFileToLoad(TMainForm& form, const QString& title, const ListFileKind& kind) {
    FileDialogOptions options;
    options.title = title;
    options.directory = form.state().programDir;
    options.filter = kind.filter;
    options.defaultExtension = kind.extension;
    const QString path = form.dialogs().openFile(&form, options);
    if (!path.isEmpty() && !hasExtension(path, kind.extension))
        form.dialogs().showMessage(MessageKind::Warning, otherExtensionWarning(kind.extension));
    return path;
}

// A list's "Save": the shared save dialog offering the name last chosen, then the file.
void saveListFile(TMainForm& form, const QString& title, const ListFileKind& kind,
                  const QStringList& lines) {
    FileDialogOptions options;
    options.title = title;
    options.directory = form.state().programDir;
    options.filter = kind.filter;
    options.defaultExtension = kind.extension;
    options.fileName = form.saveDialogFileName;
    options.confirmOverwrite = true;
    const QString path = form.dialogs().saveFile(&form, options);
    if (path.isEmpty())
        return;
    form.saveDialogFileName = path;
    if (!writeListFile(path, lines))
        form.dialogs().showMessage(MessageKind::Error,
                                   QStringLiteral("Cannot create file %1").arg(nativePath(path)));
}
// A key that runs a command while the list has the focus.
void bindListKey(QListWidget* list, const QKeySequence& keys, std::function<void()> command) {
    auto* shortcut = new QShortcut(keys, list);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, list, std::move(command));
}
} // namespace

void TMainForm::setUpListsArea() {
    OpenMapDialog = new TOpenMapDialog(this);

    // Map files dropped onto the map list join it as if picked.
    auto* drops = new FileDropFilter(this, [this](const QStringList& files) {
        QStringList maps, others;
        for (const QString& file : files)
            (isMapInDirectory(file, m_state.defaultMapDir) ? maps : others) << file;
        if (!others.isEmpty()) {
            QStringList names;
            for (const QString& file : others)
                names << QFileInfo(file).fileName();
            dialogs().showMessage(
                MessageKind::Warning,
                QStringLiteral(
                    "Only .bsp and .map files in the default map directory %1 can be added "
                    "to the map list.\nNot added: %2")
                    .arg(nativePath(m_state.defaultMapDir), names.join(QStringLiteral(", "))));
        }
        if (maps.isEmpty())
            return;
        for (const QString& file : maps)
            addMapName(ListBoxMaps, QFileInfo(file).fileName());
        UpdateMapListButtons();
        ScanMapList();
        RefreshPackageView();
    });
    ListBoxMaps->viewport()->setAcceptDrops(true);
    ListBoxMaps->viewport()->installEventFilter(drops);

    // The buttons under the lists take no keyboard focus, so each list answers the keys of its
    // commands while it has the focus: Insert adds, Delete deletes, Ctrl+O loads, Ctrl+S saves.
    // Delete and Save run only while their buttons are enabled.
    bindListKey(ListBoxMaps, Qt::Key_Insert, [this] { SpdBtnAddClick(); });
    bindListKey(ListBoxMaps, Qt::Key_Delete, [this] {
        if (SpdBtnDelete->isEnabled())
            SpdBtnDeleteClick();
    });
    bindListKey(ListBoxMaps, QKeySequence::Open, [this] { SpdBtnLoadClick(); });
    bindListKey(ListBoxMaps, QKeySequence::Save, [this] {
        if (SpdBtnSave->isEnabled())
            SpdBtnSaveClick();
    });
    bindListKey(ListBoxInclude, Qt::Key_Insert, [this] { BtnAddClick(); });
    bindListKey(ListBoxInclude, Qt::Key_Delete, [this] {
        if (BtnDelete->isEnabled())
            BtnDeleteClick();
    });
    bindListKey(ListBoxInclude, QKeySequence::Open, [this] { BtnLoadClick(); });
    bindListKey(ListBoxInclude, QKeySequence::Save, [this] {
        if (BtnSave->isEnabled())
            BtnSaveClick();
    });
}

// --- map list

void TMainForm::SpdBtnAddClick() {
    // The picker lists the directory afresh each time, with nothing selected.
    if (!OpenMapDialog->setDirectory(m_state.defaultMapDir)) {
        const QString dir = m_state.defaultMapDir;
        dialogs().showMessage(
            MessageKind::Error,
            dir.isEmpty() ? QStringLiteral("Cannot open the default map directory: none is set.")
                          : QStringLiteral("Cannot open the default map directory \"%1\".")
                                .arg(nativePath(dir)));
        return;
    }
    if (OpenMapDialog->exec() == QDialog::Accepted)
        for (const QString& name : OpenMapDialog->selectedFileNames())
            addMapName(ListBoxMaps, name);
    UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
}

void TMainForm::SpdBtnDeleteClick() {
    const QList<int> rows = selectedRows(ListBoxMaps);
    if (rows.isEmpty())
        return;
    deleteRows(ListBoxMaps, rows);
    UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
    ClearPreview();
}

void TMainForm::SpdBtnClearClick() {
    ListBoxMaps->clear();
    UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
    ClearPreview();
}

void TMainForm::SpdBtnLoadClick() {
    const QString path =
        chooseListFileToLoad(*this, QStringLiteral("Load Map List From..."), kMapListFile);
    if (path.isEmpty())
        return;
    const std::optional<QStringList> lines = readListFile(path);
    if (!lines) {
        dialogs().showMessage(MessageKind::Error,
                              QStringLiteral("Cannot open file %1").arg(nativePath(path)));
        return;
    }
    // Trimmed before they take their sorted place, so that blanks do not decide the order;
    // repeats stay, in file order.
    QStringList entries;
    for (const QString& line : *lines)
        entries << trimControl(line);
    sortMapList(entries);
    ListBoxMaps->clear();
    ListBoxMaps->addItems(entries);
    RemoveEmptyEntries(ListBoxMaps);
    UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
    ClearPreview();
}

void TMainForm::SpdBtnSaveClick() {
    saveListFile(*this, QStringLiteral("Save Map List To..."), kMapListFile, mapList());
}

void TMainForm::CBCheckClick() {
    if (ListBoxMaps->count() == 0)
        return;
    UpdateMapListButtons();
    ScanMapList();
    RefreshPackageView();
}

void TMainForm::CBFileIdClick() {
    CBCheckClick();
}

void TMainForm::RemoveEmptyEntries(QListWidget* list) {
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->text().isEmpty())
            delete list->takeItem(i);
}

// --- include list

void TMainForm::BtnAddClick() {
    TFormInclude form(m_state.gameInstallDir, dialogs(), this);
    if (form.exec() == QDialog::Accepted) {
        // A typed rule is applied over the map list; picked files go in as they are.
        for (const QString& rule : form.rules()) {
            ListBoxInclude->addItem(rule);
            if (form.rulesAreTyped())
                ApplyIncludeRule(rule, mapList(), m_state.customList);
            else
                m_state.customList.add(rule);
        }
        RefreshPackageView();
    }
    UpdateIncludeListButtons();
}

void TMainForm::BtnDeleteClick() {
    const QList<int> rows = selectedRows(ListBoxInclude);
    const QStringList maps = mapList();
    for (int row : rows)
        WithdrawIncludeRule(ListBoxInclude->item(row)->text(), maps, m_state.customList);
    deleteRows(ListBoxInclude, rows);
    UpdateIncludeListButtons();
    RefreshPackageView();
}

void TMainForm::BtnClearClick() {
    ListBoxInclude->selectAll();
    BtnDeleteClick();
    UpdateIncludeListButtons();
}

void TMainForm::BtnLoadClick() {
    const QString path =
        chooseListFileToLoad(*this, QStringLiteral("Load Include List From..."), kIncludeListFile);
    if (!path.isEmpty()) {
        if (ListBoxInclude->count() > 0)
            BtnClearClick();
        if (const std::optional<QStringList> lines = readListFile(path)) {
            for (const QString& line : *lines)
                ListBoxInclude->addItem(trimControl(line));
            RemoveEmptyEntries(ListBoxInclude);
            const QStringList maps = mapList();
            for (const QString& rule : includeList())
                ApplyIncludeRule(rule, maps, m_state.customList);
            RefreshPackageView();
        } else {
            dialogs().showMessage(MessageKind::Error,
                                  QStringLiteral("Cannot open file %1").arg(nativePath(path)));
        }
    }
    UpdateIncludeListButtons();
}

void TMainForm::BtnSaveClick() {
    saveListFile(*this, QStringLiteral("Save Include List To..."), kIncludeListFile, includeList());
}

} // namespace tolvex
