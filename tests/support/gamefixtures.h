#pragma once
// A small Quake 2 install for the extended search, built here byte by byte: the game's pak with
// a few stock files, a zip pack, a model with two skins, a three-frame animated texture whose
// middle frame lies in the pak, a replacement .tga, a sprite, a custom sky, the map's companions
// and a mod folder; and the builders of the files it is made of.

#include "core/platform.h"
#include "support/bspfixtures.h"
#include "support/picturefixtures.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <zip.h>

// A texture of 2 × 2 pixels whose next animation frame is `animName` (none when empty).
inline QByteArray makeAnimatedWal(const QByteArray& animName) {
    QByteArray bytes = makeWal(2, 2, QByteArray(4, '\1'));
    for (int i = 0; i < animName.size() && i < 32; ++i)
        bytes[56 + i] = animName[i];
    return bytes;
}

// A model header ("IDP2" version 8) naming these skins, 64 bytes each right after it; `claimed`
// overrides the skin count the header states.
inline QByteArray makeMd2(const QStringList& skins, int claimed = -1, int version = 8) {
    QByteArray bytes(68, '\0');
    bytes.replace(0, 4, "IDP2");
    putLe32(bytes, 4, std::uint32_t(version));
    putLe32(bytes, 20, std::uint32_t(claimed >= 0 ? claimed : skins.size()));
    putLe32(bytes, 44, 68); // the skins
    const std::uint32_t end = 68 + 64 * std::uint32_t(skins.size());
    for (int at : {48, 52, 56, 60, 64})
        putLe32(bytes, at, end); // texture coordinates, triangles, frames, GL commands, end
    for (const QString& skin : skins) {
        QByteArray name = skin.toLatin1().left(63);
        name.resize(64, '\0');
        bytes += name;
    }
    return bytes;
}

// An MD3 model ("IDP3" version 15) of one mesh for each list of skins, each mesh its header and
// its skins (64-byte names) right after it; `claimed` overrides the mesh count the header states.
inline QByteArray makeMd3(const QList<QStringList>& meshes, int claimed = -1) {
    QByteArray bytes(108, '\0');
    bytes.replace(0, 4, "IDP3");
    putLe32(bytes, 4, 15);
    putLe32(bytes, 76, 1); // frames
    putLe32(bytes, 84, std::uint32_t(claimed >= 0 ? claimed : meshes.size()));
    putLe32(bytes, 100, 108); // the meshes
    for (const QStringList& skins : meshes) {
        QByteArray mesh(108, '\0');
        mesh.replace(0, 4, "IDP3");
        putLe32(mesh, 76, std::uint32_t(skins.size()));
        putLe32(mesh, 92, 108);                                     // the skins
        putLe32(mesh, 104, 108 + 68 * std::uint32_t(skins.size())); // where the next mesh begins
        for (const QString& skin : skins) {
            QByteArray record = skin.toLatin1().left(63);
            record.resize(68, '\0');
            mesh += record;
        }
        bytes += mesh;
    }
    putLe32(bytes, 104, std::uint32_t(bytes.size()));
    return bytes;
}

// A sprite ("IDS2" version 2) whose frames show these pictures; `claimed` overrides the count.
inline QByteArray makeSp2(const QStringList& frames, int claimed = -1) {
    QByteArray bytes(12, '\0');
    bytes.replace(0, 4, "IDS2");
    putLe32(bytes, 4, 2);
    putLe32(bytes, 8, std::uint32_t(claimed >= 0 ? claimed : frames.size()));
    for (const QString& frame : frames) {
        QByteArray record(16, '\0');
        putLe32(record, 0, 32); // width
        putLe32(record, 4, 32); // height
        QByteArray name = frame.toLatin1().left(63);
        name.resize(64, '\0');
        bytes += record + name;
    }
    return bytes;
}

// A zip archive of the given (name, bytes) files.
inline void writeZipPack(const QString& path, const QList<QPair<QString, QByteArray>>& files) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    zip_t* archive = zip_open(tolvex::platform::libraryPath(path).constData(),
                              ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto& file : files) {
        const QByteArray& data = file.second;
        // libzip frees the copy once it is written; an empty file needs none.
        void* copy = data.isEmpty() ? nullptr : malloc(size_t(data.size()));
        if (copy)
            memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        QVERIFY(zip_file_add(archive, file.first.toUtf8().constData(), source, 0) >= 0);
    }
    QVERIFY(zip_close(archive) == 0);
}

