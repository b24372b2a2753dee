#include "ui/mainwindow/packagepanel.h"

#include "analysis/packagecontents.h"
#include "analysis/packagerows.h"
#include "analysis/scanprogress.h"
#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "core/platform.h"
#include "session/packagesession.h"
#include "ui/formnotes.h"
#include "ui/imageloader.h"
#include "ui/mainwindow/formleftout.h"
#include "ui/mainwindow/mainwindowcontext.h"
#include "ui/mainwindow/notesline.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/mainwindow/panelwidgets.h"
#include "ui/soundplayer.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

namespace tolvex {

namespace {

// Far more than any game sound; the player reads the whole file.
constexpr qint64 kMaxPreviewSoundSize = 64 << 20;

// Keeps the preview's picture and shows it in the label centred, shrunk to fit with its
// proportions kept, never enlarged; refits whenever the label changes size (the panel gets its
// final size only when the window is laid out).
class PreviewFitter : public QObject {
public:
    explicit PreviewFitter(QLabel* label) : QObject(label), m_label(label) {
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
    }

    void setPicture(const QImage& picture) {
        m_picture = picture;
        refit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Resize)
            refit();
        return QObject::eventFilter(watched, event);
    }

private:
    void refit() {
        if (m_picture.isNull()) {
            m_label->clear();
            return;
        }
        const QSize box = m_label->contentsRect().size();
        QImage shown = m_picture;
        if (box.isValid() && (m_picture.width() > box.width() || m_picture.height() > box.height()))
            shown = m_picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_label->setPixmap(QPixmap::fromImage(shown));
    }

    QLabel* m_label;
    QImage m_picture;
};

void showPicture(QLabel* image, const QImage& picture) {
    image->findChild<PreviewFitter*>(QString(), Qt::FindDirectChildrenOnly)->setPicture(picture);
}

} // namespace

PackagePanel::PackagePanel(MainWindowContext& context, QWidget* parent, QWidget* previewParent)
    : QFrame(parent), m_context(context) {
    setObjectName(QStringLiteral("PanelRT"));
    setFrameShape(QFrame::NoFrame);
    auto* column = tightLayout(new QVBoxLayout(this));
    m_title = new QLabel(QStringLiteral("PACKAGE CONTENTS"), this);
    m_title->setObjectName(QStringLiteral("PanelRTT"));
    m_title->setFixedHeight(25);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAutoFillBackground(true);
    QPalette silver = m_title->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_title->setPalette(silver);
    column->addWidget(m_title);

    m_grid = new PackageGridView(this);
    m_grid->setObjectName(QStringLiteral("SortGridFiles"));
    column->addWidget(m_grid, 1);
    m_notes = new NotesLine(this);
    column->addWidget(m_notes);
    connect(m_notes, &QToolButton::clicked, this, &PackagePanel::NotesLineClick);
    m_model = new PackageGridModel(this);
    m_grid->setModel(m_model);
    m_grid->setShowGrid(true);
    m_grid->setWordWrap(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, to be left out of the package at once.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves between the window's lists, not from cell to cell.
    m_grid->setTabKeyNavigation(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setDefaultSectionSize(16);
    QHeaderView* titles = m_grid->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    // Titles sit at the left like the cells: the last column runs far past the visible area.
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(0, Qt::AscendingOrder);
    // Title clicks sort through the model, which ignores letter case and keeps equal rows in
    // order.
    m_grid->setSortingEnabled(true);
    // Grid row 0 is the title row, so a model row is one grid row further down.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid())
                    return;
                SortGridFilesSelectCell(current.column(), current.row() + 1);
                emit rowSelected(m_model->rowTip(current.row() + 1));
            });

    // The grid's commands: its context menu, and Delete while it has the focus.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto gridCommand = [this](const char* name, const char* caption) {
        auto* action = new QAction(QLatin1String(caption), m_grid);
        action->setObjectName(QLatin1String(name));
        m_grid->addAction(action);
        return action;
    };
    m_leaveOut = gridCommand("PopupLeaveOut", "&Leave Out");
    m_leaveOut->setShortcut(Qt::Key_Delete);
    m_leaveOut->setShortcutContext(Qt::WidgetShortcut);
    m_takeBack = gridCommand("PopupTakeBack", "&Take Back");
    auto* separator = new QAction(m_grid);
    separator->setSeparator(true);
    m_grid->addAction(separator);
    m_leftOut = gridCommand("PopupLeftOut", "Left Out &Files...");
    m_missingOnly = gridCommand("PopupMissingOnly", "&Missing Only");
    m_missingOnly->setCheckable(true);
    connect(m_missingOnly, &QAction::toggled, this, &PackagePanel::packageChanged);
    connect(m_leaveOut, &QAction::triggered, this, &PackagePanel::PopupLeaveOutClick);
    connect(m_takeBack, &QAction::triggered, this, &PackagePanel::PopupTakeBackClick);
    connect(m_leftOut, &QAction::triggered, this, &PackagePanel::PopupLeftOutClick);
    const auto followSelection = [this] {
        bool packed = false, leftOut = false;
        for (const QModelIndex& index : m_grid->selectionModel()->selectedRows()) {
            const GridRow row = m_model->row(index.row() + 1);
            if (row.entry.isEmpty())
                continue;
            (row.leftOut ? leftOut : packed) = true;
        }
        m_leaveOut->setEnabled(packed);
        m_takeBack->setEnabled(leftOut);
    };
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            followSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, followSelection);
    followSelection();

    m_previewBox = new QFrame(previewParent);
    m_previewBox->setObjectName(QStringLiteral("PanelRBR"));
    m_previewBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_previewBox->setLineWidth(1);
    m_previewBox->setFixedWidth(143);
    m_previewBox->setToolTip(QStringLiteral("Image Preview"));
    m_image = new QLabel(m_previewBox);
    m_image->setObjectName(QStringLiteral("Image"));
    // The picture is scaled to the box; it must not make the box grow.
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    new PreviewFitter(m_image);
    tightLayout(new QVBoxLayout(m_previewBox))->addWidget(m_image);
}

