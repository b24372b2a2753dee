/*
 * Moves the extended search's settings between the settings file and ScanOptions, putting the base
 * game folder in place of a missing or unusable name.
 */
#include "session/scansettings.h"

#include "analysis/stockfrompaks.h"
#include "core/inifile.h"
#include "core/textfile.h"

namespace tolvex {

QString readGameSetting(const QString& settingsPath, MessageSink& sink) {
    const QString base = QLatin1String(kBaseGameFolder);
    const QString game = IniFile(settingsPath).readString(kScanSection, kGameKey, base);
    // Tested before the name check so that an empty value falls back silently, while one such as
    // "a/b" also gives a warning.
    if (game.isEmpty())
        return base;
    if (!isGameFolderName(game)) {
        sink.showMessage(MessageKind::Warning,
                         QStringLiteral("[Scan] Game=%1 in tolvex.ini is not the name of one "
                                        "folder of the install; %2 is used.")
                             .arg(printableText(game), base));
        return base;
    }
    return game;
}

void readScanSettings(const QString& settingsPath, ScanOptions& options, MessageSink& sink) {
    // Only the exact text "1" turns the search on; "true", "01" or a missing key leaves it off.
    options.extended = IniFile(settingsPath).readString(kScanSection, kExtendedKey, QString()) ==
                       QLatin1String("1");
    options.game = readGameSetting(settingsPath, sink);
}

void writeExtendedSetting(const QString& settingsPath, bool on) {
    IniFile(settingsPath)
        .writeString(kScanSection, kExtendedKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace tolvex
