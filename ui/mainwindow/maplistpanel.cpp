/*
 * Builds the map list column and turns its buttons, option boxes and file drops into changes of
 * the session. Commands that change the list update the session first and the list widget after
 * it, so that a row number means the same map in both. They then emit mapListChanged, whose flag
 * is false after adding and true after deleting, clearing or loading. createMapPicker has to run
 * before Add is used, because the picker is null until then.
 */
#include "ui/mainwindow/maplistpanel.h"

#include "lists/listfile.h"
#include "session/packagesession.h"
#include "ui/mainwindow/mainwindowcontext.h"
#include "ui/mainwindow/panelwidgets.h"
#include "ui/openmapdialog.h"
#include "ui/userdialogs.h"
#include "ui/windowtext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

namespace tolvex {

namespace {

// Used for message text only; the directory checks get the path unconverted.
QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Lets files be dropped onto the map list; the panel decides what to do with them.
class FileDropFilter : public QObject {
public:
    // The parent owns the filter. Here that is the panel the callback captures, so the callback
    // goes away together with it.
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
            // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves
            // the three cases.
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (files.isEmpty()) {
                drop->ignore();
                return true;
            }
            // Enter and move must be accepted as well, or Qt would not deliver the drop that
            // follows.
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                m_onDrop(files);
            // Returning true keeps the event from the list's own drop handling.
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // URLs that are not local are skipped one by one: two files dragged along with a web address
    // still give two paths.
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

} // namespace

MapListPanel::MapListPanel(MainWindowContext& context, QWidget* parent)
    : QFrame(parent), m_context(context) {
    setObjectName(QStringLiteral("PanelL"));
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(161);
    auto* column = tightLayout(new QVBoxLayout(this));

    m_panelLT = flatPanel(this, "PanelLT");
    column->addWidget(m_panelLT, 1);
    // The list keeps the session's case-insensitive order; Qt's own sorting compares with
    // letter case, so it stays off.
    m_list = listBox(m_panelLT, "ListBoxMaps", "Map List");
    tightLayout(new QVBoxLayout(m_panelLT), 4)->addWidget(m_list);

    m_panelLB = flatPanel(this, "PanelLB");
    m_panelLB->setFixedHeight(210);
    column->addWidget(m_panelLB);
    m_add = speedButton(m_panelLB, "SpdBtnAdd", "Add", 8, 6);
    m_delete = speedButton(m_panelLB, "SpdBtnDelete", "Delete", 60, 6);
    m_load = speedButton(m_panelLB, "SpdBtnLoad", "Load", 112, 6);
    m_clear = speedButton(m_panelLB, "SpdBtnClear", "Clear", 60, 26);
    m_save = speedButton(m_panelLB, "SpdBtnSave", "Save", 112, 26);

    m_checkFor = new QGroupBox(QStringLiteral("Check For"), m_panelLB);
    m_checkFor->setObjectName(QStringLiteral("GBCheckFor"));
    // The positions are fixed and depend on each other: this group ends at 48 + 78 = 126, the next
    // starts at 128 and ends at 206, inside the panel's height of 210.
    m_checkFor->setGeometry(4, 48, 153, 78);
    m_sky = optionBox(m_checkFor, "CBSky", "Sky", 18, &ScanOptions::sky);
    m_sounds = optionBox(m_checkFor, "CBSounds", "Sounds", 37, &ScanOptions::sounds);
    m_textures = optionBox(m_checkFor, "CBTextures", "Textures", 56, &ScanOptions::textures);

    m_include = new QGroupBox(QStringLiteral("Include"), m_panelLB);
    m_include->setObjectName(QStringLiteral("GBInclude"));
    m_include->setGeometry(4, 128, 153, 78);
    m_bsp = optionBox(m_include, "CBBsp", ".bsp", 18, &ScanOptions::bsp);
    m_map = optionBox(m_include, "CBMap", ".map", 37, &ScanOptions::map);
    m_fileId = optionBox(m_include, "CBFileId", ".txt", 56, &ScanOptions::fileId);
    placeBelowTitle(m_checkFor);
    placeBelowTitle(m_include);

    connect(m_add, &QToolButton::clicked, this, &MapListPanel::SpdBtnAddClick);
    connect(m_delete, &QToolButton::clicked, this, &MapListPanel::SpdBtnDeleteClick);
    connect(m_clear, &QToolButton::clicked, this, &MapListPanel::SpdBtnClearClick);
    connect(m_load, &QToolButton::clicked, this, &MapListPanel::SpdBtnLoadClick);
    connect(m_save, &QToolButton::clicked, this, &MapListPanel::SpdBtnSaveClick);
    // Qt sends clicked for the user's clicks but not for setChecked, so ticking a box from code
    // changes the option without asking for a rescan.
    for (QCheckBox* box : {m_sky, m_sounds, m_textures, m_bsp, m_map})
        connect(box, &QCheckBox::clicked, this, &MapListPanel::CBCheckClick);
    connect(m_fileId, &QCheckBox::clicked, this, &MapListPanel::CBFileIdClick);

    // Map files dropped onto the map list join it as if picked.
    auto* drops =
        new FileDropFilter(this, [this](const QStringList& files) { addDroppedFiles(files); });
    // A scroll area receives drag events on its viewport, so the accept flag and the filter belong
    // there rather than on the list itself.
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(drops);

    bindListCommandKeys(m_list, m_add, m_delete, m_load, m_save);
}

void MapListPanel::createMapPicker() {
    m_picker = new TOpenMapDialog(this);
}

QCheckBox* MapListPanel::optionBox(QWidget* group, const char* name, const char* caption, int top,
                                   bool ScanOptions::*field) {
    // The tolvex:: prefix is needed because this member hides the free function of the same name.
    // `field` selects the option: with &ScanOptions::sky the box reads and writes options().sky.
    QCheckBox* box =
        tolvex::optionBox(group, name, caption, top, m_context.session.options().*field);
    // Toggled comes before clicked, so the rescan a click asks for sees the new option.
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool ticked) { m_context.session.options().*field = ticked; });
    return box;
}