// The entities the test map holds, as a compiled map's lump or a map source's text (with one
// brush in worldspawn whose faces name the textures).
inline QByteArray testMapEntities(const QList<QByteArray>& faceTextures = {}) {
    QByteArray brush;
    if (!faceTextures.isEmpty()) {
        brush = "// brush 0\n{\n";
        for (const QByteArray& texture : faceTextures)
            brush += "( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) " + texture + " 0 0 0 1 1\n";
        brush += "}\n";
    }
    return "// entity 0\n{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk_\"\n"
           "\"message\" \"http://example.org/test\"\n" +
           brush +
           "}\n"
           "{\n\"classname\" \"func_group\"\n\"_tb_type\" \"_tb_layer\"\n\"_tb_name\" \"sky\"\n}\n"
           "{\n\"classname\" \"target_speaker\"\n\"noise\" \"custom/hum\"\n}\n"
           "{\n\"classname\" \"target_speaker\"\n\"noise\" \"world/wind.wav\"\n}\n"
           "{\n\"classname\" \"target_speaker\"\n\"noise\" \"world/zipped\"\n}\n"
           "{\n\"classname\" \"target_speaker\"\n\"noise\" \"custom/gone\"\n}\n"
           "{\n\"classname\" \"misc_explobox\"\n\"model\" \"models/custom/tris.md2\"\n}\n"
           "{\n\"classname\" \"misc_explobox\"\n\"model\" \"models/items/stock/tris.md2\"\n}\n"
           "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n}\n"
           "{\n\"classname\" \"trigger_push\"\n\"model\" \"speed\"\n}\n"
           "{\n\"classname\" \"info_notnull\"\n\"sprite\" \"sprites/custom/glow.sp2\"\n}\n"
           "{\n\"classname\" \"info_notnull\"\n\"_3Dmodel\" \"models/editor/only.md2\"\n}\n";
}

// The textures the test map's faces name.
inline QList<QByteArray> testMapTextures() {
    return {"e1u1/floor", "custom/fan1", "custom/wall", "custom/modwall"};
}

// The textures of the compiled test map's texinfo records: those of the faces, with the frames
// of fan1's animation that the compiler followed through the .wal files and wrote as records.
inline QList<QByteArray> testMapTexinfo() {
    return {"e1u1/floor",  "custom/fan1", "custom/fan2",
            "custom/fan3", "custom/wall", "custom/modwall"};
}

// The install: GAME/baseq2 and GAME/mymod below a folder, with the test map as maps/test.bsp
// and maps/test.map.
struct GameFixture {
    QString root; // the install directory

    explicit GameFixture(const QString& dir) : root(dir) {
        const QByteArray noAnimation;
        writeFile(base("pak0.pak"),
                  makePak({
                      {"textures/e1u1/floor.wal", makeAnimatedWal(noAnimation)},
                      {"textures/custom/fan2.wal", makeAnimatedWal("custom/fan3")},
                      {"sound/world/wind.wav", "RIFF"},
                      {"models/items/stock/tris.md2", makeMd2({"models/items/stock/gone.pcx"})},
                      {"env/stock_rt.tga", "tga"},
                  }));
        writeZipPack(base("extra.pk3"), {{"sound/world/zipped.wav", "RIFF"}});
        // fan1 (loose) -> fan2 (in the pak) -> fan3 (loose) -> fan1 again.
        writeFile(base("textures/custom/fan1.wal"), makeAnimatedWal("custom/fan2"));
        writeFile(base("textures/custom/fan3.wal"), makeAnimatedWal("custom/fan1"));
        writeFile(base("textures/custom/fan1.tga"), tgaHeader(2, 2, 2, 24));
        writeFile(base("textures/custom/wall.wal"), makeAnimatedWal(noAnimation));
        // A replacement of a stock texture is the player's own business, not the map's.
        writeFile(base("textures/e1u1/floor.tga"), tgaHeader(2, 2, 2, 24));
        for (const char* face : {"rt", "bk", "lf", "ft", "up", "dn"}) {
            writeFile(base(QStringLiteral("env/dusk_%1.tga").arg(face)), tgaHeader(2, 2, 2, 24));
            writeFile(base(QStringLiteral("env/dusk_%1.pcx").arg(face)), "pcx");
        }
        writeFile(base("env/dusk_up.png"), "png");
        writeFile(base("models/custom/tris.md2"),
                  makeMd2({"models/custom/skin.pcx", "models/custom/skin2.pcx"}));
        writeFile(base("models/custom/skin.pcx"), "pcx");
        writeFile(base("models/custom/skin.tga"), tgaHeader(2, 2, 2, 24));
        writeFile(base("sprites/custom/glow.sp2"), makeSp2({"sprites/custom/glow1.pcx"}));
        writeFile(base("sprites/custom/glow1.pcx"), "pcx");
        writeFile(base("sound/custom/hum.wav"), "RIFF");
        writeFile(base("maps/test.bsp"), makeBsp(testMapTexinfo(), testMapEntities() + '\0'));
        writeFile(base("maps/test.map"), testMapEntities(testMapTextures()));
        writeFile(base("maps/Test.ENT"), "entities");
        writeFile(base("maps/test.nav"), "nav");
        writeFile(base("maps/test.prt"), "portals of the compiler");
        writeFile(base("maps/testing.ent"), "another map's");
        writeFile(base("levelshots/test.pcx"), "pcx");
        // The mod ships the wall in its own pak, and has a texture of its own.
        writeFile(mod("pak0.pak"), makePak({{"textures/custom/wall.wal", makeAnimatedWal("")}}));
        writeFile(mod("textures/custom/modwall.wal"), makeAnimatedWal(noAnimation));
    }

