#pragma once
// The header of a Quake 2 model (".md2", "IDP2" version 8) as far as the extended search reads
// it: the skin pictures it names, 64 bytes each at the skin offset.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvex {

// The game loads at most this many skins of a model (MAX_MD2SKINS), and as many frames of a
// sprite.
inline constexpr int kMaxModelSkins = 32;

// The skin names, game-relative ("models/monsters/tank/skin.pcx"), in header order; none, with
// `error` saying why, when the data is not a model of version 8, claims more than 32 skins or
// its skin list lies outside the data.
std::optional<QStringList> readMd2Skins(QByteArrayView data, QString* error);

} // namespace tolvex