// Looks at the session's list and not at the widget, so call it once the session has changed; the
// commands in this panel do not call it themselves.
void MapListPanel::UpdateMapListButtons() {
    const bool any = !m_context.session.mapList().isEmpty();
    m_delete->setEnabled(any);
    m_save->setEnabled(any);
    m_clear->setEnabled(any);
}

void MapListPanel::disableListButtons() {
    for (QToolButton* button : {m_clear, m_delete, m_save})
        button->setEnabled(false);
}

void MapListPanel::addMapNames(const QStringList& names) {
    for (const QString& name : names) {
        // The session picks the position and the widget inserts at the same one; a negative result
        // adds no row. Each position counts the names added before it, so the two steps must
        // alternate: with a and c listed, b gets 1 and becomes row 1.
        const int at = m_context.session.addMapName(name);
        if (at >= 0)
            m_list->insertItem(at, name);
    }
}

void MapListPanel::showMapList() {
    // Refilling from scratch also drops the selection.
    m_list->clear();
    m_list->addItems(m_context.session.mapList());
}

void MapListPanel::removeScannedOut(const QList<int>& rows) {
    if (rows.isEmpty())
        return;
    // Only the widget changes, as the session has already lost these maps. No signal is emitted,
    // so the result of a scan does not ask for another one.
    deleteRows(m_list, rows);
    m_list->repaint();
}

void MapListPanel::addDroppedFiles(const QStringList& files) {
    const QString mapDir = m_context.session.directories().defaultMapDir;
    QStringList maps, others;
    // Only the bare file name is kept, without its directory. A drop may be mixed: the refused
    // files are named in one warning and the accepted ones are still added.
    for (const QString& file : files)
        (isMapInDirectory(file, mapDir) ? maps : others) << QFileInfo(file).fileName();
    // Both values go into a single arg call, so a "%2" inside the directory's name is not mistaken
    // for the second placeholder.
    if (!others.isEmpty())
        m_context.dialogs.showMessage(
            MessageKind::Warning,
            QStringLiteral("Only .bsp and .map files in the default map directory %1 can be added "
                           "to the map list.\nNot added: %2")
                .arg(nativePath(mapDir), others.join(QStringLiteral(", "))));
    // When every file was refused the list is unchanged and no rescan is asked for.
    if (maps.isEmpty())
        return;
    addMapNames(maps);
    emit mapListChanged(false);
}

void MapListPanel::SpdBtnAddClick() {
    // The picker lists the directory afresh each time, with nothing selected.
    const QString dir = m_context.session.directories().defaultMapDir;
    // Without a readable directory the picker is not shown and no signal is sent.
    if (!m_picker->setDirectory(dir)) {
        m_context.dialogs.showMessage(
            MessageKind::Error,
            dir.isEmpty() ? QStringLiteral("Cannot open the default map directory: none is set.")
                          : QStringLiteral("Cannot open the default map directory \"%1\".")
                                .arg(nativePath(dir)));
        return;
    }
    if (m_picker->exec() == QDialog::Accepted)
        addMapNames(m_picker->selectedFileNames());
    // Reached after a cancelled picker too, so the signal goes out whether or not names were
    // added.
    emit mapListChanged(false);
}

void MapListPanel::SpdBtnDeleteClick() {
    // The rows are read once, before anything is removed, and then serve both lists; reading them
    // again after the first removal could name other maps.
    const QList<int> rows = selectedRows(m_list);
    if (rows.isEmpty())
        return;
    m_context.session.removeMaps(rows);
    deleteRows(m_list, rows);
    emit mapListChanged(true);
}

void MapListPanel::SpdBtnClearClick() {
    m_context.session.clearMaps();
    m_list->clear();
    emit mapListChanged(true);
}

void MapListPanel::SpdBtnLoadClick() {
    const QString path =
        m_context.chooseListFileToLoad(this, QStringLiteral("Load Map List From..."), kMapListFile);
    // A cancelled dialog never reaches loadMapList. If loading reports failure, the widget stays
    // as it is and nothing is emitted.
    if (path.isEmpty() || !m_context.session.loadMapList(path))
        return;
    showMapList();
    emit mapListChanged(true);
}

void MapListPanel::SpdBtnSaveClick() {
    const QString path =
        m_context.chooseListFileToSave(this, QStringLiteral("Save Map List To..."), kMapListFile);
    // Saving leaves the list as it was, so no signal follows.
    if (!path.isEmpty())
        m_context.session.saveMapList(path);
}

void MapListPanel::CBCheckClick() {
    // The option itself was already written by the toggled handler; this only reports the click.
    emit optionClicked();
}

void MapListPanel::CBFileIdClick() {
    // The .txt box has its own slot but asks for the same rescan as the other boxes.
    CBCheckClick();
}

} // namespace tolvex
