// The readers of the extended search on small inputs built here: entity text (pairs, blocks,
// comments, line ends, brush faces, faults), a compiled map's entity text and texinfo names, the
// headers of textures, models and sprites, and zip packs.
#include "formats/entities.h"
#include "formats/md2.h"
#include "formats/md3.h"
#include "formats/sp2.h"
#include "formats/walheader.h"
#include "formats/zippack.h"
#include "support/gamefixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolvex;

namespace {
// "key=value" for each field of each entity, entities separated by "|".
QString fieldsOf(const ParsedEntities& parsed) {
    // An entity without fields adds an empty string, so a single such entity reads the same as no
    // entities at all. Two entities with one field each give "a=1|b=2".
    QStringList entities;
    for (const Entity& entity : parsed.entities) {
        QStringList fields;
        for (const EntityField& field : entity.fields)
            fields << field.key + "=" + field.value;
        entities << fields.join(",");
    }
    return entities.join("|");
}

// The faces belong to the whole parse result, not to an entity, so they stay visible here even
// when the entity around them was dropped for a fault. Each reads as "name@line", with lines
// counted from 1.
QString facesOf(const ParsedEntities& parsed) {
    QStringList faces;
    for (const FaceTexture& face : parsed.faces)
        faces << QStringLiteral("%1@%2").arg(face.name).arg(face.line);
    return faces.join(",");
}
} // namespace

