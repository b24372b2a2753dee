#pragma once
// The [SFX] section of the settings file: what the self-extractor options dialog stores and
// packing reads when it converts an archive. Values are kept and compared exactly as stored.

#include <QString>

namespace tolvex {

// The text that stands for "no message" and "no command".
inline const QString kSfxNone = QStringLiteral("<none>");

struct SfxSettings {
    // The two readers differ in one default: an absent "Icon" is the Tolvex icon to the options
    // dialog but the stub's own icon to packing.
    enum class IconDefault { Tolvex, Sfx };

    QString caption = QStringLiteral("Install Quake 2 Map");
    QString message = kSfxNone;
    QString messageType = QStringLiteral("Standard"); // "Standard", "Information", "Confirmation"
    QString commandLine = kSfxNone;
    QString overwriteMode = QStringLiteral("Confirm"); // "Confirm", "Always", "Never"
    QString icon = QStringLiteral("tolvex");           // "tolvex", "sfx" or an icon file's path

    // The six keys of the settings file in `programDir`, each absent one with its default.
    static SfxSettings read(const QString& programDir, IconDefault iconDefault);

    // Writes Caption, Message, MessageType, CommandLine, OverwriteMode and Icon, in this order.
    // Throws UnexpectedError at the first key that cannot be written; the keys before it stay
    // written.
    void write(const QString& programDir) const;
};

} // namespace tolvex
