#pragma once
#include <QString>

namespace tolvex {

// The game's own folder in an install; a mod's folder stands beside it.
inline constexpr char kBaseGameFolder[] = "baseq2";

// Whether a directory looks like a Quake 2 install: it holds "quake2.exe" in any letter case
// or, where the game runs without that program (not Windows), a "baseq2" folder.
bool looksLikeGameInstall(const QString& dir);

// The default map directory of an install: the install directory followed by "/baseq2/maps",
// written with the platform's separators. The directory is used as it is, also at a root.
QString defaultMapDirOf(const QString& installDir);

} // namespace tolvex
