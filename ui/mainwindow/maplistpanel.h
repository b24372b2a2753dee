#pragma once
// The left column of the main window (PanelL): the map list over its buttons and the two groups
// of scan options. The list shows the session's map list; every command changes the session and
// then the list the same way.

#include "analysis/scanoptions.h"

#include <QFrame>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QToolButton;

namespace tolvex {

struct MainWindowContext;
class TOpenMapDialog;

class MapListPanel : public QFrame {
    Q_OBJECT
public:
    MapListPanel(MainWindowContext& context, QWidget* parent);

    // The map picker lives as long as the main window; start-up creates it after the settings
    // are read.
    void createMapPicker();

    void SpdBtnAddClick();
    void SpdBtnDeleteClick();
    void SpdBtnClearClick();
    void SpdBtnLoadClick();
    void SpdBtnSaveClick();
    void CBCheckClick();
    void CBFileIdClick();
    // "Delete", "Save" and "Clear" enabled exactly when the map list is not empty.
    void UpdateMapListButtons();
    // Start-up: the three disabled until the list has entries.
    void disableListButtons();

    // The six options as ticked now, with the extended search's settings as the session has them.
    ScanOptions scanOptions() const;
    // Shows the session's map list anew, after it was changed other than through this panel.
    void showMapList();
    // The scan took the maps at these places (ascending) off the session's map list.
    void removeScannedOut(const QList<int>& rows);

signals:
    // A command changed the map list (or an option while the list has entries): the window
    // rescans and refreshes, then clears the preview when asked.
    void mapListChanged(bool clearPreview);

private:
    void addMapNames(const QStringList& names);
    void addDroppedFiles(const QStringList& files);

    MainWindowContext& m_context;
    TOpenMapDialog* m_picker = nullptr;
    QFrame *m_panelLT = nullptr, *m_panelLB = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton *m_add = nullptr, *m_delete = nullptr, *m_load = nullptr, *m_clear = nullptr,
                *m_save = nullptr;
    QGroupBox *m_checkFor = nullptr, *m_include = nullptr;
    QCheckBox *m_sky = nullptr, *m_sounds = nullptr, *m_textures = nullptr, *m_bsp = nullptr,
              *m_map = nullptr, *m_fileId = nullptr;
};

} // namespace tolvex
