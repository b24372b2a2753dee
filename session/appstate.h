#pragma once
// The state the whole program shares for a run.

#include "analysis/stocklists.h"
#include "core/inifile.h"
#include "core/sortedlist.h"
#include "formats/mapfindings.h"

#include <QString>

namespace tolvex {

// Where the settings file keeps the three directories.
inline const QString kPathSection = QStringLiteral("Path");
inline const QString kGameInstallDirKey = QStringLiteral("GameInstallDir");
inline const QString kDefaultMapDirKey = QStringLiteral("DefaultMapDir");
inline const QString kDefaultOutputDirKey = QStringLiteral("DefaultOutputDir");

struct AppState {
    QString programDir;       // the current directory at start, fixed for the run
    QString gameInstallDir;   // GameInstallDir
    QString defaultMapDir;    // DefaultMapDir
    QString defaultOutputDir; // DefaultOutputDir
    StockLists stock;
    MapFindings findings;
    SortedList customList;   // CustomList
    QString lastPreviewPath; // LastPreviewPath

    QString settingsPath() const { return settingsFilePath(programDir); }
};

} // namespace tolvex