// Each slot ending in "_data" fills the table for the slot of the same name without that ending,
// and Qt Test runs that slot once per row. The inputs are byte arrays built in memory; only the
// zip test writes to disk.
class TestEntities : public QObject {
    Q_OBJECT
private slots:
    // The error column holds "message@line" and is empty for sound text. The rows with a fault
    // also fix what survives it: entities closed before the fault are kept, the unfinished one is
    // dropped with its fields.
    void entityText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("withBrushes");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("faces");
        QTest::addColumn<QString>("error");
        QTest::newRow("LF") << QByteArray("{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk\"\n}\n")
                            << false << "classname=worldspawn,sky=dusk"
                            << ""
                            << "";
        // The CR must not end up in a value or count as a line of its own.
        QTest::newRow("CR LF, two entities")
            << QByteArray(
                   "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n{\r\n\"noise\" \"a/b\"\r\n}\r\n")
            << false << "classname=worldspawn|noise=a/b"
            << ""
            << "";
        QTest::newRow("all on one line")
            << QByteArray("{\"a\" \"1\"}{\"b\" \"2\"}") << false << "a=1|b=2"
            << ""
            << "";
        // The word sky comes first as a value, so a search for the word alone would take the wrong
        // pair. The real sky key has an empty value, which is kept as a field ("sky=") rather than
        // left out.
        QTest::newRow("a layer named sky: the sky is a value")
            << QByteArray("{\n\"_tb_name\" \"sky\"\n\"sky\" \"\"\n}\n") << true
            << "_tb_name=sky,sky="
            << ""
            << "";
        // The commented-out sky pair must vanish, while the two "//" inside the quoted message
        // stay part of its value.
        QTest::newRow("comments, but not in quotes")
            << QByteArray("// entity 0\n{\n// \"sky\" \"no\"\n\"message\" \"http://x//y\"\n}\n")
            << true << "message=http://x//y"
            << ""
            << "";
        // The line break inside the quotes is kept in the value, and the last brace needs no line
        // end after it.
        QTest::newRow("bare words, a value over two lines")
            << QByteArray("{\nclassname worldspawn\n\"message\" \"two\nlines\"\n}") << false
            << "classname=worldspawn,message=two\nlines"
            << ""
            << "";
        QTest::newRow("brushes: faces with their lines, classic and Valve 220")
            << QByteArray(
                   "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\n"
                   "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) e1u1/floor 0 0 0 1 1\n"
                   "\t( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )\tcustom/wall [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1\n"
                   "}\n\"sky\" \"dusk\"\n}\n")
            << true << "classname=worldspawn,sky=dusk"
            << "e1u1/floor@5,custom/wall@6"
            << "";
        QTest::newRow("a brush closed on its last face line, an odd line in a brush")
            << QByteArray("{\n{\n( 0 0 0 ) ( 1 0 0 ) broken\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) x/y 0 "
                          "0 0 1 1 }\n\"a\" \"1\"\n}\n")
            << true << "a=1"
            << "x/y@4"
            << "";
        QTest::newRow("quote not closed")
            << QByteArray("{\n\"a\" \"1\"\n}\n{\n\"b\" \"never\n}\n") << false << "a=1"
            << ""
            << "a quoted text is not closed@5";
        // The line reported is that of the opening brace, 4, and the complete pair inside is still
        // dropped with its entity.
        QTest::newRow("entity not closed")
            << QByteArray("{\n\"a\" \"1\"\n}\n{\n\"b\" \"2\"\n") << false << "a=1"
            << ""
            << "an entity is not closed@4";
        QTest::newRow("key without value") << QByteArray("{\n\"a\"\n}\n") << false << ""
                                           << ""
                                           << "a key without a value@2";
        QTest::newRow("text outside") << QByteArray("\"a\" \"1\"") << false << ""
                                      << ""
                                      << "text outside an entity@1";
        // With withBrushes false an inner brace is a fault; the rows that pass true accept the
        // same nesting as a brush.
        QTest::newRow("a brush in a compiled map's entities")
            << QByteArray("{\n{\n}\n}\n") << false << ""
            << ""
            << "a \"{\" inside an entity@2";
        QTest::newRow("a brush not closed")
            << QByteArray("{\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a/b 0 0 0 1 1\n") << true << ""
            << "a/b@3"
            << "a brush is not closed@2";
        QTest::newRow("empty") << QByteArray() << false << ""
                               << ""
                               << "";
    }
    void entityText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, withBrushes);
        QFETCH(QString, fields);
        QFETCH(QString, faces);
        QFETCH(QString, error);
        const ParsedEntities parsed = parseEntities(text, withBrushes);
        QCOMPARE(fieldsOf(parsed), fields);
        QCOMPARE(facesOf(parsed), faces);
        // The line number is looked at only when there is a message, so a parse without a fault
        // may leave any value in errorLine.
        QCOMPARE(parsed.error.isEmpty()
                     ? QString()
                     : QStringLiteral("%1@%2").arg(parsed.error).arg(parsed.errorLine),
                 error);
    }

    // Keys and values compared as their bytes hold them match as their texts would: letter case
    // aside, plain ASCII by its bytes and anything else decoded first (where "ſ" folds to "s").
    void matchingTextsByTheirBytes_data() {
        // The index column is the key's place in the list the test builds, where sky is 1; -1
        // means the key is not in it.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("namesAFile");
        QTest::newRow("other letter case")
            << QByteArray("SKY") << 1 << QByteArray("Models/X/Tris.MD2") << true;
        // Both texts begin with a match and run on, so a comparison that stops at the shorter
        // length would wrongly accept them.
        QTest::newRow("another length")
            << QByteArray("skybox") << -1 << QByteArray("x.md2s") << false;
        // "speed" is as long as "noise" and "model", so length alone cannot decide. In the value,
        // ".md2" ends a folder's name, not the file's, and so is no extension.
        QTest::newRow("same length, other key")
            << QByteArray("speed") << -1 << QByteArray("models/x.md2/tris") << false;
        // Decoded in the system's 8-bit encoding: UTF-8 here, on Windows the ANSI code page.
        if (QString::fromLocal8Bit("\xc5\xbf") == QString::fromUtf8("\xc5\xbf"))
            QTest::newRow("decoded first")
                << QByteArray("\xc5\xbfky") << 1 << QByteArray("caf\xc3\xa9/x.\xc5\xbfp2") << true;
        else
            QTest::newRow("decoded first, in the ANSI code page")
                << QByteArray("sk\xfd") << -1 << QByteArray("caf\xe9/x.SP2") << true;
        QTest::newRow("no extension")
            << QByteArray("_tb_name") << -1 << QByteArray("speed") << false;
        // An empty key and an empty extension must match nothing, rather than count as the start
        // of everything.
        QTest::newRow("a dot only") << QByteArray() << -1 << QByteArray("sprites/x.") << false;
    }
    void matchingTextsByTheirBytes() {
        QFETCH(QByteArray, key);
        QFETCH(int, index);
        QFETCH(QByteArray, value);
        QFETCH(bool, namesAFile);
        const EntityKeys keys{"classname", "sky", "noise", "model"};
        const char* const extensions[] = {"md2", "sp2", "wav"};
        QCOMPARE(keys.indexOf(key), index);
        // The list lookup and the single comparison must agree: a key equals "sky" exactly when
        // the lookup gives 1.
        QCOMPARE(entityTextIs(key, QLatin1String("sky")), index == 1);
        QCOMPARE(extensionIsOneOf(value, extensions), namesAFile);
    }

    // Worldspawn is found by its classname, letter case aside; keys are looked up the same way.
    void worldspawnAndKeys() {
        const ParsedEntities parsed = parseEntities(
            "{\"classname\" \"light\"}{\"ClassName\" \"WorldSpawn\" \"SKY\" \"x\"}", false);
        const Entity* world = worldspawnOf(parsed);
        // The result points into parsed.entities, so it is valid only as long as parsed lives and
        // its list is unchanged. The entity before it also has a classname, so having the key is
        // not enough.
        QVERIFY(world == &parsed.entities[1]);
        QCOMPARE(world->value(QLatin1String("sky")), QStringLiteral("x"));
        // A missing key reads as empty text, which this lookup does not tell apart from a key with
        // an empty value.
        QCOMPARE(world->value(QLatin1String("noise")), QString());
        QVERIFY(!worldspawnOf(parseEntities("{\"classname\" \"light\"}", false)));
    }

    void compiledMapContents() {
        // One name occurs twice and one fills all 32 bytes of its field with no NUL to end it. The
        // result keeps the order of first use, drops the repeat, and must not read beyond the full
        // field. The NUL after the entity text is cut off.
        const QByteArray map = makeBsp({"e1u1/a", "custom/b", "e1u1/a", QByteArray(32, 'x')},
                                       QByteArray("{\"classname\" \"worldspawn\"}") + '\0');
        const std::optional<BspContents> contents = readBspContents(map);
        QVERIFY(contents);
        QCOMPARE(contents->textures, QStringList({"e1u1/a", "custom/b", QString(32, 'x')}));
        QCOMPARE(contents->entityText, QByteArray("{\"classname\" \"worldspawn\"}"));

        QByteArray pastTheEnd = map;
        // The lump table starts at byte 8 with an offset and a length, 4 bytes each, per lump.
        // Byte 12 is therefore the length of lump 0, the entities, here set to 1 GB.
        putLe32(pastTheEnd, 12, 1 << 30);
        QVERIFY(!readBspContents(pastTheEnd));
        QByteArray negative = map;
        // Lump 5 holds the texinfo, so its length is at 8 + 40 + 4 = 52. Minus one record of 76
        // bytes still divides evenly by the record size, so that check alone would let it through.
        putLe32(negative, 8 + 8 * 5 + 4, 0xFFFFFFB4u); // -76
        QVERIFY(!readBspContents(negative));
        QVERIFY(!readBspContents(QByteArray(map).replace(0, 4, "PSBI")));
        // The header takes 8 + 19 * 8 = 160 bytes, so 100 bytes end inside the lump table.
        QVERIFY(!readBspContents(map.left(100)));
    }

    void textureAnimation() {
        // An empty name is a valid answer, a texture with no next frame, and differs from no
        // value, which means the 100-byte header is incomplete: 99 bytes are one too few. A name
        // of 32 bytes has no NUL and ends with its field.
        QCOMPARE(walAnimationName(makeAnimatedWal("e1u1/fan2")), QStringLiteral("e1u1/fan2"));
        QCOMPARE(walAnimationName(makeAnimatedWal("")), QString(""));
        QCOMPARE(walAnimationName(makeAnimatedWal(QByteArray(32, 'a'))), QString(32, 'a'));
        QCOMPARE(walAnimationName(makeAnimatedWal("x").left(99)), std::nullopt);
    }

    void modelSkinsAndSpriteFrames_data() {
        QTest::addColumn<bool>("model");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        const QStringList two{"models/a/skin.pcx", "models/a/skin2.pcx"};
        QTest::newRow("model, two skins") << true << makeMd2(two) << two << "";
        QTest::newRow("model, no skins") << true << makeMd2({}) << QStringList() << "";
        // 32 is the highest count accepted. The equal names all come back, so this reader, unlike
        // the MD3 one, does not drop repeats.
        QTest::newRow("model, 32 skins")
            << true << makeMd2(QStringList(32, "s.pcx")) << QStringList(32, "s.pcx") << "";
        QTest::newRow("model, 65535 skins claimed")
            << true << makeMd2(two, 65535) << QStringList()
            << "65535 skins claimed, the game loads at most 32";
        QByteArray negative = makeMd2(two);
        // Byte 20 of the header is the skin count. It is read as signed, so a check against the
        // upper limit alone would accept it.
        putLe32(negative, 20, 0x80000000u);
        QTest::newRow("model, negative count")
            << true << negative << QStringList()
            << "-2147483648 skins claimed, the game loads at most 32";
        // The 68-byte header survives the cut but the names do not all fit; no partial list is
        // returned.
        QTest::newRow("model, skins cut") << true << makeMd2(two).left(150) << QStringList()
                                          << "the skin names lie outside the file";
        QTest::newRow("model, version 7")
            << true << makeMd2(two, -1, 7) << QStringList() << "model version 7, not 8";
        QTest::newRow("model, short")
            << true << QByteArray("IDP2") << QStringList() << "not a Quake 2 model";
        const QStringList frames{"sprites/s1.pcx", "sprites/s2.pcx"};
        QTest::newRow("sprite, two frames") << false << makeSp2(frames) << frames << "";
        QTest::newRow("sprite, 33 frames") << false << makeSp2(frames, 33) << QStringList()
                                           << "33 frames claimed, the game loads at most 32";
        // After the 12-byte header each frame takes 80 bytes, so the first ends at 92 and the
        // second is cut. The whole read fails, even though one frame is intact.
        QTest::newRow("sprite, cut") << false << makeSp2(frames).left(100) << QStringList()
                                     << "the frames run past the end of the file";
        QTest::newRow("sprite, not one")
            << false << makeMd2(two) << QStringList() << "not a Quake 2 sprite";
    }
    void modelSkinsAndSpriteFrames() {
        QFETCH(bool, model);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QString why;
        const std::optional<QStringList> read =
            model ? readMd2Skins(bytes, &why) : readSp2Frames(bytes, &why);
        QCOMPARE(read.value_or(QStringList()), names);
        // A failed read and a file without names both compare as an empty list above, so success
        // is checked on its own. The reason must also stay empty on success.
        QCOMPARE(read.has_value(), error.isEmpty());
        QCOMPARE(why, error);
    }

    // An MD3 model's skins: every mesh's, each once, empty names left out; a count beyond what
    // the engines load, or a mesh or a skin list outside the data, refused saying why.
    void md3ModelSkins_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");
        const QStringList body{"models/m/body.tga", ""};
        const QStringList head{"models/m/head.tga", "models/m/body.tga"};
        // The names come out in the order first met, so body precedes head, and its second use in
        // the other mesh adds nothing.
        QTest::newRow("two meshes")
            << makeMd3({body, head}) << QStringList{"models/m/body.tga", "models/m/head.tga"} << "";
        QTest::newRow("no meshes") << makeMd3({}) << QStringList() << "";
        QTest::newRow("33 meshes claimed") << makeMd3({body}, 33) << QStringList()
                                           << "33 meshes claimed, the game loads at most 32";
        QByteArray manySkins = makeMd3({body});
        // The file header takes 108 bytes and the first mesh follows; its skin count is at byte 76
        // of the mesh. 257 is one past the limit.
        putLe32(manySkins, 108 + 76, 257);
        QTest::newRow("257 skins in a mesh")
            << manySkins << QStringList()
            << "257 skins in a mesh claimed, the game loads at most 256";
        // File header 108, mesh header 108 and two skins of 68 bytes put the second mesh at 352.
        // Only 50 of its 108 header bytes are left.
        QTest::newRow("second mesh cut") << makeMd3({body, head}).left(108 + 108 + 136 + 50)
                                         << QStringList() << "a mesh lies outside the file";
        // The 70 bytes after the two headers hold the first skin of 68 and 2 bytes of the second.
        QTest::newRow("skins cut") << makeMd3({body}).left(108 + 108 + 70) << QStringList()
                                   << "the skin names lie outside the file";
        QByteArray stuck = makeMd3({body, head});
        // Byte 104 of a mesh is the distance to the next one. With 0 the reader would stay on the
        // same mesh for each one counted.
        putLe32(stuck, 108 + 104, 0); // the first mesh's size would not move on
        QTest::newRow("a mesh size that does not move on")
            << stuck << QStringList() << "a mesh's size is damaged";
        QByteArray meshesOutside = makeMd3({body});
        // Byte 100 of the file header is where the meshes start. The value is still positive as a
        // signed number, so only a comparison with the file's size catches it.
        putLe32(meshesOutside, 100, 0x7fffff00u);
        QTest::newRow("meshes past the end")
            << meshesOutside << QStringList() << "a mesh lies outside the file";
        QTest::newRow("version 14") << QByteArray(makeMd3({body})).replace(4, 1, "\x0e")
                                    << QStringList() << "MD3 model version 14, not 15";
        QTest::newRow("an .md2") << makeMd2(body) << QStringList() << "not a Quake 2 MD3 model";
    }
    void md3ModelSkins() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        QString why;
        const std::optional<QStringList> read = readMd3Skins(bytes, &why);
        QCOMPARE(read.value_or(QStringList()), names);
        QCOMPARE(read.has_value(), error.isEmpty());
        QCOMPARE(why, error);
    }

    // A zip pack lists its files (not its folders) with "/" between parts, and gives the bytes
    // of one only within the bound the caller sets.
    void zipPack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("pak.pk3");
        writeZipPack(path,
                     {{"textures/a.wal", "wal bytes"}, {"folder/", ""}, {"sound/b.wav", "b"}});
        ZipPack pack;
        QVERIFY(pack.open(path));
        QCOMPARE(pack.names(), QStringList({"textures/a.wal", "sound/b.wav"}));
        QCOMPARE(pack.read("textures/a.wal", 100), QByteArray("wal bytes"));
        // The entry holds 9 bytes, so a bound of 8 refuses it outright instead of giving its first
        // 8. A name not in the pack gives the same empty result.
        QCOMPARE(pack.read("textures/a.wal", 8), std::nullopt);
        QCOMPARE(pack.read("textures/none.wal", 100), std::nullopt);
        // The same object is opened again on the overwritten file, so the last check proves that a
        // failed open also forgets the names of the pack before it.
        writeFile(path, "not a zip at all");
        QString error;
        QVERIFY(!pack.open(path, &error));
        QCOMPARE(error, QStringLiteral("Not a zip archive"));
        QVERIFY(pack.names().isEmpty());
    }
};

// The generated main needs no display. The .moc file is included after it because the Q_OBJECT
// class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestEntities)
#include "test_entities.moc"
