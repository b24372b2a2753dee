#pragma once
// A small Quake 2-like folder for people without the game: a quake2.exe marker, two compiled
// maps that we write ourselves, and the custom sky, textures and sounds they name as small valid
// pictures and sounds. Each map also names a few stock files, so that the package contents show
// what travels with a map and what does not.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolvex {

// What one demo map names. Textures are texinfo names (the reader appends ".wal"); sounds are
// "noise" values, below sound/.
struct DemoMap {
    QString baseName; // "demo_yard": baseq2/maps/demo_yard.bsp
    QString title;    // the worldspawn message
    QString sky;
    QStringList textures;
    QStringList sounds;
};

// The two maps, in the order they are written.
const QList<DemoMap>& demoMaps();

// The custom files the maps need, relative to the install: "baseq2/env/demoduskbk.tga", ...
QStringList demoCustomFiles();

// The first bytes of the demo's quake2.exe: a demo folder is recognised by them.
inline const char* kDemoMarkerText = "Tolvex demo install. This file only marks the folder as a "
                                     "Quake 2 install for the directory setup.\n";

// Writes the demo into `dir`, made when missing. A folder that is not empty is written into only
// when it already holds a demo (its quake2.exe is our marker), so a real game install is never
// touched. False, with `error` set, when that check fails or a file cannot be written.
bool writeDemoInstall(const QString& dir, QString* error);

} // namespace tolvex
