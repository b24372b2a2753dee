// The main window's scan, package contents view and preview.
#include "ui/mainwindow/mainform.h"

#include "analysis/packagerows.h"
#include "analysis/scan.h"
#include "core/pathresolver.h"
#include "ui/formupdate.h"
#include "ui/imageloader.h"
#include "ui/mainwindow/packagegrid.h"
#include "ui/soundplayer.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableView>

namespace tolvex {

namespace {

// Keeps the preview's picture and shows it in the label centred, shrunk to fit with its
// proportions kept, never enlarged; refits whenever the label changes size (the panel gets its
// final size only when the window is laid out).
class PreviewFitter : public QObject {
public:
    explicit PreviewFitter(QLabel* label) : QObject(label), m_label(label) {
        setObjectName(QStringLiteral("PreviewFitter"));
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
    }

    static PreviewFitter* of(QLabel* label) {
        auto* fitter = label->findChild<PreviewFitter*>(QStringLiteral("PreviewFitter"),
                                                        Qt::FindDirectChildrenOnly);
        return fitter ? fitter : new PreviewFitter(label);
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

void showPreviewPicture(QLabel* image, const QImage& picture) {
    if (image)
        PreviewFitter::of(image)->setPicture(picture);
}

} // namespace

// Called by the layout right after SortGridFiles is created: the grid's model and settings, and
// the scan progress window.
void TMainForm::setUpViewArea() {
    SortGridModel = new PackageGridModel(this);
    SortGridFiles->setModel(SortGridModel);
    QTableView* grid = SortGridFiles;
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves between the window's lists, not from cell to cell.
    grid->setTabKeyNavigation(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(16);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    // Titles sit at the left like the cells: the last column runs far past the visible area.
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(0, Qt::AscendingOrder);
    // Title clicks sort through the model, which ignores letter case and keeps equal rows in order.
    grid->setSortingEnabled(true);
    FormUpdate = new TFormUpdate(this);
}

void TMainForm::ScanMapList() {
    ScanOptions options;
    options.sky = CBSky->isChecked();
    options.sounds = CBSounds->isChecked();
    options.textures = CBTextures->isChecked();
    options.bsp = CBBsp->isChecked();
    options.map = CBMap->isChecked();
    options.fileId = CBFileId->isChecked();
    QStringList maps = mapList();
    AppState& s = state();
    const QList<int> positions =
        tolvex::ScanMapList(maps, includeList(), s.defaultMapDir, options, s.stock, s.findings,
                            s.customList, dialogs(), *FormUpdate);
    // The missing maps leave the list from the last position down (the positions come
    // ascending), so the earlier positions still name the same items; the other entries keep
    // their selection.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        if (*it >= 0 && *it < ListBoxMaps->count())
            delete ListBoxMaps->takeItem(*it);
    }
    if (!positions.isEmpty())
        ListBoxMaps->repaint();
}

void TMainForm::RefreshPackageView() {
    UpdateZipCommand();
    const SortedList& entries = state().customList;
    if (entries.isEmpty()) {
        SortGridModel->setRows({QStringList()}); // one empty data row
        return;
    }

    const int count = entries.size();
    FormUpdate->begin(QStringLiteral("Updating Custom List"), QStringLiteral("Updating file:"),
                      count / 10);
    // One resolver for the whole refresh: each directory is listed once, and the next refresh
    // sees the files as they are then.
    PathResolver resolver;
    QVector<QStringList> rows;
    rows.reserve(count);
    int i = 0;
    for (const auto& entry : entries) {
        FormUpdate->step(entry.second, i / 10);
        rows << packageRowCells(state().gameInstallDir, entry.second, resolver);
        ++i;
    }
    // All rows at once: one model reset instead of a signal per cell.
    SortGridModel->setRows(std::move(rows));

    const int sortColumn = SortGridModel->sortColumn();
    if (count > 1) {
        SortGridModel->sortRows(sortColumn, Qt::AscendingOrder, Qt::CaseSensitive);
        // Show the arrow as ascending without the view sorting again (its sort ignores case).
        const QSignalBlocker quiet(SortGridFiles->horizontalHeader());
        SortGridFiles->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
        SortGridFiles->horizontalHeader()->viewport()->update();
    }
    // The current row change previews the file of the first row.
    SortGridFiles->setCurrentIndex(SortGridModel->index(0, sortColumn));
    FormUpdate->end();
}

void TMainForm::UpdateZipCommand() {
    MMFileZip->setEnabled(!state().customList.isEmpty());
}

void TMainForm::SortGridFilesSelectCell(int, int row) {
    if (row < 1 || row >= SortGridModel->gridRowCount())
        return;
    const QString type = SortGridModel->cell(row, ColumnType);
    const QString path = previewPathOfRow(SortGridModel->cell(row, ColumnDirectory),
                                          SortGridModel->cell(row, ColumnFileName), type);
    AppState& s = state();
    if (path == s.lastPreviewPath)
        return;
    if (type.toUpper() == QLatin1String("WAV")) {
        if (m_services.sound) {
            // The sound is found whatever its letter case, as the game finds it.
            const QString found = PathResolver().resolve(path);
            m_services.sound->play(found.isEmpty() ? path : found);
        }
        showPreviewPicture(Image, QImage());
    } else {
        if (m_services.sound)
            m_services.sound->stop();
        showPreviewPicture(Image, loadPreviewImage(path, s.gameInstallDir, s.programDir));
    }
    s.lastPreviewPath = path;
}

void TMainForm::ClearPreview() {
    if (ListBoxMaps->count() == 0)
        showPreviewPicture(Image, QImage());
}

} // namespace tolvex
