#pragma once
#include "core/sortedlist.h"

#include <QString>

namespace tolvex {

// The twelve files of a sky, each its name followed by one of these: six faces as Targa, then
// the same six as PCX.
inline constexpr const char* kSkyFileSuffixes[] = {
    "bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga",
    "bk.pcx", "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx",
};

// What the map readers found in the map read last.
struct MapFindings {
    QString sky;         // MapSky
    SortedList sounds;   // MapSounds
    SortedList textures; // MapTextures

    void clear() {
        sky.clear();
        sounds.clear();
        textures.clear();
    }
};

} // namespace tolvex
