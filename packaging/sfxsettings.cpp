/*
 * Loads and saves the self-extractor options by walking one table, kKeys, that pairs each key of
 * the settings file with a member of SfxSettings, so a new setting needs its row there.
 */
#include "packaging/sfxsettings.h"

#include "core/inifile.h"

namespace tolvex {

namespace {
const QString kSection = QStringLiteral("SFX");

// Each key with its place in the settings: the order is the order of reading and writing.
struct Key {
    const char* name;
    QString SfxSettings::*value;
};
const Key kKeys[] = {
    {"Caption", &SfxSettings::caption},
    {"Message", &SfxSettings::message},
    {"MessageType", &SfxSettings::messageType},
    {"CommandLine", &SfxSettings::commandLine},
    {"OverwriteMode", &SfxSettings::overwriteMode},
    {"Icon", &SfxSettings::icon},
};
} // namespace

SfxSettings SfxSettings::read(const QString& programDir, IconDefault iconDefault) {
    SfxSettings settings;
    // Set before the loop, since each member's present value is the default passed to readString
    // for an absent key.
    settings.icon =
        iconDefault == IconDefault::Sfx ? QStringLiteral("sfx") : QStringLiteral("tolvex");
    const IniFile ini(settingsFilePath(programDir));
    for (const Key& key : kKeys)
        settings.*(key.value) =
            ini.readString(kSection, QLatin1String(key.name), settings.*(key.value));
    return settings;
}

void SfxSettings::write(const QString& programDir) const {
    IniFile ini(settingsFilePath(programDir));
    // Writes every key, also those still at their default.
    for (const Key& key : kKeys)
        ini.writeString(kSection, QLatin1String(key.name), this->*(key.value));
}

} // namespace tolvex
