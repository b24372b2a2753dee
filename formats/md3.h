#pragma once
// The header of a model in the MD3 layout ("IDP3" version 15), which today's Quake 2 engines
// load in place of an .md2, as far as the extended search reads it: the skins its meshes name,
// 64 bytes each in every mesh's skin list.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvex {

// An MD3 model holds at most this many meshes, and each mesh at most this many skins, as the
// engines that load it allow.
inline constexpr int kMaxMd3Meshes = 32;
inline constexpr int kMaxMd3MeshSkins = 256;

// The skin names of every mesh, game-relative, in file order, each once and empty ones left out;
// none, with `error` saying why, when the data is not an MD3 model of version 15, claims more
// meshes or skins than the engines load, or a mesh or its skin list lies outside the data.
std::optional<QStringList> readMd3Skins(QByteArrayView data, QString* error);

} // namespace tolvex
