#pragma once
// Stock lists made from the user's own game: the names of the skies, sounds and textures inside
// the game folder's pak0.pak … pak9.pak (and a mod's), in the form the shipped lists have. Loose
// files of the install never count: only what the game itself ships inside its paks is stock.

#include "core/gameinstall.h"
#include "core/messages.h"
#include "formats/pakfile.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvex {

// The names found so far, already in the lists' form (lower case, "/" between parts).
struct StockNames {
    QSet<QString> skies;    // sky base names: "unit1_" for env/unit1_bk.tga
    QSet<QString> sounds;   // below sound/, with ".wav": "world/amb10.wav"
    QSet<QString> textures; // below textures/, with ".wal": "e1u1/metal1_1.wal"

    // The entries of one list as it is written: sorted by byte, no repeats.
    static QStringList sortedEntries(const QSet<QString>& names);
};

// Sorts one pak entry name into the lists it belongs to; names of other files are passed over.
// False when the name cannot be stored as one line of a list (a control character in it).
bool addPakEntryName(const QString& name, StockNames& names);

// Adds every entry of the pak whose directory is read. A name that fills the whole 56-byte field
// without its closing NUL may have been cut off, and one with a control character cannot be a
// line of a list: both are left out and counted in `damaged`.
void addPakEntries(const PakFile& pak, StockNames& names, int* damaged = nullptr);

// Whether `game` names one folder right inside the install (no separator, no "." or "..").
bool isGameFolderName(const QString& game);

// The paths of pak0.pak … pak9.pak in a game folder, in that order, those that are files;
// found whatever their letter case.
QStringList gameFolderPaks(const QString& folder);
// Reads one pak's directory; a damaged pak is reported as a warning naming it and gives false.
bool openGamePak(const QString& path, PakFile& pak, MessageSink& sink);

// Reads pak0.pak … pak9.pak of the base game folder and, when `game` is another folder, of that
// folder too; folder and pak names are found whatever their letter case. A damaged pak is reported
// as a warning and passed over. None (after an error message) when a game folder is missing or
// not one pak could be read.
std::optional<StockNames> collectStockFromPaks(const QString& installDir, const QString& game,
                                               MessageSink& sink);

// The text of one list file: each entry followed by LF.
QByteArray stockListText(const QStringList& entries);

// Writes skys.txt, sounds.txt and textures.txt into `outDir` (made when missing), each file
// replaced only once it is written whole. False (after an error message) when one cannot be
// written.
bool writeStockListFiles(const StockNames& names, const QString& outDir, MessageSink& sink);

} // namespace tolvex
