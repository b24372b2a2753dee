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

#include <cstddef>
#include <initializer_list>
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

    // Where entity `k`'s fields begin in `fields`.
    qsizetype begin(qsizetype k) const { return k == 0 ? 0 : ends[std::size_t(k - 1)]; }
    // The value of entity `k`'s first field whose key is `key` (letter case aside, as
    // entityTextIs compares); empty when there is none.
    QByteArrayView valueOf(qsizetype k, QLatin1String key) const;
};
EntityTexts parseEntityTexts(QByteArrayView text, bool withBrushes);

// Entity texts compared as their bytes hold them, for a reader that decodes only the few texts
// it needs. Most are plain ASCII, where the bytes compare as the decoded texts do; any other is
// decoded first (from the local 8-bit encoding), so that each test is the one on the text.

// Whether the text of `bytes` is `name`, letter case aside.
bool entityTextIs(QByteArrayView bytes, QLatin1String name);

// Tells the keys a reader looks for apart, letter case aside; the length of a plain ASCII key
// rules out most keys at once.
class EntityKeys {
public:
    // The keys' names: plain ASCII, shorter than 64 characters.
    explicit EntityKeys(std::initializer_list<const char*> names);
    // The place of the key among the names; -1 when it is none of them.
    int indexOf(QByteArrayView key) const;

private:
    std::vector<QLatin1String> m_names;
    quint64 m_lengths = 0; // a bit for each length a name has
};

// Whether the value's last part ("/" between parts) ends in a "." and one of `extensions`
// (without their dots), letter case aside.
bool extensionIsOneOf(QByteArrayView value, const char* const* extensions, std::size_t count);
template <std::size_t N>
bool extensionIsOneOf(QByteArrayView value, const char* const (&extensions)[N]) {
    return extensionIsOneOf(value, extensions, N);
}

// The first entity whose classname is worldspawn; null when there is none.
const Entity* worldspawnOf(const ParsedEntities& parsed);

// What the extended search uses of a compiled map: the entities lump's text (up to its first NUL)
// and the texinfo lump's texture names, each once, in record order.
struct BspContents {
    QByteArray entityText;
    QStringList textures;
};

// None when the bytes are not a compiled Quake 2 map ("IBSP" or "QBSP") or a lump lies outside
// them.
std::optional<BspContents> readBspContents(QByteArrayView file);

// The same texts as the bytes hold them, within `file`: the entity text, and the texinfo records,
// each with its texture name (repeats and empty names included).
struct BspTexts {
    QByteArrayView entityText;
    QByteArrayView texinfo; // the lump
    // The models lump's records, the world's first and then the brush models; -1 when the lump
    // lies outside the file.
    qsizetype modelCount = -1;

    qsizetype textureCount() const;
    QByteArrayView textureName(qsizetype record) const;
};
std::optional<BspTexts> readBspTexts(QByteArrayView file);

} // namespace tolvex
