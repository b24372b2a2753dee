#pragma once
#include <QString>

// The data files delivered with the program (stock lists, icons, palette, the self-extractor
// stub) are looked up in the program directory first, then beside the executable, then in the
// installed data directory (../share/tolvex from the executable). Empty when found nowhere.
QString findDataFile(const QString& programDir, const QString& name);
