#pragma once
// What the scan is asked to look for: the six options of the main window, then the extended
// search.

#include "core/gameinstall.h"

#include <QString>

namespace tolvex {

// The six options of the main window; defaults as the window starts. Then the extended search:
// off, the scan is the standard one alone.
struct ScanOptions {
    bool sky = true;       // CBSky
    bool sounds = true;    // CBSounds
    bool textures = true;  // CBTextures
    bool bsp = true;       // CBBsp
    bool map = false;      // CBMap
    bool fileId = false;   // CBFileId (".txt")
    bool extended = false; // "Extended Search", [Scan] Extended=1, --extended
    // The game folder the extended search packs for ([Scan] Game=, --game): its entries go
    // below it, and its paks and files are searched before baseq2's.
    QString game = QLatin1String(kBaseGameFolder);
};

} // namespace tolvex
