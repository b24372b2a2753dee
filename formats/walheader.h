#pragma once
// The header of a Quake 2 texture (".wal") as far as the extended search reads it: the name of
// the next frame of its animation, the 32-byte "animname" after the name, the sizes and the four
// mip offsets.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tolvex {

// The next frame's texture name ("e1u1/fan2" for textures/e1u1/fan2.wal), empty when the
// texture is not animated; none when the data is shorter than a texture's header.
std::optional<QString> walAnimationName(QByteArrayView data);

} // namespace tolvex
