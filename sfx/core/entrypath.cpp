/*
 * Judges an archive entry's name by Windows file name rules and rewrites it with forward slashes.
 * Checks on the whole name come first; then it is split at either slash and each part is tested
 * before it is kept. The first failed check ends the work with its reason.
 */
#include "entrypath.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tolvex::sfx {

namespace {

bool refuse(std::string* reason, const char* text) {
    // The reason is optional; the result is false either way, so callers can return it directly.
    if (reason)
        *reason = text;
    return false;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, with any extension. Windows
// takes the Latin-1 superscript digits one, two and three for digits there too (COM and LPT
// followed by U+00B9, U+00B2 or U+00B3).
bool isDeviceName(const std::string& part) {
    // Cut at the first dot, then stripped of trailing spaces: "nul.tar.gz" gives NUL and "con
    // .txt" gives CON.
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return true;
    if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)
        return false;
    const std::string number = stem.substr(3);
    // Exactly one digit must follow, so COM0, COM10 and COMMON pass. The superscripts are compared
    // as their two UTF-8 bytes.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Characters the part takes in UTF-16: one for each UTF-8 sequence, two for one of four bytes.
size_t utf16Length(const std::string& part) {
    size_t units = 0;
    // Continuation bytes add nothing, and a lead byte of the form 11110xxx counts in both terms,
    // giving two.
    for (unsigned char c : part)
        units += ((c & 0xC0) != 0x80 ? 1 : 0) + ((c & 0xF8) == 0xF0 ? 1 : 0);
    return units;
}

} // namespace

bool checkEntryName(const std::string& name, std::string* cleanPath, std::string* reason) {
    if (name.empty())
        return refuse(reason, "the name is empty");
    if (name.front() == '/' || name.front() == '\\')
        return refuse(reason, "the name starts at a root");
    if (name.find(':') != std::string::npos)
        return refuse(reason, "the name holds a drive or a colon");
    for (unsigned char c : name) {
        if (c < 0x20)
            return refuse(reason, "the name holds a control character");
        if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
            return refuse(reason, "the name holds a character Windows does not allow");
    }
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end so that the last part is closed and checked like the others.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            part += name[i];
            continue;
        }
        if (part == "..")
            return refuse(reason, "the name climbs out of the folder with \"..\"");
        // Empty and "." parts are dropped: "a//./b\c" becomes "a/b/c".
        if (!part.empty() && part != ".") {
            // Windows strips such endings, so "a." would land on the file "a".
            if (part.back() == '.' || part.back() == ' ')
                return refuse(reason, "a part of the name ends in a dot or a space");
            if (isDeviceName(part))
                return refuse(reason, "the name is a Windows device name");
            if (utf16Length(part) > kMaxWindowsName)
                return refuse(reason, "a part of the name is longer than Windows allows (255 "
                                      "characters)");
            parts.push_back(part);
        }
        part.clear();
    }
    // Reached by a name such as "./", which has characters but no part left.
    if (parts.empty())
        return refuse(reason, "the name is empty");
    if (parts.size() > kMaxEntryParts)
        return refuse(reason, "the name is deeper than 128 folders");
    // Written only after all checks have passed; a refused name leaves the caller's string as it
    // was.
    if (cleanPath) {
        cleanPath->clear();
        for (const auto& p : parts)
            *cleanPath += (cleanPath->empty() ? "" : "/") + p;
    }
    return true;
}

} // namespace tolvex::sfx