void PackagePanel::setUpGrid() {
    m_model->setColumnCount(4);
    m_model->setRowCount(2);
    const char* titles[] = {"File Name", "Type", "Directory", "Exists"};
    const int widths[] = {110, 48, 230, 2000};
    for (int c = 0; c < 4; ++c)
        m_model->setCell(0, c, QLatin1String(titles[c]));
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
}

QStringList PackagePanel::refresh(const PackageContents& entries, const QString& gameInstallDir,
                                  ScanProgress& progress) {
    m_summary = PackageSummary();
    if (entries.isEmpty()) {
        m_model->setRows({GridRow()}); // one empty data row
        return {};
    }

    const int count = entries.size();
    progress.begin(QStringLiteral("Updating Custom List"), QStringLiteral("Updating file:"),
                   count / 10);
    // One resolver for the whole refresh: each directory is listed once, and the next refresh
    // sees the files as they are then.
    PathResolver resolver;
    QVector<GridRow> rows;
    rows.reserve(count);
    // Each row carries why its entry is there, as its tooltip.
    int i = 0;
    const bool missingOnly = m_missingOnly->isChecked();
    for (const QString& entry : entries) {
        progress.step(entry, i / 10);
        ++i;
        const PackageRow row = packageRow(gameInstallDir, entry, resolver);
        const bool leftOut = entries.isLeftOut(entry);
        if (m_summarizing)
            m_summary.add(leftOut, row.exists,
                          row.exists && !leftOut ? packageFileSize(gameInstallDir, entry, resolver)
                                                 : 0);
        if (missingOnly && (row.exists || leftOut))
            continue;
        rows << GridRow{row.cells(), entries.reasonsOf(entry).join(u'\n'), entry, leftOut};
    }
    const int shown = int(rows.size());
    if (rows.isEmpty())
        rows << GridRow(); // nothing missing: the grid's one empty row
    // All rows at once: one model reset instead of a signal per cell.
    m_model->setRows(std::move(rows));

    const int sortColumn = m_model->sortColumn();
    if (shown == 0) {
        progress.end();
        return resolver.takeUnnamableWarnings();
    }
    if (shown > 1) {
        m_model->sortRows(sortColumn, Qt::AscendingOrder, Qt::CaseSensitive);
        // Show the arrow as ascending without the view sorting again (its sort ignores case).
        const QSignalBlocker quiet(m_grid->horizontalHeader());
        m_grid->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
        m_grid->horizontalHeader()->viewport()->update();
    }
    // The current row change previews the file of the first row.
    m_grid->setCurrentIndex(m_model->index(0, sortColumn));
    progress.end();
    return resolver.takeUnnamableWarnings();
}

