#pragma once
// The left column of the main window (PanelL): the map list over its buttons and the two groups
// of scan options. The list shows the session's map list; every command changes the session and
// then the list the same way. The option boxes show the session's scan options, each box writing
// its own field as it is ticked or unticked.

#include <QFrame>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QToolButton;

namespace tolvex {

struct MainWindowContext;
struct ScanOptions;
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
    // A click on an option box: the window rescans if the map list has entries.
    void CBCheckClick();
    void CBFileIdClick();
    // "Delete", "Save" and "Clear" enabled exactly when the map list is not empty.
    void UpdateMapListButtons();
    // Start-up: the three disabled until the list has entries.
    void disableListButtons();

    // Shows the session's map list anew, after it was changed other than through this panel.
    void showMapList();
    // The scan took the maps at these places (ascending) off the session's map list.
    void removeScannedOut(const QList<int>& rows);

signals:
    // A command changed the map list (or an option while the list has entries): the window
    // rescans and refreshes, then clears the preview when asked.
    void mapListChanged(bool clearPreview);
    // An option box was clicked; the session has the new option already.
    void optionClicked();

private:
    // A box showing one field of the session's options and writing it when it changes.
    QCheckBox* optionBox(QWidget* group, const char* name, const char* caption, int top,
                         bool ScanOptions::*field);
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
