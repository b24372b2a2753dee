#pragma once
// The reader of map sources (.map text as level editors write it): the sky name, the sound names
// and the texture file names of the brush faces.

#include "core/filebytes.h"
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
// The same over the bytes of the whole file as readRegularFile gave them, for a caller that hands
// the same bytes to another reader too: a file that was not read, or that holds more than a map
// source may, is a read failure.
void readMapSourceNames(const FileRead& file, MapNameSink& names, MessageSink& sink);

} // namespace tolvex
