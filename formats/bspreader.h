#pragma once
// The reader of compiled Quake 2 maps (.bsp): the sky name, the sound names and the texture file
// names, from the header, the texinfo lump and the entities lump.

#include "core/filebytes.h"
#include "core/messages.h"
#include "formats/mapfindings.h"

#include <QByteArrayView>
#include <QString>

namespace tolvex {

// Whether a compiled map's header begins with a mark the game loads: "IBSP", or "QBSP" for the
// extended-limits layout that today's compilers write for large maps (its texinfo and entities
// lumps are laid out as in "IBSP").
bool hasCompiledMapIdent(QByteArrayView header);

// Reads the map at `path` into `findings` (emptied first once the file is open). Shows
// "Invalid BSP file." for a file without either mark and "File I/O error." when the file
// cannot be opened or read, or when its header or lumps reach past its end; the findings then
// keep what was read before.
void ReadBspMap(const QString& path, MapFindings& findings, MessageSink& sink);
// The same reading, each name handed to `names` as the file holds it.
void readBspNames(const QString& path, MapNameSink& names, MessageSink& sink);
// The same over the bytes of the whole file as readRegularFile gave them, for a caller that hands
// the same bytes to another reader too: a file that was not read, or that holds more than a
// compiled map may, is a read failure; one whose read failed part-way is read as far as its
// bytes go.
void readBspNames(const FileRead& file, MapNameSink& names, MessageSink& sink);

// The "sky" and "noise" rules that both readers apply to one line of entity text: the sky from
// position 8 while none is set yet, a sound from position 10 on every line holding the key.
void examineEntityLine(QByteArrayView line, MapNameSink& names);
// The same for every LF-ended line of a text (a last line without LF included as a whole line).
void examineKeyLines(QByteArrayView text, MapNameSink& names);

} // namespace tolvex
