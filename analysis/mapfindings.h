#pragma once
#include "analysis/sortedlist.h"

#include <QString>

// What the map readers found in the map read last.
struct MapFindings {
    QString sky;          // MapSky
    SortedList sounds;    // MapSounds
    SortedList textures;  // MapTextures

    void clear() {
        sky.clear();
        sounds.clear();
        textures.clear();
    }
};
