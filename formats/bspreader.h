#pragma once
// The reader of compiled Quake 2 maps (.bsp): the sky name, the sound names and the texture file
// names, from the header, the texinfo lump and the entities lump.

#include "core/filebytes.h"
#include "core/messages.h"
#include "core/stoprequest.h"
#include "formats/longvalues.h"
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
// keep what was read before. A "sky" or "noise" value longer than a path can be is left out, and
// one warning names the values left out.
void ReadBspMap(const QString& path, MapFindings& findings, MessageSink& sink);
// The same reading, each name handed to `names` as the file holds it. `stop` is asked as the
// file is read and walked; a stop leaves the rest unread, with no message.
void readBspNames(const QString& path, MapNameSink& names, MessageSink& sink,
                  const StopRequest& stop = {});
// The same over the bytes of the whole file as readRegularFile gave them, for a caller that hands
// the same bytes to another reader too: a file that was not read, or that holds more than a
// compiled map may, is a read failure; one whose read failed part-way is read as far as its
// bytes go. The values left out for their length are noted in `longValues`, for the caller's
// warning.
void readBspNames(const FileRead& file, MapNameSink& names, MessageSink& sink,
                  LongValues& longValues, const StopRequest& stop = {});

// The "sky" and "noise" rules that both readers apply to one line of entity text: the sky from
// position 8 while none is set yet, a sound from position 10 on every line holding the key; a
// value longer than a path can be is noted in `longValues` instead.
void examineEntityLine(QByteArrayView line, MapNameSink& names, LongValues& longValues);

} // namespace tolvex
