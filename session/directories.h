#pragma once
// The directories a run works with, and where the settings file keeps them.

#include <QString>

namespace tolvex {

// The section and keys of the settings file that hold the three directories.
inline const QString kPathSection = QStringLiteral("Path");
inline const QString kGameInstallDirKey = QStringLiteral("GameInstallDir");
inline const QString kDefaultMapDirKey = QStringLiteral("DefaultMapDir");
inline const QString kDefaultOutputDirKey = QStringLiteral("DefaultOutputDir");

struct WorkingDirectories {
    QString programDir;       // the current directory at start, fixed for the run
    QString gameInstallDir;   // GameInstallDir
    QString defaultMapDir;    // DefaultMapDir
    QString defaultOutputDir; // DefaultOutputDir

    // The settings file of the program directory.
    QString settingsPath() const;
    // The three directories from the settings file, in the order GameInstallDir,
    // DefaultOutputDir, DefaultMapDir; an absent key reads as empty.
    void readFromSettings();
};

} // namespace tolvex
