#pragma once
// Compiled maps built in the tests: the 160-byte header, the texinfo lump, the entity text.

#include "support/picturefixtures.h"

#include <QByteArray>
#include <QList>

#include <functional>

// One entry of a compiled map's lump directory.
struct BspLump {
    qint64 fileofs = 160;
    qint64 filelen = 0;
};

// How a built map departs from the plain one: another ident or version, and lump entries
// changed (k -> fileofs, filelen) before they are written as 32-bit fields: lumps that lie, or
// point past the end of the file.
struct BspShape {
    BspShape(QByteArray ident = "IBSP", qint32 version = 38,
             std::function<void(QList<BspLump>&)> lumps = {})
        : ident(std::move(ident)), version(version), lumps(std::move(lumps)) {}
    QByteArray ident;
    qint32 version;
    std::function<void(QList<BspLump>&)> lumps;
};

// A compiled map: the header, the texinfo lump at 160 (one 76-byte record per texture name, the
// name NUL-padded in its 32 bytes at 40; the other fields hold bytes the readers must skip), then
// the entity text as given (a compiler's ends in a NUL, counted in the lump's length).
inline QByteArray makeBsp(const QList<QByteArray>& textures, const QByteArray& entities,
                          const BspShape& shape = {}) {
    QByteArray texinfo;
    for (const QByteArray& name : textures) {
        QByteArray record(76, '\x7f');
        QByteArray field = name.left(32);
        field.append(QByteArray(32 - field.size(), '\0'));
        record.replace(40, 32, field);
        texinfo += record;
    }
    QList<BspLump> lumps(19);
    lumps[5] = {160, texinfo.size()};
    lumps[0] = {160 + texinfo.size(), entities.size()};
    if (shape.lumps)
        shape.lumps(lumps);
    QByteArray header(160, '\0');
    header.replace(0, 4, shape.ident.left(4));
    putLe32(header, 4, std::uint32_t(shape.version));
    for (int k = 0; k < 19; ++k) {
        putLe32(header, 8 + 8 * k, std::uint32_t(lumps[k].fileofs));
        putLe32(header, 12 + 8 * k, std::uint32_t(lumps[k].filelen));
    }
    return header + texinfo + entities;
}

// The plain shape with its lump entries changed.
inline BspShape withLumps(std::function<void(QList<BspLump>&)> change) {
    return BspShape("IBSP", 38, std::move(change));
}
