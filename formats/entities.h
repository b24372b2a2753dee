#pragma once
// Entities read as the game reads them: "{" blocks of quoted key and value pairs, "//" comments,
// any line ends. In a map source an entity also holds brushes, "{" blocks of face lines whose
// texture names are collected with the line they stand on. Compiled maps carry the same text in
// their entities lump, beside the texinfo lump's texture names.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tolvex {

struct EntityField {
    QString key;
    QString value;
};

struct Entity {
    QList<EntityField> fields; // in the order they stand
    // The value of the first field with this key, letter case ignored as the game ignores it;
    // empty when there is none.
    QString value(QLatin1String key) const;
};

struct FaceTexture {
    QString name;
    int line = 0; // counted from 1
};

struct ParsedEntities {
    QList<Entity> entities;
    QList<FaceTexture> faces; // the brush faces of a map source, in file order
    // The first fault met, with its line; the entities before it are kept. Empty: none.
    QString error;
    int errorLine = 0;
};

// Parses entity text. With `withBrushes` (a map source) an entity may hold brush blocks;
// without, a "{" inside an entity is a fault. A key is always the first text of a pair, so a
// value never counts as a key.
ParsedEntities parseEntities(QByteArrayView text, bool withBrushes);

// The same parse, keys and values left as the bytes of `text` hold them: for a reader that
// converts only the few texts it needs.
struct EntityTexts {
    struct Field {
        QByteArrayView key;
        QByteArrayView value;
    };
    std::vector<Field> fields;   // of every entity, in order
    std::vector<qsizetype> ends; // for each entity, where its fields end in `fields`
    QList<FaceTexture> faces;    // as in ParsedEntities
    QString error;
    int errorLine = 0;
};
EntityTexts parseEntityTexts(QByteArrayView text, bool withBrushes);

// The first entity whose classname is worldspawn; null when there is none.
const Entity* worldspawnOf(const ParsedEntities& parsed);

// What the extended search uses of a compiled map: the entities lump's text (up to its first NUL)
// and the texinfo lump's texture names, each once, in record order.
struct BspContents {
    QByteArray entityText;
    QStringList textures;
};

// None when the bytes are not a compiled Quake 2 map ("IBSP") or a lump lies outside them.
std::optional<BspContents> readBspContents(QByteArrayView file);

// The same texts as the bytes hold them, within `file`: the entity text, and the name of every
// texinfo record, repeats and empty names included.
struct BspTexts {
    QByteArrayView entityText;
    QList<QByteArrayView> textures;
};
std::optional<BspTexts> readBspTexts(QByteArrayView file);

} // namespace tolvex