    QString base(const QString& path) const { return root + "/baseq2/" + path; }
    QString mod(const QString& path) const { return root + "/mymod/" + path; }
    QString maps() const { return root + "/baseq2/maps"; }
};

// What the test map needs from the install above, for the game baseq2: the files that are not
// in its packs, custom ones and (last two) missing ones.
inline QStringList testMapPackage() {
    QStringList entries{
        "/baseq2/maps/test.bsp",
        "/baseq2/env/dusk_rt.tga",
        "/baseq2/env/dusk_bk.tga",
        "/baseq2/env/dusk_lf.tga",
        "/baseq2/env/dusk_ft.tga",
        "/baseq2/env/dusk_up.tga",
        "/baseq2/env/dusk_dn.tga",
        "/baseq2/env/dusk_up.png",
        "/baseq2/env/dusk_rt.pcx",
        "/baseq2/env/dusk_bk.pcx",
        "/baseq2/env/dusk_lf.pcx",
        "/baseq2/env/dusk_ft.pcx",
        "/baseq2/env/dusk_up.pcx",
        "/baseq2/env/dusk_dn.pcx",
        "/baseq2/textures/custom/fan1.wal",
        "/baseq2/textures/custom/fan1.tga",
        "/baseq2/textures/custom/fan3.wal",
        "/baseq2/textures/custom/wall.wal",
        "/baseq2/sound/custom/hum.wav",
        "/baseq2/models/custom/tris.md2",
        "/baseq2/models/custom/skin.pcx",
        "/baseq2/models/custom/skin.tga",
        "/baseq2/sprites/custom/glow.sp2",
        "/baseq2/sprites/custom/glow1.pcx",
        "/baseq2/maps/Test.ENT",
        "/baseq2/maps/test.nav",
        "/baseq2/levelshots/test.pcx",
        "/baseq2/textures/custom/modwall.wal",
        "/baseq2/sound/custom/gone.wav",
        "/baseq2/models/custom/skin2.pcx",
    };
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

// The same package for the game mymod: the map, the mod's own texture and the files missing
// from both games go below /mymod/; the mod's pak ships the wall.
inline QStringList modTestMapPackage() {
    const QString base = QStringLiteral("/baseq2/");
    const QStringList belowTheMod{"maps/test.bsp", "textures/custom/modwall.wal",
                                  "sound/custom/gone.wav", "models/custom/skin2.pcx"};
    QStringList entries;
    for (const QString& entry : testMapPackage()) {
        const QString path = entry.mid(base.size());
        if (path != QLatin1String("textures/custom/wall.wal"))
            entries << (belowTheMod.contains(path) ? QStringLiteral("/mymod/") + path : entry);
    }
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

// What the standard scan makes of the test map with the shipped stock lists: its file, the
// twelve names of its sky, and the texinfo textures and noise sounds the lists do not hold,
// whether the game's packs hold them or not.
inline QStringList standardTestMapPackage() {
    QStringList entries{
        "/baseq2/maps/test.bsp",
        "/baseq2/sound/custom/gone.wav",
        "/baseq2/sound/custom/hum.wav",
        "/baseq2/sound/world/wind.wav",
        "/baseq2/sound/world/zipped.wav",
        "/baseq2/textures/custom/fan1.wal",
        "/baseq2/textures/custom/fan2.wal",
        "/baseq2/textures/custom/fan3.wal",
        "/baseq2/textures/custom/modwall.wal",
        "/baseq2/textures/custom/wall.wal",
        "/baseq2/textures/e1u1/floor.wal",
    };
    for (const char* suffix : {"bk.tga", "dn.tga", "ft.tga", "lf.tga", "rt.tga", "up.tga", "bk.pcx",
                               "dn.pcx", "ft.pcx", "lf.pcx", "rt.pcx", "up.pcx"})
        entries << QStringLiteral("/baseq2/env/dusk_") + QLatin1String(suffix);
    entries.sort(Qt::CaseInsensitive);
    return entries;
}
