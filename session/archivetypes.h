#pragma once
// The types of archive Tolvex writes beside the zip of "Make Zip". Each is chosen by its type in
// the save dialog (or by its option on the command line), decides the format whatever the name
// holds, and ends the name with its extension.

#include "session/packagesession.h"

#include <QString>

namespace tolvex {

struct AddedArchiveType {
    const char* name;          // the save dialog's type: "Quake 2 pack (*.pkz)"
    const char* extension;     // without the dot; the command line's option is --EXTENSION
    bool PackRequest::*chosen; // what the type asks of the packing run
};

inline constexpr AddedArchiveType kAddedArchiveTypes[] = {
    {"Quake 2 pack (*.pkz)", "pkz", &PackRequest::gameRelative},
    {"Quake 2 pak (*.pak)", "pak", &PackRequest::pak},
};

// The save dialog's filter of "Make Zip": the zip first, then each added type. With
// `autoConvert` the zip's type says that a self-extracting program is written from it.
QString makeZipFilter(bool autoConvert);

// What packing is asked for by a name chosen in that dialog with the type at `type` (0 the zip,
// then the added types in order). Under the zip's type a name that ends in an added type's
// extension is of that type.
PackRequest packRequestFor(const QString& chosenPath, int type);

// The archive a request writes: with an added type chosen, its name with that type's extension
// unless it ends with it already; else ".zip" added when the name has no extension.
QString archivePathOf(const PackRequest& request);

} // namespace tolvex
