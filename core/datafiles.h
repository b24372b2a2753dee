#pragma once
#include <QString>

namespace tolvex {

// The data files delivered with the program (stock lists, icons, palette, the self-extractor
// stub) are looked up in the program directory first, then beside the executable, then in the
// installed data directory (../share/tolvex from the executable). Empty when found nowhere.
QString findDataFile(const QString& programDir, const QString& name);

// The data file findDataFile finds or, when it is found nowhere, its place in the program
// directory, so that a failure to read it names the file.
QString dataFileOrExpected(const QString& programDir, const QString& name);

} // namespace tolvex
