#include "analysis/extendedsearch.h"

#include "analysis/runtables.h"
#include "core/pathresolver.h"
#include "core/textfile.h"
#include "formats/entities.h"
#include "formats/mapfindings.h"
#include "formats/md2.h"
#include "formats/sp2.h"
#include "formats/walheader.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvex {

namespace {

constexpr qint64 kMB = 1 << 20;
// Bounds of what is read into memory. A model larger than these is not one the game would load;
// a texture of 2048 × 2048 pixels with its mip levels takes under 6 MB.
constexpr qint64 kMaxTextureBytes = 16 * kMB;
constexpr qint64 kMaxModelBytes = 64 * kMB;
constexpr qint64 kMaxSpriteBytes = kMB;
// A chain of animation frames ends where a name repeats; this ends one of distinct names that a
// hostile pak could make as long as it likes.
constexpr int kMaxAnimationFrames = 256;

const char* const kSkyFaces[] = {"rt", "bk", "lf", "ft", "up", "dn"};
const char* const kSkyFormats[] = {"tga", "pcx", "png"};
// The pictures a modern client loads in place of a texture, skin or picture of the same name.
const char* const kReplacementFormats[] = {"tga", "png", "jpg"};
// An entity value ending in one of these names a file.
const char* const kGameExtensions[] = {"md2", "sp2", "wal", "pcx", "tga",
                                       "png", "jpg", "wav", "ogg"};
// Files in maps/ beside the map that no client loads: the map and its source (the options
// decide on those), the editor's backups and the compiler's leftovers.
const char* const kNotCompanions[] = {"bsp", "map", "bak", "prt", "pts",
                                      "lin", "log", "srf", "tmp"};

const char* const kSoundFormats[] = {"wav", "ogg"};
const char* const kPictureFormats[] = {"pcx", "tga", "png", "jpg"};

template <class Text, std::size_t N> bool isOneOf(Text suffix, const char* const (&list)[N]) {
    for (const char* item : list)
        if (suffix.compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The extension of the last part of a path, without its dot; empty when it has none.
QStringView extensionOf(QStringView path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QStringView();
}

QString withoutExtension(const QString& path) {
    return path.left(path.size() - extensionOf(path).size() - 1);
}

QString withoutPrefix(const QString& path, QLatin1String folder) {
    return path.startsWith(folder, Qt::CaseInsensitive) ? path.mid(folder.size()) : path;
}

// A name from a map or a header as a path below the game folder: "\" made "/", empty and "."
// parts dropped. Empty when it could name something outside the game folder: a ".." part, a
// root, a drive or a colon, or a control character.
QString insideGameFolder(const QString& raw) {
    const QString text = QString(raw).replace(u'\\', u'/');
    if (text.startsWith(u'/') || text.contains(u':') || hasControlCharacter(text))
        return QString();
    const std::optional<QStringList> parts = pathPartsWithin(text);
    return parts ? parts->join(u'/') : QString();
}

QString described(const GameFile& file, const QString& path) {
    if (file.place == GameFile::Place::Pak)
        return QStringLiteral("%1 in %2").arg(path, QDir::toNativeSeparators(file.file));
    return QDir::toNativeSeparators(file.file);
}

// The kinds of reason; an entry is noted at most once for each in a map.
enum class Kind {
    Texinfo,
    Face,
    EntityTexture,
    Animation,
    Replacement,
    Sky,
    Noise,
    EntitySound,
    Model,
    Sprite,
    Skin,
    Frame,
    EntityPicture,
    EntityFile,
    Companion,
    Count
};
static_assert(int(Kind::Count) <= 32, "a bit for each kind of reason");

// A model or a sprite: its pictures (skins, frames) come along when it travels.
struct PictureFile {
    qint64 maxSize;
    std::optional<QStringList> (*readPictures)(QByteArrayView, QString*);
    const char* kind; // "model"
    Kind fileKind;
    const char* pictureKind; // "skin"
    const char* pictureOf;   // "skin of "
    Kind kindOfPicture;
};
const PictureFile kModel{kMaxModelBytes, readMd2Skins, "model",   Kind::Model,
                         "skin",         "skin of ",   Kind::Skin};
const PictureFile kSprite{kMaxSpriteBytes, readSp2Frames, "sprite",   Kind::Sprite,
                          "frame",         "frame of ",   Kind::Frame};

struct GamePath;

// A name a map or a header gives, made a path below the game folder.
struct Checked {
    const GamePath* path = nullptr; // null when it names none
    bool outside = false;           // it would name something outside the game folder
    QString raw;                    // then the name as given, for the warning
};

// One path below the game folders, letter case as a map named it, and where the game finds it;
// what is read of the file is read when first asked for. What every map's search asks comes
// first, so that it shares few cache lines.
struct GamePath {
    int key = 0; // the same for paths equal apart from letter case
    GameFile::Place place = GameFile::Place::Missing;
    bool listedTexture = false; // the shipped texture list names it

    // The pictures that replace it where they exist, with what a lookup of them asks.
    struct Replacement {
        const GamePath* path = nullptr;
        int key = 0;
        GameFile::Place place = GameFile::Place::Missing;
    };
    struct Replacements {
        Replacement of[std::size(kReplacementFormats)];
        int count = 0;
    };
    // Its package entry, made when the path is first noted: most paths looked up never are.
    struct Entry {
        QString text;
        int key = 0; // the same for entries equal apart from letter case
    };
    mutable std::atomic<bool> entered{false};
    mutable Entry entry;

    mutable std::atomic<bool> replaced{false};
    mutable Replacements replacements;

    // The next frame of the animation of a texture.
    struct Frame {
        int warning = -1;            // the texture cannot be read, or is damaged
        std::optional<Checked> next; // none: not animated
    };
    mutable std::atomic<bool> framed{false};
    mutable Frame frame;

    // The skins of a model, the frames of a sprite.
    struct Pictures {
        int warning = -1; // the file cannot be read, or is damaged
        std::vector<Checked> names;
    };
    mutable std::atomic<bool> pictured{false};
    mutable Pictures pictures;

    QString path;
    GameFile file;
    mutable std::mutex making; // of what is made when first asked for
};

// A texture name of a map: the .wal file it names.
struct TextureName {
    int id = 0; // dense over the scan's texture names
    Checked wal;
    QString name;
    std::string_view raw; // the bytes of a texinfo record; empty for a name met as text
};

// A sound name of a map ("noise" values and the like).
struct SoundName {
    bool skipped = false; // empty, or a sound of the player's model
    bool listed = false;  // the shipped sound list names it
    Checked file;
    std::string_view raw; // the bytes of the value; empty for a name met as text
};

QString decoded(QByteArrayView bytes) {
    return QString::fromLocal8Bit(bytes);
}

// The keys of an entity that the search reads, in the order of readKeys().
enum class Key { Other = -1, Classname, Sky, Noise, Model };

Key keyOf(QByteArrayView key) {
    static const EntityKeys readKeys{"classname", "sky", "noise", "model"};
    return Key(readKeys.indexOf(key));
}

} // namespace

struct ExtendedSearch::Tables {
    Tables(const ScanOptions& options, const GameContent& game, const StockLists& stock,
           bool withReasons)
        : options(options), game(game), stock(stock), withReasons(withReasons) {}

    const GamePath& path(const QString& path) {
        return paths.find(path, [this](const QString& text, GamePath& made) {
            made.path = text;
            made.key = pathKeys.keyOf(text.toCaseFolded());
            made.file = game.find(text);
            made.place = made.file.place;
            made.listedTexture =
                stock.texture.contains(withoutPrefix(text, QLatin1String("textures/")).toLower());
        });
    }

    Checked checked(const QString& raw) {
        Checked checked;
        const QString inside = insideGameFolder(raw);
        if (!inside.isEmpty()) {
            checked.path = &path(inside);
        } else if (!raw.trimmed().isEmpty()) {
            checked.outside = true;
            checked.raw = raw;
        }
        return checked;
    }

    void makeTexture(TextureName& texture, const QString& name) {
        texture.name = name;
        texture.id = nextTextureId++;
        texture.wal = checked(QStringLiteral("textures/") + name + QStringLiteral(".wal"));
    }
    // A texture name met as text, or as the bytes of a texinfo record.
    template <class Key> const TextureName& texture(const Key& key) {
        return textures.find(
            key, [this](TextureName& made, const QString& name) { makeTexture(made, name); });
    }

    void makeSound(SoundName& sound, const QString& name) {
        // "*pain.wav" is a sound of the player's model, found by the game below players/.
        sound.skipped = name.isEmpty() || name.startsWith(u'*');
        if (sound.skipped)
            return;
        const QString file = extensionOf(name).isEmpty() ? name + QStringLiteral(".wav") : name;
        sound.file = checked(QStringLiteral("sound/") + file);
        sound.listed = stock.sound.contains(file.toLower());
    }
    // A sound name met as text, or as the bytes of an entity value.
    template <class Key> const SoundName& sound(const Key& key) {
        return sounds.find(key,
                           [this](SoundName& made, const QString& name) { makeSound(made, name); });
    }

    int warningKey(const QString& text) {
        const std::lock_guard<std::mutex> lock(warningsMutex);
        auto it = warningKeys.constFind(text);
        if (it == warningKeys.cend()) {
            it = warningKeys.insert(text, int(warningTexts.size()));
            warningTexts << text;
        }
        return *it;
    }

    const GamePath::Entry& entryOf(const GamePath& path) {
        return madeOnce(path.entered, path.making, path.entry, [&](GamePath::Entry& entry) {
            entry.text = game.entryOf(path.file, path.path);
            entry.key = entryKeys.keyOf(entry.text.toCaseFolded());
        });
    }

    // The next frame of a texture's animation, from its header.
    const GamePath::Frame& frameOf(const GamePath& texture) {
        return madeOnce(texture.framed, texture.making, texture.frame, [&](GamePath::Frame& frame) {
            const std::optional<QByteArray> bytes =
                game.read(texture.file, texture.path, kMaxTextureBytes);
            if (!bytes) {
                frame.warning =
                    warningKey(QStringLiteral("The texture %1 cannot be read or is larger than "
                                              "%2 MB; its animation is not followed.")
                                   .arg(described(texture.file, texture.path))
                                   .arg(kMaxTextureBytes / kMB));
                return;
            }
            const std::optional<QString> next = walAnimationName(*bytes);
            if (!next) {
                frame.warning = warningKey(
                    QStringLiteral("The texture %1 is damaged: it is shorter than a texture's "
                                   "header; its animation is not followed.")
                        .arg(described(texture.file, texture.path)));
                return;
            }
            if (!next->isEmpty())
                frame.next = checked(QStringLiteral("textures/") + *next + QStringLiteral(".wal"));
        });
    }

    // The pictures that replace a texture, skin or picture where they exist.
    const GamePath::Replacements& replacementsOf(const GamePath& picture) {
        return madeOnce(
            picture.replaced, picture.making, picture.replacements,
            [&](GamePath::Replacements& replacements) {
                const QStringView own = extensionOf(picture.path);
                const QString stem = withoutExtension(picture.path);
                for (const char* format : kReplacementFormats) {
                    if (own.compare(QLatin1String(format), Qt::CaseInsensitive) == 0)
                        continue;
                    const GamePath& found = path(stem + u'.' + QLatin1String(format));
                    replacements.of[replacements.count++] = {&found, found.key, found.place};
                }
            });
    }

    const GamePath::Pictures& picturesOf(const GamePath& holder, const PictureFile& kind) {
        return madeOnce(
            holder.pictured, holder.making, holder.pictures, [&](GamePath::Pictures& pictures) {
                const std::optional<QByteArray> bytes =
                    game.read(holder.file, holder.path, kind.maxSize);
                if (!bytes) {
                    pictures.warning = warningKey(
                        QStringLiteral("The %1 %2 cannot be read or is larger than %3 MB; its %4s "
                                       "are not looked for.")
                            .arg(QLatin1String(kind.kind), described(holder.file, holder.path))
                            .arg(kind.maxSize / kMB)
                            .arg(QLatin1String(kind.pictureKind)));
                    return;
                }
                QString why;
                const std::optional<QStringList> names = kind.readPictures(*bytes, &why);
                if (!names) {
                    pictures.warning = warningKey(
                        QStringLiteral("The %1 %2 is damaged (%3); its %4s are not looked "
                                       "for.")
                            .arg(QLatin1String(kind.kind), described(holder.file, holder.path), why,
                                 QLatin1String(kind.pictureKind)));
                    return;
                }
                for (const QString& name : *names)
                    pictures.names.push_back(checked(name));
            });
    }

    const ScanOptions& options;
    const GameContent& game;
    const StockLists& stock;
    const bool withReasons;

    KeyTable pathKeys;
    KeyTable entryKeys;
    ShardedTable<QString, GamePath> paths;
    NameTable<TextureName> textures;
    NameTable<SoundName> sounds;
    std::atomic<int> nextTextureId{0};

    std::mutex warningsMutex; // guards the two below
    QHash<QString, int> warningKeys;
    QStringList warningTexts;
};

// What one thread keeps from map to map: the names it met, and marks of what the map being
// searched has met, by key, so that nothing is cleared between maps.
struct MapSearcher::State {
    explicit State(ExtendedSearch::Tables& tables) : tables(tables) {}

    struct Looked {
        unsigned map = 0;
        const GamePath* first = nullptr; // the path as the map named it first
        bool stock = false;
    };
    struct Noted {
        unsigned map = 0;
        unsigned kinds = 0; // a bit for each kind of reason
    };

    ExtendedSearch::Tables& tables;
    KnownNames<TextureName> textures;
    KnownNames<SoundName> sounds;

    unsigned map = 0;                 // the number of the map being searched
    std::vector<Looked> looked;       // by path key
    std::vector<Noted> noted;         // by entry key
    std::vector<unsigned> warned;     // by warning key
    std::vector<unsigned> textureMet; // by texture id
    std::vector<int> chain;           // the frames of the animation being followed, by path key

    // A texture name met as the bytes of a texinfo record or as text.
    template <class Key> const TextureName& texture(const Key& key) {
        return textures.find(
            key, [this](const auto& name) -> const TextureName& { return tables.texture(name); });
    }
    const TextureName& texture(QByteArrayView bytes) { return texture(viewOf(bytes)); }
    // A sound name met as the bytes of an entity value or as text.
    template <class Key> const SoundName& sound(const Key& key) {
        return sounds.find(
            key, [this](const auto& name) -> const SoundName& { return tables.sound(name); });
    }
    const SoundName& sound(QByteArrayView bytes) { return sound(viewOf(bytes)); }

    static std::string_view viewOf(QByteArrayView bytes) {
        return std::string_view(bytes.data(), std::size_t(bytes.size()));
    }
};

namespace {

// What in a map names a file, worded only where a reason or a warning needs it.
struct What {
    const char* phrase = "";       // "texinfo", "animation after "
    const QString* path = nullptr; // follows the phrase
    int line = -1;                 // of a face: "face line 12"
    // Of an entity field: "entity 3 misc_model model".
    const EntityTexts* entities = nullptr;
    int index = 0;
    QByteArrayView key;

    static What plain(const char* phrase) {
        What what;
        what.phrase = phrase;
        return what;
    }
    static What of(const char* phrase, const QString& path) {
        What what = plain(phrase);
        what.path = &path;
        return what;
    }
    static What faceLine(int line) {
        What what;
        what.line = line;
        return what;
    }
    static What field(const EntityTexts& entities, int index, QByteArrayView key) {
        What what;
        what.entities = &entities;
        what.index = index;
        what.key = key;
        return what;
    }
    bool isPlain() const { return !path && line < 0 && !entities; }

    QString text() const {
        if (entities)
            return QStringLiteral("entity %1 %2 %3")
                .arg(index)
                .arg(decoded(entities->valueOf(index, QLatin1String("classname"))), decoded(key));
        if (line >= 0)
            return QStringLiteral("face line %1").arg(line);
        if (path)
            return QLatin1String(phrase) + *path;
        return QLatin1String(phrase);
    }
};

// The search of one map.
class Searcher {
public:
    Searcher(MapSearcher::State& state, const QString& mapEntry)
        : m_state(state), m_tables(state.tables), m_options(state.tables.options), m_map(mapEntry),
          m_mark(++state.map) {}

    void entities(const EntityTexts& parsed);
    void texinfo(QByteArrayView name);
    void face(const FaceTexture& face);
    void companions(const QString& base);
    void warn(const QString& text) { warn(m_tables.warningKey(text)); }

    MapSearch result;

private:
    struct Looked {
        const GamePath* path; // as the map named it first
        bool stock;
        bool fresh; // looked up for the first time in this map
    };

    Looked look(const GamePath& path, bool listedAsStock) {
        return look(&path, path.key, path.place, listedAsStock);
    }
    // The same with what it asks of the path at hand, which is then not read.
    Looked look(const GamePath* path, int key, GameFile::Place place, bool listedAsStock);
    // Adds the file unless it is stock; each kind of reason at most once per entry and map.
    void note(const Looked& looked, const What& what, Kind kind);
    int reasonOf(const What& what);
    void warn(int key);
    // The path a name gives; null, after a warning, when it would lie outside the game folder.
    const GamePath* checked(const Checked& name, const What& where);
    // The same for a name met once in a map: the path as text, empty when there is none.
    QString checkedNow(const QString& raw, const What& where);
    QString outside(const QString& raw, const What& where) const {
        return QStringLiteral("%1: \"%2\" (%3) points outside the game folder and is left out.")
            .arg(m_map, raw, where.text());
    }

    void texture(const TextureName& name, const What& what, Kind kind);
    void sky(const QString& name, const What& what);
    void sound(const SoundName& name, const What& what, Kind kind);
    void file(const QString& key, const QString& value, const What& what);
    void picture(const GamePath& path, const What& what, Kind kind);
    void replacements(const GamePath& path);
    void withPictures(const QString& path, const What& what, const PictureFile& kind);

    MapSearcher::State& m_state;
    ExtendedSearch::Tables& m_tables;
    const ScanOptions& m_options;
    QString m_map;
    unsigned m_mark;                        // marks what this map has met
    QHash<QString, int> m_reasons;          // the places of the reasons
    QHash<const char*, int> m_plainReasons; // the same by the phrases that need no wording
};

Searcher::Looked Searcher::look(const GamePath* path, int key, GameFile::Place place,
                                bool listedAsStock) {
    MapSearcher::State::Looked& looked = grown(m_state.looked, std::size_t(key));
    if (looked.map == m_mark)
        return {looked.first, looked.stock, false};
    // Without a readable pak the shipped lists decide, as in the standard scan.
    const bool stock = place == GameFile::Place::Pak || (!m_tables.game.hasPaks() && listedAsStock);
    looked = {m_mark, path, stock};
    return {path, stock, true};
}

void Searcher::note(const Looked& looked, const What& what, Kind kind) {
    if (looked.stock)
        return;
    const GamePath::Entry& entry = m_tables.entryOf(*looked.path);
    MapSearcher::State::Noted& noted = grown(m_state.noted, std::size_t(entry.key));
    if (noted.map != m_mark)
        noted = {m_mark, 0};
    const unsigned bit = 1u << unsigned(kind);
    if (noted.kinds & bit)
        return;
    noted.kinds |= bit;
    result.findings.push_back({&entry.text, entry.key, reasonOf(what)});
}

int Searcher::reasonOf(const What& what) {
    if (!m_tables.withReasons)
        return -1;
    if (what.isPlain()) {
        const auto it = m_plainReasons.constFind(what.phrase);
        if (it != m_plainReasons.cend())
            return *it;
    }
    const QString text = m_map + QStringLiteral(": ") + what.text();
    auto it = m_reasons.constFind(text);
    if (it == m_reasons.cend()) {
        it = m_reasons.insert(text, int(result.reasons.size()));
        result.reasons << text;
    }
    if (what.isPlain())
        m_plainReasons.insert(what.phrase, *it);
    return *it;
}

void Searcher::warn(int key) {
    unsigned& warned = grown(m_state.warned, std::size_t(key));
    if (warned == m_mark)
        return;
    warned = m_mark;
    result.warnings.push_back(key);
}

const GamePath* Searcher::checked(const Checked& name, const What& where) {
    if (!name.path && name.outside)
        warn(outside(name.raw, where));
    return name.path;
}

QString Searcher::checkedNow(const QString& raw, const What& where) {
    const QString path = insideGameFolder(raw);
    if (path.isEmpty() && !raw.trimmed().isEmpty())
        warn(outside(raw, where));
    return path;
}

void Searcher::entities(const EntityTexts& parsed) {
    // The first entity whose classname is worldspawn holds the sky.
    qsizetype worldspawn = -1;
    for (qsizetype k = 0; k < qsizetype(parsed.ends.size()) && worldspawn < 0; ++k)
        if (entityTextIs(parsed.valueOf(k, QLatin1String("classname")),
                         QLatin1String("worldspawn")))
            worldspawn = k;
    for (int k = 0; k < int(parsed.ends.size()); ++k) {
        for (qsizetype i = parsed.begin(k); i < parsed.ends[std::size_t(k)]; ++i) {
            const QByteArrayView key = parsed.fields[std::size_t(i)].key;
            const QByteArrayView value = parsed.fields[std::size_t(i)].value;
            // Keys of the editor and the compiler ("_tb_name", "_3Dmodel"): the game never
            // loads what they name.
            const Key kind = keyOf(key);
            if (key.startsWith('_') || kind == Key::Classname)
                continue;
            const What what = What::field(parsed, k, key);
            if (kind == Key::Sky) {
                if (m_options.sky && k == worldspawn)
                    sky(decoded(value), what);
            } else if (kind == Key::Noise) {
                if (m_options.sounds)
                    sound(m_state.sound(value), what, Kind::Noise);
            } else if (kind == Key::Model) {
                // "*3" is the map's own brush model; a value without an extension ("speed")
                // names no file.
                const QString text = decoded(value);
                if (!text.startsWith(u'*') && !extensionOf(text).isEmpty())
                    file(decoded(key).toLower(), text, what);
            } else if (extensionIsOneOf(value, kGameExtensions)) {
                file(decoded(key).toLower(), decoded(value), what);
            }
        }
    }
}

void Searcher::texinfo(QByteArrayView name) {
    // A name repeats in many records: searched once, as the records are read.
    const TextureName& texture = m_state.texture(name);
    unsigned& met = grown(m_state.textureMet, std::size_t(texture.id));
    if (met == m_mark)
        return;
    met = m_mark;
    this->texture(texture, What::plain("texinfo"), Kind::Texinfo);
}

void Searcher::face(const FaceTexture& face) {
    texture(m_state.texture(face.name), What::faceLine(face.line), Kind::Face);
}

void Searcher::sky(const QString& name, const What& what) {
    if (name.isEmpty())
        return;
    const QString sky = checkedNow(QStringLiteral("env/") + name, what);
    if (sky.isEmpty())
        return;
    const bool listed = m_tables.stock.sky.contains(name.toLower());
    QList<Looked> found;
    for (const char* face : kSkyFaces)
        for (const char* format : kSkyFormats) {
            const Looked looked = look(
                m_tables.path(sky + QLatin1String(face) + u'.' + QLatin1String(format)), listed);
            if (looked.stock)
                return; // the game ships this sky
            if (looked.path->place == GameFile::Place::Loose)
                found << looked;
        }
    if (found.isEmpty()) {
        // Nothing of the sky is there: the names the standard scan gives, all missing.
        for (const char* suffix : kSkyFileSuffixes)
            found << look(m_tables.path(sky + QLatin1String(suffix)), listed);
    }
    for (const Looked& looked : std::as_const(found))
        note(looked, what, Kind::Sky);
}

void Searcher::texture(const TextureName& name, const What& what, Kind kind) {
    const GamePath* path = checked(name.wal, what);
    if (!path)
        return;
    Looked looked = look(*path, path->listedTexture);
    note(looked, what, kind);
    if (!looked.fresh)
        return; // its frames were followed when it was met first
    std::vector<int>& chain = m_state.chain;
    chain.assign(1, path->key);
    for (int frames = 0;; ++frames) {
        if (!looked.stock)
            replacements(*path);
        if (path->place == GameFile::Place::Missing)
            return;
        const GamePath::Frame& frame = m_tables.frameOf(*path);
        if (frame.warning >= 0) {
            warn(frame.warning);
            return;
        }
        if (!frame.next)
            return;
        if (frames == kMaxAnimationFrames) {
            warn(QStringLiteral("The animation of textures/%1.wal runs past %2 frames; it is "
                                "followed no further.")
                     .arg(name.name)
                     .arg(kMaxAnimationFrames));
            return;
        }
        const GamePath* next = checked(*frame.next, What::of("the animation of ", path->path));
        if (!next || std::find(chain.begin(), chain.end(), next->key) != chain.end())
            return; // the chain has come round
        chain.push_back(next->key);
        looked = look(*next, next->listedTexture);
        note(looked, What::of("animation after ", path->path), Kind::Animation);
        if (!looked.fresh)
            return;
        path = next;
    }
}

void Searcher::replacements(const GamePath& path) {
    const GamePath::Replacements& replacements = m_tables.replacementsOf(path);
    for (int i = 0; i < replacements.count; ++i) {
        const GamePath::Replacement& replacement = replacements.of[i];
        const Looked looked = look(replacement.path, replacement.key, replacement.place, false);
        if (looked.path->place == GameFile::Place::Loose)
            note(looked, What::of("replacement of ", path.path), Kind::Replacement);
    }
}

void Searcher::sound(const SoundName& name, const What& what, Kind kind) {
    if (name.skipped)
        return;
    if (const GamePath* path = checked(name.file, what))
        note(look(*path, name.listed), what, kind);
}

void Searcher::file(const QString& key, const QString& value, const What& what) {
    const QString extension = extensionOf(value).toString().toLower();
    const QString path = QString(value).replace(u'\\', u'/');
    if (isOneOf(extension, kSoundFormats)) {
        if (m_options.sounds)
            sound(m_state.sound(withoutPrefix(path, QLatin1String("sound/"))), what,
                  Kind::EntitySound);
    } else if (extension == QLatin1String("wal")) {
        if (m_options.textures)
            texture(
                m_state.texture(withoutExtension(withoutPrefix(path, QLatin1String("textures/")))),
                what, Kind::EntityTexture);
    } else if (extension == QLatin1String("md2")) {
        // A model_spawn's "usermodel" is a path below models/.
        const bool belowModels = key == QLatin1String("usermodel") &&
                                 !path.startsWith(QLatin1String("models/"), Qt::CaseInsensitive);
        const QString model = belowModels ? QStringLiteral("models/") + path : path;
        withPictures(checkedNow(model, what), what, kModel);
    } else if (extension == QLatin1String("sp2")) {
        withPictures(checkedNow(path, what), what, kSprite);
    } else if (isOneOf(extension, kPictureFormats)) {
        const QString picturePath = checkedNow(path, what);
        if (!picturePath.isEmpty())
            picture(m_tables.path(picturePath), what, Kind::EntityPicture);
    } else {
        const QString other = checkedNow(path, what);
        if (!other.isEmpty())
            note(look(m_tables.path(other), false), what, Kind::EntityFile);
    }
}

void Searcher::picture(const GamePath& path, const What& what, Kind kind) {
    const Looked looked = look(path, false);
    note(looked, what, kind);
    if (looked.fresh && !looked.stock)
        replacements(path);
}

void Searcher::withPictures(const QString& pathText, const What& what, const PictureFile& kind) {
    if (pathText.isEmpty())
        return;
    const GamePath& path = m_tables.path(pathText);
    const Looked looked = look(path, false);
    note(looked, what, kind.fileKind);
    // A stock model comes with its skins in the game's paks.
    if (!looked.fresh || looked.stock || path.place == GameFile::Place::Missing)
        return;
    const GamePath::Pictures& pictures = m_tables.picturesOf(path, kind);
    if (pictures.warning >= 0) {
        warn(pictures.warning);
        return;
    }
    const What pictureWhat = What::of(kind.pictureOf, path.path);
    for (const Checked& name : pictures.names)
        if (const GamePath* picturePath = checked(name, pictureWhat))
            picture(*picturePath, pictureWhat, kind.kindOfPicture);
}

void Searcher::companions(const QString& base) {
    for (const char* folder : {"maps", "levelshots"}) {
        for (const QString& path : m_tables.game.looseFilesNamed(QLatin1String(folder), base)) {
            if (QLatin1String(folder) == QLatin1String("maps") &&
                isOneOf(extensionOf(path), kNotCompanions))
                continue;
            note(look(m_tables.path(path), false), What::plain("companion"), Kind::Companion);
        }
    }
}

} // namespace

ExtendedSearch::ExtendedSearch(const ScanOptions& options, const GameContent& game,
                               const StockLists& stock, bool withReasons)
    : m_tables(std::make_unique<Tables>(options, game, stock, withReasons)) {}

ExtendedSearch::~ExtendedSearch() = default;

QString ExtendedSearch::warning(int key) const {
    const std::lock_guard<std::mutex> lock(m_tables->warningsMutex);
    return m_tables->warningTexts.at(key);
}

MapSearcher::MapSearcher(ExtendedSearch& search)
    : m_state(std::make_unique<State>(*search.m_tables)) {}

MapSearcher::~MapSearcher() = default;

MapSearch MapSearcher::search(QByteArrayView bytes, const QString& mapEntry, const QString& base) {
    Searcher searcher(*m_state, mapEntry);
    const bool compiled =
        extensionOf(mapEntry).compare(QLatin1String("bsp"), Qt::CaseInsensitive) == 0;
    EntityTexts parsed;
    std::optional<BspTexts> texts;
    if (compiled) {
        texts = readBspTexts(bytes);
        if (!texts)
            return {};
        parsed = parseEntityTexts(texts->entityText, false);
    } else {
        parsed = parseEntityTexts(bytes, true);
    }
    if (!parsed.error.isEmpty())
        searcher.warn(QStringLiteral("%1: the entities are damaged at line %2 (%3); the %4 "
                                     "entities before it are searched.")
                          .arg(mapEntry)
                          .arg(parsed.errorLine)
                          .arg(parsed.error)
                          .arg(parsed.ends.size()));
    if (m_state->tables.options.textures) {
        if (texts)
            for (const QByteArrayView name : std::as_const(texts->textures))
                if (!name.isEmpty())
                    searcher.texinfo(name);
        QSet<QString> faced;
        for (const FaceTexture& face : std::as_const(parsed.faces))
            if (const QString folded = face.name.toCaseFolded(); !faced.contains(folded)) {
                faced.insert(folded);
                searcher.face(face);
            }
    }
    searcher.entities(parsed);
    searcher.companions(base);
    return std::move(searcher.result);
}

} // namespace tolvex
