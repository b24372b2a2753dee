#pragma once
// The header of a Quake 2 sprite (".sp2", "IDS2" version 2) as far as the extended search reads
// it: the picture of each frame, a 64-byte name after the frame's size and origin.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvex {

// The frame pictures, game-relative ("sprites/s_bfg1.pcx"), in frame order; none, with `error`
// saying why, when the data is not a sprite of version 2, claims more frames than the game
// loads (32) or its frames run past the data.
std::optional<QStringList> readSp2Frames(QByteArrayView data, QString* error);

} // namespace tolvex
