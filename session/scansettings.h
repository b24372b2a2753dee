#pragma once
// Where the settings file keeps the extended search: [Scan] Extended=1 turns it on, Game= names
// the game folder it packs for (baseq2 when absent or empty).

#include "analysis/scanoptions.h"
#include "core/messages.h"

#include <QString>

namespace tolvex {

inline const QString kScanSection = QStringLiteral("Scan");
inline const QString kExtendedKey = QStringLiteral("Extended");
inline const QString kGameKey = QStringLiteral("Game");

// The game folder of the settings file. A value that is not the name of one folder (a
// separator, "..", a drive) gives a warning and baseq2.
QString readGameSetting(const QString& settingsPath, MessageSink& sink);
// Both settings into the options.
void readScanSettings(const QString& settingsPath, ScanOptions& options, MessageSink& sink);
// Writes Extended=1 or Extended=0; throws UnexpectedError when the file cannot be written.
void writeExtendedSetting(const QString& settingsPath, bool on);

} // namespace tolvex
