/*
 * Fills the three directories from the settings file, whose path is built from programDir, so
 * programDir must be set before readFromSettings is called.
 */
#include "session/directories.h"

#include "core/inifile.h"

namespace tolvex {

QString WorkingDirectories::settingsPath() const {
    return settingsFilePath(programDir);
}

void WorkingDirectories::readFromSettings() {
    const IniFile ini(settingsPath());
    gameInstallDir = ini.readString(kPathSection, kGameInstallDirKey, QString());
    defaultOutputDir = ini.readString(kPathSection, kDefaultOutputDirKey, QString());
    defaultMapDir = ini.readString(kPathSection, kDefaultMapDirKey, QString());
}

} // namespace tolvex
