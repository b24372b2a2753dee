#pragma once
// Which entry names may be written below the destination folder.

#include <string>

namespace tolvex::sfx {

// True when `name` (UTF-8, "/" or "\" between parts) stays below the destination; `cleanPath`
// then gets the parts joined by "/", without a trailing separator. Otherwise `reason` says why
// the entry is refused: a root, a drive or any colon, a ".." part, a device name, a character
// Windows does not allow in file names, a part ending in a dot or a space.
bool checkEntryName(const std::string& name, std::string* cleanPath, std::string* reason);

} // namespace tolvex::sfx
