#pragma once
// Which entry names may be written below the destination folder.

#include <cstddef>
#include <string>

namespace tolvex::sfx {

// Windows holds paths of up to 32,767 UTF-16 characters, and a file or folder name of up to 255.
constexpr size_t kMaxWindowsPath = 32767;
constexpr size_t kMaxWindowsName = 255;
// Parts (folders and the file) an entry name may have. Quake 2 loads game paths of at most 63
// characters, so nothing the game reads has more than 32 parts; 128 leaves room for any folder
// of notes or sources a package carries, while each folder level makes the next one slower to
// create (under wine 128 levels take 0.7 s, 1,024 take 34 s and 3,000 took 221 s).
constexpr size_t kMaxEntryParts = 128;

// True when `name` (UTF-8, "/" or "\" between parts) stays below the destination; `cleanPath`
// then gets the parts joined by "/", without a trailing separator. Otherwise `reason` says why
// the entry is refused: a root, a drive or any colon, a ".." part, a device name, a character
// Windows does not allow in file names, a part ending in a dot or a space, a part longer than
// kMaxWindowsName, more than kMaxEntryParts parts.
bool checkEntryName(const std::string& name, std::string* cleanPath, std::string* reason);

} // namespace tolvex::sfx
