#pragma once
// The reader of map sources (.map text as level editors write it): the sky name, the sound names
// and the texture file names of the brush faces.

#include "core/messages.h"
#include "formats/mapfindings.h"

#include <QString>

namespace tolvex {

// Reads the map source at `path` into `findings` (emptied first once the file is open). Shows
// "File I/O error." when the file cannot be opened or read; the findings then keep what was
// read before.
void ReadMapSource(const QString& path, MapFindings& findings, MessageSink& sink);
// The same reading, each name handed to `names` as the file holds it.
void readMapSourceNames(const QString& path, MapNameSink& names, MessageSink& sink);

} // namespace tolvex
