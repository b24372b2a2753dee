#pragma once
// The package contents of the main window: the titled grid (PanelRT) that shows one row per
// custom list entry, and the preview box (PanelRBR) that shows or plays the file of the selected
// row. The window places the two; this panel fills and refreshes them.

#include "analysis/packagerows.h"

#include <QFrame>

class QAction;
class QLabel;
class QTableView;

namespace tolvex {

struct MainWindowContext;
class NotesLine;
class PackageGridModel;
class ScanProgress;
class PackageContents;

class PackagePanel : public QFrame {
    Q_OBJECT
public:
    // The grid goes into this frame; the preview box is made as a child of `previewParent`.
    PackagePanel(MainWindowContext& context, QWidget* parent, QWidget* previewParent);

    QFrame* previewBox() const { return m_previewBox; }

    // Start-up: four columns, the title row over one empty row, the given widths.
    void setUpGrid();
    // Refills the grid from the package contents, each row with its entry's reasons, sorts it by
    // its sort column (ascending, letter case counting) and selects the first row, which previews
    // its file. With "Missing Only" the grid holds only the rows of files not there. Returns the
    // warnings for rows that show "No" only because a file's name is not valid UTF-8.
    QStringList refresh(const PackageContents& entries, const QString& gameInstallDir,
                        ScanProgress& progress);
    // The cell selection of the grid: previews the file of the row (grid rows count the title).
    void SortGridFilesSelectCell(int column, int row);
    // Empties the preview box; a playing sound goes on.
    void clearPicture();
    // The notes line under the grid shows these notes of the extended search (hidden when
    // there are none); a click on it opens them in full.
    void showNotes(const QStringList& notes);
    void NotesLineClick();

    // The grid's own commands, from its context menu (and Delete for the first): leave the
    // selected rows' entries out of the package, take them back, list what is left out.
    void PopupLeaveOutClick();
    void PopupTakeBackClick();
    void PopupLeftOutClick();
    // The entries of the selected rows, in grid order.
    QStringList selectedEntries() const;

    // With summarizing on (the extended search), each refresh sums the package up.
    void setSummarizing(bool on) { m_summarizing = on; }
    const PackageSummary& summary() const { return m_summary; }
    // Only the rows of files to pack that are not there, in the grid (the context menu's
    // "Missing Only", which the window may show elsewhere too).
    QAction* missingOnlyAction() const { return m_missingOnly; }

    // The path of the file previewed last (LastPreviewPath).
    const QString& lastPreviewPath() const { return m_lastPreviewPath; }

signals:
    // A row became the current one: why its entry is in the package, one reason a line.
    void rowSelected(const QString& reasons);
    // A command of the grid changed what is packed: the window refreshes the view.
    void packageChanged();

private:
    // Tells the window the package changed, then puts the current row back on the entry it was
    // on, so that the keyboard can go on leaving rows out or taking them back from there.
    void changedKeepingCurrentEntry();

    MainWindowContext& m_context;
    QLabel* m_title = nullptr;
    QTableView* m_grid = nullptr;
    PackageGridModel* m_model = nullptr;
    NotesLine* m_notes = nullptr;
    QAction *m_leaveOut = nullptr, *m_takeBack = nullptr, *m_leftOut = nullptr,
            *m_missingOnly = nullptr;
    bool m_summarizing = false;
    PackageSummary m_summary;
    QFrame* m_previewBox = nullptr;
    QLabel* m_image = nullptr;
    QString m_lastPreviewPath;
};

} // namespace tolvex