void PackagePanel::SortGridFilesSelectCell(int, int row) {
    if (row < 1 || row >= m_model->gridRowCount())
        return;
    const QString type = m_model->cell(row, ColumnType);
    const QString path = previewPathOfRow(m_model->cell(row, ColumnDirectory),
                                          m_model->cell(row, ColumnFileName), type);
    if (path == m_lastPreviewPath)
        return;
    SoundPlayer* sound = m_context.sound;
    if (type.toUpper() == QLatin1String("WAV")) {
        if (sound) {
            // The sound is found whatever its letter case, as the game finds it.
            const QString found = PathResolver().resolve(path);
            const QString file = found.isEmpty() ? path : found;
            // The player reads the file itself: not a device or a FIFO (nor a device name on
            // Windows), nor far more than a sound. A missing file is its to pass over.
            if (platform::entryKind(file) == platform::EntryKind::Missing ||
                isRegularFileUpTo(file, kMaxPreviewSoundSize))
                sound->play(QDir::toNativeSeparators(file));
            else
                sound->stop();
        }
        showPicture(m_image, QImage());
    } else {
        if (sound)
            sound->stop();
        const WorkingDirectories& dirs = m_context.session.directories();
        showPicture(m_image, loadPreviewImage(path, dirs.gameInstallDir, dirs.programDir));
    }
    m_lastPreviewPath = path;
}

void PackagePanel::clearPicture() {
    showPicture(m_image, QImage());
}

QStringList PackagePanel::selectedEntries() const {
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList entries;
    for (int row : rows) {
        const QString entry = m_model->row(row + 1).entry;
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries;
}

void PackagePanel::PopupLeaveOutClick() {
    QStringList entries;
    for (const QString& entry : selectedEntries())
        if (!m_context.session.customList().isLeftOut(entry))
            entries << entry;
    if (entries.isEmpty())
        return;
    m_context.session.leaveOut(entries);
    changedKeepingCurrentEntry();
}

void PackagePanel::PopupTakeBackClick() {
    const QList<int> places = m_context.session.exclusionsOf(selectedEntries());
    if (places.isEmpty())
        return;
    m_context.session.takeBack(places);
    changedKeepingCurrentEntry();
}

void PackagePanel::changedKeepingCurrentEntry() {
    const QModelIndex current = m_grid->currentIndex();
    const QString entry = current.isValid() ? m_model->row(current.row() + 1).entry : QString();
    emit packageChanged();
    if (entry.isEmpty())
        return;
    for (int row = 1; row < m_model->gridRowCount(); ++row)
        if (m_model->row(row).entry == entry) {
            m_grid->setCurrentIndex(m_model->index(row - 1, current.column()));
            return;
        }
}

void PackagePanel::PopupLeftOutClick() {
    TFormLeftOut form(m_context, window());
    connect(&form, &TFormLeftOut::exclusionsChanged, this, &PackagePanel::packageChanged);
    form.exec();
}

void PackagePanel::showNotes(const QStringList& notes) {
    m_notes->setNotes(notes);
}

void PackagePanel::NotesLineClick() {
    TFormNotes notes(m_notes->notes(), window());
    notes.exec();
}

} // namespace tolvex
