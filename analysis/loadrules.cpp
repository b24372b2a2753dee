#include "analysis/loadrules.h"

#include "analysis/packagecontents.h"
#include "core/textfile.h"
#include "formats/entities.h"
#include "formats/mapfindings.h"
#include "formats/md2.h"
#include "formats/md3.h"
#include "formats/sp2.h"
#include "formats/walheader.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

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
// What the original engine holds: a texinfo record's name field, the longest game path
// (MAX_QPATH less its terminator), the model and sound slots a map may fill.
constexpr qsizetype kTexinfoNameBytes = 32;
constexpr qsizetype kEngineSlots = 255;
// How many entity fields, faces or texinfo records are searched between two askings whether to
// stop: each takes a lookup or two, so a stop comes within a small part of a second.
constexpr qint64 kFieldsBetweenStopChecks = 1024;

const char* const kSkyFaces[] = {"rt", "bk", "lf", "ft", "up", "dn"};
constexpr const char* kSkyFormats[] = {"tga", "pcx", "png"};
// The pictures a modern client loads in place of a texture, skin or picture of the same name.
const char* const kReplacementFormats[] = {"tga", "png", "jpg"};
static_assert(std::size(kReplacementFormats) <= GamePath::kMaxReplacements);
// An entity value ending in one of these names a file.
const char* const kGameExtensions[] = {"md2", "md3", "sp2", "wal", "pcx",
                                       "tga", "png", "jpg", "wav", "ogg"};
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

QString decoded(QByteArrayView bytes) {
    return QString::fromLocal8Bit(bytes);
}

// ---- What a name a map gives stands for, in each scan. Stock keys of the standard scan are the
// names in lower case, looked up in the shipped lists; the extended search asks the game's paks
// (the shipped lists only when it has none), and its entries lie below the game folder where the
// game finds the file.

// Skies: the standard scan takes the first line holding the quoted key "sky" and names the
// twelve pictures of the sky, whether they exist or not; the extended search takes worldspawn's
// sky key and the six faces in each format that exists, because a client loads whichever it
// finds (none existing, the standard twelve, all missing).
QStringList standardSkyFiles(const QString& name) {
    QStringList files;
    for (const char* suffix : kSkyFileSuffixes)
        files << name + QLatin1String(suffix);
    return files;
}
QStringList skyFaceFiles(const QString& name) {
    QStringList files;
    for (const char* face : kSkyFaces)
        for (const char* format : kSkyFormats)
            files << name + QLatin1String(face) + u'.' + QLatin1String(format);
    return files;
}

// Textures: the standard readers give a compiled map's textures as .wal files and a map
// source's as .tga files, and the scan takes them as they stand; the extended search takes both
// as the .wal files that the compiler and the game read, with their animation frames and
// replacement pictures.
QString textureFile(const QString& name) {
    return QStringLiteral("textures/") + name + QStringLiteral(".wal");
}

// Sounds: the standard scan adds ".wav" to a name unless it holds ".wav" anywhere, letter case
// aside, and takes every name; the extended search adds it only to a name without an extension,
// as the game does (a "noise" of "x.ogg" stays that), and leaves out the empty name and the
// player model's own sounds ("*pain.wav"), which the game finds below players/.
QString standardSoundFile(const QString& name) {
    return name.toLower().contains(QStringLiteral(".wav")) ? name : name + QStringLiteral(".wav");
}
std::optional<QString> soundFile(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'*'))
        return std::nullopt;
    return extensionOf(name).isEmpty() ? name + QStringLiteral(".wav") : name;
}
// A target_speaker's noise: the game adds ".wav" to a name that does not hold ".wav" in small
// letters (SP_target_speaker), so "x.ogg" is asked for as "x.ogg.wav" and "x.WAV" as
// "x.WAV.wav".
std::optional<QString> speakerNoiseFile(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'*'))
        return std::nullopt;
    return name.contains(QLatin1String(".wav")) ? name : name + QStringLiteral(".wav");
}

// Music: worldspawn's "sounds" is a track number, played as music/trackNN.ogg; the game's own
// tracks are 2 to 11 (0 and 1 play none), which travel with the game, never with a map. The
// re-release's "music" names the track itself, music/NAME.ogg.
constexpr int kFirstGameTrack = 2;
constexpr int kLastGameTrack = 11;
QString trackFile(int track) {
    return QStringLiteral("music/track%1.ogg").arg(track, 2, 10, QLatin1Char('0'));
}
bool isGameTrack(const QString& file) {
    for (int track = kFirstGameTrack; track <= kLastGameTrack; ++track)
        if (file.compare(trackFile(track), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
// The number at the start of a text, as the game reads an integer field (atoi); 0 when none.
int leadingNumber(QByteArrayView text) {
    qsizetype at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    qint64 number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && number < 1000000; ++at)
        number = number * 10 + (text[at] - '0');
    return negative ? -int(number) : int(number);
}

} // namespace

QStringList standardEntries(StandardName kind, const QString& name, const ScanOptions& options,
                            const StockLists& stock) {
    QStringList entries;
    if (kind == WalTexture || kind == TgaTexture) {
        if (options.textures && !stock.texture.contains(name.toLower()))
            entries << QStringLiteral("/baseq2/textures/") + name;
    } else if (kind == Sound) {
        const QString file = standardSoundFile(name);
        if (options.sounds && !stock.sound.contains(file.toLower()))
            entries << QStringLiteral("/baseq2/sound/") + file;
    } else if (!name.isEmpty() && options.sky && !stock.sky.contains(name.toLower())) {
        for (const QString& file : standardSkyFiles(name))
            entries << QStringLiteral("/baseq2/env/") + file;
    }
    return entries;
}

namespace {

// ---- The extended search.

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
    Music,
    Count
};
static_assert(int(Kind::Count) <= 32, "a bit for each kind of reason");

// The keys of an entity that the search reads, in the order of readKeys().
enum class Key { Other = -1, Classname, Sky, Noise, Model, Music, Sounds };

Key keyOf(QByteArrayView key) {
    static const EntityKeys readKeys{"classname", "sky", "noise", "model", "music", "sounds"};
    return Key(readKeys.indexOf(key));
}

// How the game makes a sound value a file.
enum class SoundRule { Value, SpeakerNoise };

// A model or a sprite: its pictures (skins, frames) come along when it travels.
struct PictureFile {
    qint64 maxSize;
    std::optional<QStringList> (*readPictures)(QByteArrayView, QString*);
    const char* kind; // "model"
    Kind fileKind;
    const char* pictureKind; // "skin"
    const char* pictureOf;   // "skin of "
    Kind kindOfPicture;
    // Today's engines load a model's skeletal replacement beside it: for models/X/NAME.md2,
    // models/X/md5/NAME.md5mesh and .md5anim, and each skin models/X/S as models/X/md5/S.
    bool withMd5 = false;
};
const PictureFile kModel{kMaxModelBytes, readMd2Skins, "model",    Kind::Model,
                         "skin",         "skin of ",   Kind::Skin, true};
const PictureFile kMd3Model{kMaxModelBytes, readMd3Skins, "model",    Kind::Model,
                            "skin",         "skin of ",   Kind::Skin, true};
const PictureFile kSprite{kMaxSpriteBytes, readSp2Frames, "sprite",   Kind::Sprite,
                          "frame",         "frame of ",   Kind::Frame};

// The file at `path` with "md5/" put before its name ("models/x/md5/tris.md2").
QString md5Sibling(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + QStringLiteral("md5/") + path.mid(slash + 1);
}

// What the rules read of a file, once for the scan.

// The next frame of a texture's animation, from its header.
const GamePath::Frame& frameOf(GamePaths& paths, const GamePath& texture) {
    return paths.readOnce(texture, texture.frame, [&](GamePath::Frame& frame) {
        const std::optional<QByteArray> bytes =
            paths.game().read(texture.file, texture.path, kMaxTextureBytes);
        if (!bytes) {
            frame.warning =
                paths.warningKey(QStringLiteral("The texture %1 cannot be read or is larger than "
                                                "%2 MB; its animation is not followed.")
                                     .arg(described(texture.file, texture.path),
                                          QString::number(kMaxTextureBytes / kMB)));
            return;
        }
        const std::optional<QString> next = walAnimationName(*bytes);
        if (!next) {
            frame.warning = paths.warningKey(
                QStringLiteral("The texture %1 is damaged: it is shorter than a texture's "
                               "header; its animation is not followed.")
                    .arg(described(texture.file, texture.path)));
            return;
        }
        if (!next->isEmpty())
            frame.next = paths.checked(textureFile(*next));
    });
}

// The pictures that replace a texture, skin or picture where they exist.
const GamePath::Replacements& replacementsOf(GamePaths& paths, const GamePath& picture) {
    return paths.readOnce(picture, picture.replacements, [&](GamePath::Replacements& replacements) {
        const QStringView own = extensionOf(picture.path);
        const QString stem = withoutExtension(picture.path);
        for (const char* format : kReplacementFormats) {
            if (own.compare(QLatin1String(format), Qt::CaseInsensitive) == 0)
                continue;
            const GamePath& found = paths.path(stem + u'.' + QLatin1String(format));
            replacements.of[replacements.count++] = {&found, found.key, found.place};
        }
    });
}

// The skins of a model, the frames of a sprite.
const GamePath::Pictures& picturesOf(GamePaths& paths, const GamePath& holder,
                                     const PictureFile& kind) {
    return paths.readOnce(holder, holder.pictures, [&](GamePath::Pictures& pictures) {
        const std::optional<QByteArray> bytes =
            paths.game().read(holder.file, holder.path, kind.maxSize);
        if (!bytes) {
            pictures.warning = paths.warningKey(
                QStringLiteral("The %1 %2 cannot be read or is larger than %3 MB; its %4s "
                               "are not looked for.")
                    .arg(QLatin1String(kind.kind), described(holder.file, holder.path),
                         QString::number(kind.maxSize / kMB), QLatin1String(kind.pictureKind)));
            return;
        }
        QString why;
        const std::optional<QStringList> names = kind.readPictures(*bytes, &why);
        if (!names) {
            pictures.warning = paths.warningKey(
                QStringLiteral("The %1 %2 is damaged (%3); its %4s are not looked for.")
                    .arg(QLatin1String(kind.kind), described(holder.file, holder.path), why,
                         QLatin1String(kind.pictureKind)));
            return;
        }
        for (const QString& name : *names)
            pictures.names.push_back(paths.checked(name));
    });
}

// The search of one map by the rules.
class MapRules : public SearchNotes {
public:
    using SearchNotes::SearchNotes;

    // A map source's textures lead to the frames of their animation as each .wal names the next
    // (the compiler follows that chain); a compiled map's frames are its own texinfo records,
    // and the game never reads a .wal's animation name.
    bool followsAnimations = true;

    // Returns false when the search is to stop.
    bool entities(const EntityTexts& parsed, LongValues& longValues);
    void texinfo(QByteArrayView name) { texinfo(textureName(name)); }
    void texinfo(const TextureName& texture);
    void face(const FaceTexture& face);
    void companions(const QString& base);
    // The warnings of what the map as a whole asks beyond what the game and its engine do: each
    // once, after everything else was searched. `modelCount` is the compiled map's models lump
    // records (-1: none known).
    void finish(bool compiled, qsizetype modelCount);

private:
    // A texture or sound name met as the bytes the map holds or as text; each made once for the
    // scan, and found again by this thread without asking the scan's table.
    template <class Text> const TextureName& textureName(const Text& name);
    template <class Text>
    const SoundName& soundName(const Text& name, SoundRule rule = SoundRule::Value);
    const TextureName& textureName(QByteArrayView bytes) { return textureName(viewOf(bytes)); }
    const SoundName& soundName(QByteArrayView bytes, SoundRule rule) {
        return soundName(viewOf(bytes), rule);
    }
    static std::string_view viewOf(QByteArrayView bytes) {
        return std::string_view(bytes.data(), std::size_t(bytes.size()));
    }

    void note(const Looked& looked, const What& what, Kind kind) {
        SearchNotes::note(looked, what, int(kind));
    }

    void texture(const TextureName& name, const What& what, Kind kind);
    void sky(const QString& name, const What& what);
    void skyWarnings(const QString& sky, const QStringList& missingFaces, unsigned formatsFound);
    void sound(const SoundName& name, const What& what, Kind kind, QByteArrayView value = {});
    void music(const QString& file, const What& what);
    void file(const QString& key, const QString& value, const What& what);
    void picture(const GamePath& path, const What& what, Kind kind);
    void replacements(const GamePath& path);
    void withPictures(const QString& path, const What& what, const PictureFile& kind);
    void loosePicture(const QString& path, const What& what);

    // What the map as a whole asks, gathered for finish(); the classnames as the map's bytes
    // hold them, which last as long as the search of the map.
    QSet<QByteArrayView> m_classnames;
    QSet<const GamePath*> m_soundsNamed; // the sound files its entities ask for, each text once
    QStringList m_unplayable;       // target_speaker noises the game asks for under another name
    QStringList m_fullTextureNames; // texinfo names that fill their field without a terminator
};

// A texture name, made once for the scan: its .wal file.
template <class Text> const TextureName& textureOf(MapSearcher::State& state, const Text& name) {
    ExtendedSearch::Tables& tables = state.tables;
    return state.textures.find(name, [&tables](const auto& text) -> const TextureName& {
        return tables.textures.find(text, [&tables](TextureName& made, const QString& name) {
            made.name = name;
            made.id = tables.nextTextureId++;
            made.wal = tables.paths.checked(textureFile(name));
        });
    });
}

template <class Text> const TextureName& MapRules::textureName(const Text& name) {
    return textureOf(m_state, name);
}

template <class Text> const SoundName& MapRules::soundName(const Text& name, SoundRule rule) {
    const bool speaker = rule == SoundRule::SpeakerNoise;
    KnownNames<SoundName>& known = speaker ? m_state.speakerNoises : m_state.sounds;
    NameTable<SoundName>& table = speaker ? m_tables.speakerNoises : m_tables.sounds;
    return known.find(name, [&](const auto& text) -> const SoundName& {
        return table.find(text, [&](SoundName& made, const QString& name) {
            const std::optional<QString> file = speaker ? speakerNoiseFile(name) : soundFile(name);
            made.skipped = !file;
            if (!file)
                return;
            made.file = m_paths.checked(QStringLiteral("sound/") + *file);
            made.listed = m_tables.stock.sound.contains(file->toLower());
            // The mapper named a sound file ("x.ogg", "x.WAV") that the game does not ask for.
            made.unplayable =
                speaker && !name.contains(QLatin1String(".wav")) && !extensionOf(name).isEmpty();
        });
    });
}

// Whether a value that is too long to be a path is one the search would take as a file's name,
// and what it is then ("sky value"); told by its bytes alone, so that nothing is made of it.
// `holdsSky`: the entity's sky is one (worldspawn's, a target_sky's); `ofWorldspawn`: its music
// is the map's.
std::optional<QString> longFileValue(Key kind, QByteArrayView key, QByteArrayView value,
                                     bool holdsSky, bool ofWorldspawn) {
    switch (kind) {
    case Key::Sky:
        if (!holdsSky)
            return std::nullopt;
        return QStringLiteral("sky value");
    case Key::Noise:
        return QStringLiteral("noise value");
    case Key::Music:
        if (!ofWorldspawn)
            return std::nullopt;
        return QStringLiteral("music value");
    case Key::Sounds:
        return std::nullopt; // a track's number
    case Key::Model: {
        const qsizetype dot = value.lastIndexOf('.');
        if (value.startsWith('*') || dot < 0 || dot < value.lastIndexOf('/'))
            return std::nullopt;
        return QStringLiteral("model value");
    }
    default:
        if (!extensionIsOneOf(value, kGameExtensions))
            return std::nullopt;
        return printableStart(key, kShownStartChars) + QStringLiteral(" value");
    }
}

bool MapRules::entities(const EntityTexts& parsed, LongValues& longValues) {
    // The first entity whose classname is worldspawn holds the sky and the music.
    qsizetype worldspawn = -1;
    for (qsizetype k = 0; k < qsizetype(parsed.ends.size()) && worldspawn < 0; ++k)
        if (entityTextIs(parsed.valueOf(k, QLatin1String("classname")),
                         QLatin1String("worldspawn")))
            worldspawn = k;
    StopCheck stop(m_tables.stop, kFieldsBetweenStopChecks);
    for (int k = 0; k < int(parsed.ends.size()); ++k) {
        const QByteArrayView classname = parsed.valueOf(k, QLatin1String("classname"));
        if (m_tables.classnames)
            m_classnames.insert(classname);
        // A target_sky puts a sky of its own in place when it is used; a target_speaker's noise
        // is made a file by a rule of its own.
        static const EntityKeys kRuledClasses{"target_sky", "target_speaker"};
        const int ruled = kRuledClasses.indexOf(classname);
        const bool holdsSky = k == worldspawn || ruled == 0;
        const SoundRule noiseRule = ruled == 1 ? SoundRule::SpeakerNoise : SoundRule::Value;
        for (qsizetype i = parsed.begin(k); i < parsed.ends[std::size_t(k)]; ++i) {
            if (stop.at(i))
                return false;
            const QByteArrayView key = parsed.fields[std::size_t(i)].key;
            const QByteArrayView value = parsed.fields[std::size_t(i)].value;
            // Keys of the editor and the compiler ("_tb_name", "_3Dmodel"): the game never
            // loads what they name.
            const Key kind = keyOf(key);
            if (key.startsWith('_') || kind == Key::Classname)
                continue;
            if (LongValues::isLong(value)) {
                if (const std::optional<QString> what =
                        longFileValue(kind, key, value, holdsSky, k == worldspawn))
                    longValues.note(value, *what);
                continue;
            }
            const What what = What::field(parsed, k, key);
            if (kind == Key::Sky) {
                if (m_options.sky && holdsSky)
                    sky(decoded(value), what);
            } else if (kind == Key::Noise) {
                sound(soundName(value, noiseRule), what, Kind::Noise, value);
            } else if ((kind == Key::Music || kind == Key::Sounds) && k == worldspawn) {
                const int track = kind == Key::Sounds ? leadingNumber(value) : 0;
                if (kind == Key::Music && !value.isEmpty())
                    music(QStringLiteral("music/") + decoded(value) + QStringLiteral(".ogg"), what);
                else if (track > kLastGameTrack)
                    music(trackFile(track), what);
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
    return true;
}

void MapRules::texinfo(const TextureName& texture) {
    // A name repeats in many records: searched once, as the records are read.
    unsigned& met = grown(m_state.textureMet, std::size_t(texture.id));
    if (met == m_mark)
        return;
    met = m_mark;
    // The engine reads such a name past its field, so no file satisfies it.
    if (texture.raw.size() >= kTexinfoNameBytes)
        m_fullTextureNames << texture.name;
    this->texture(texture, What::plain(kTexinfoReason), Kind::Texinfo);
}

void MapRules::face(const FaceTexture& face) {
    texture(textureName(face.name), What::faceLine(face.line), Kind::Face);
}

void MapRules::sky(const QString& name, const What& what) {
    if (name.isEmpty())
        return;
    const QString sky = checkedNow(QStringLiteral("env/") + name, what);
    if (sky.isEmpty())
        return;
    const bool listed = m_tables.stock.sky.contains(name.toLower());
    QList<Looked> found;
    const QStringList faceFiles = skyFaceFiles(sky);
    QStringList missingFaces;
    unsigned formatsFound = 0; // a bit for each of kSkyFormats
    for (qsizetype face = 0; face < qsizetype(std::size(kSkyFaces)); ++face) {
        bool faceFound = false;
        for (qsizetype format = 0; format < qsizetype(std::size(kSkyFormats)); ++format) {
            const QString& file = faceFiles[face * qsizetype(std::size(kSkyFormats)) + format];
            const Looked looked = look(m_paths.path(file), listed);
            if (looked.stock)
                return; // the game ships this sky
            if (looked.path->place == GameFile::Place::Loose) {
                found << looked;
                faceFound = true;
                formatsFound |= 1u << format;
            }
        }
        if (!faceFound)
            missingFaces << QLatin1String(kSkyFaces[face]);
    }
    if (found.isEmpty()) {
        // Nothing of the sky is there: the names the standard scan gives, all missing.
        for (const QString& file : standardSkyFiles(sky))
            found << look(m_paths.path(file), listed);
    } else {
        skyWarnings(sky.mid(4), missingFaces, formatsFound); // the name below env/
    }
    for (const Looked& looked : std::as_const(found))
        note(looked, what, Kind::Sky);
}

void MapRules::skyWarnings(const QString& sky, const QStringList& missingFaces,
                           unsigned formatsFound) {
    // A client draws a face that is not there in any format as a hole in the sky.
    if (!missingFaces.isEmpty())
        warn(QStringLiteral("%1: the sky %2 lacks %3 of its six faces in every format (%4): the "
                            "game shows holes there.")
                 .arg(m_map, printableText(sky), QString::number(missingFaces.size()),
                      missingFaces.join(QStringLiteral(", "))));
    // The software renderer loads a sky's faces as .pcx only.
    const unsigned pcx = 1u << 1;
    static_assert(std::string_view(kSkyFormats[1]) == "pcx");
    if (!(formatsFound & pcx)) {
        QStringList formats;
        for (std::size_t format = 0; format < std::size(kSkyFormats); ++format)
            if (formatsFound & (1u << format))
                formats << u'.' + QLatin1String(kSkyFormats[format]);
        warn(QStringLiteral("%1: the sky %2 has its faces as %3 only: the software renderer "
                            "needs them as .pcx and shows it wrong.")
                 .arg(m_map, printableText(sky), formats.join(QStringLiteral(" and "))));
    }
}

void MapRules::texture(const TextureName& name, const What& what, Kind kind) {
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
        if (!followsAnimations || path->place == GameFile::Place::Missing)
            return;
        const GamePath::Frame& frame = frameOf(m_paths, *path);
        if (frame.warning >= 0) {
            warn(frame.warning);
            return;
        }
        if (!frame.next)
            return;
        if (frames == kMaxAnimationFrames) {
            warn(QStringLiteral("The animation of textures/%1.wal runs past %2 frames; it is "
                                "followed no further.")
                     .arg(printableText(name.name), QString::number(kMaxAnimationFrames)));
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

void MapRules::replacements(const GamePath& path) {
    const GamePath::Replacements& replacements = replacementsOf(m_paths, path);
    for (int i = 0; i < replacements.count; ++i) {
        const GamePath::Replacement& replacement = replacements.of[i];
        const Looked looked = look(replacement.path, replacement.key, replacement.place, false);
        if (looked.path->place == GameFile::Place::Loose)
            note(looked, What::of("replacement of ", path.path), Kind::Replacement);
    }
}

void MapRules::sound(const SoundName& name, const What& what, Kind kind, QByteArrayView value) {
    if (name.skipped)
        return;
    if (!m_options.sounds) {
        // Not looked for, but it takes its slot in the game all the same.
        if (name.file.path)
            m_soundsNamed.insert(name.file.path);
        return;
    }
    const GamePath* path = checked(name.file, what);
    if (!path)
        return;
    m_soundsNamed.insert(path);
    if (name.unplayable)
        m_unplayable << QStringLiteral("\"%1\" as %2").arg(decoded(value), path->path);
    note(look(*path, name.listed), what, kind);
}

void MapRules::music(const QString& file, const What& what) {
    if (!m_options.sounds || isGameTrack(file))
        return;
    // Music the map does not bring is nothing to pack: a player may have it, or play none.
    const QString path = checkedNow(file, what);
    if (path.isEmpty())
        return;
    const Looked looked = look(m_paths.path(path), false);
    if (looked.path->place == GameFile::Place::Loose)
        note(looked, what, Kind::Music);
}

void MapRules::file(const QString& key, const QString& value, const What& what) {
    const QString extension = extensionOf(value).toString().toLower();
    const QString path = QString(value).replace(u'\\', u'/');
    if (isOneOf(extension, kSoundFormats)) {
        sound(soundName(withoutPrefix(path, QLatin1String("sound/"))), what, Kind::EntitySound);
    } else if (extension == QLatin1String("wal")) {
        if (m_options.textures)
            texture(textureName(withoutExtension(withoutPrefix(path, QLatin1String("textures/")))),
                    what, Kind::EntityTexture);
    } else if (extension == QLatin1String("md2")) {
        // A model_spawn's "usermodel" is a path below models/.
        const bool belowModels = key == QLatin1String("usermodel") &&
                                 !path.startsWith(QLatin1String("models/"), Qt::CaseInsensitive);
        const QString model = belowModels ? QStringLiteral("models/") + path : path;
        withPictures(checkedNow(model, what), what, kModel);
    } else if (extension == QLatin1String("md3")) {
        withPictures(checkedNow(path, what), what, kMd3Model);
    } else if (extension == QLatin1String("sp2")) {
        withPictures(checkedNow(path, what), what, kSprite);
    } else if (isOneOf(extension, kPictureFormats)) {
        const QString picturePath = checkedNow(path, what);
        if (!picturePath.isEmpty())
            picture(m_paths.path(picturePath), what, Kind::EntityPicture);
    } else {
        const QString other = checkedNow(path, what);
        if (!other.isEmpty())
            note(look(m_paths.path(other), false), what, Kind::EntityFile);
    }
}

void MapRules::picture(const GamePath& path, const What& what, Kind kind) {
    const Looked looked = look(path, false);
    note(looked, what, kind);
    if (looked.fresh && !looked.stock)
        replacements(path);
}

void MapRules::withPictures(const QString& pathText, const What& what, const PictureFile& kind) {
    if (pathText.isEmpty())
        return;
    const GamePath& path = m_paths.path(pathText);
    const Looked looked = look(path, false);
    note(looked, what, kind.fileKind);
    // A stock model comes with its skins in the game's paks.
    if (!looked.fresh || looked.stock || path.place == GameFile::Place::Missing)
        return;
    const What md5What = What::of("md5 replacement of ", path.path);
    if (kind.withMd5) {
        const QString md5 = withoutExtension(md5Sibling(path.path));
        for (const char* extension : {".md5mesh", ".md5anim"})
            loosePicture(md5 + QLatin1String(extension), md5What);
    }
    const GamePath::Pictures& pictures = picturesOf(m_paths, path, kind);
    if (pictures.warning >= 0) {
        warn(pictures.warning);
        return;
    }
    const What pictureWhat = What::of(kind.pictureOf, path.path);
    for (const Checked& name : pictures.names) {
        const GamePath* picturePath = checked(name, pictureWhat);
        if (!picturePath)
            continue;
        picture(*picturePath, pictureWhat, kind.kindOfPicture);
        if (kind.withMd5)
            loosePicture(md5Sibling(picturePath->path), md5What);
    }
}

void MapRules::loosePicture(const QString& path, const What& what) {
    // Only what the map brings: a replacement that is not there is none.
    const Looked looked = look(m_paths.path(path), false);
    if (looked.path->place == GameFile::Place::Loose)
        note(looked, what, Kind::Replacement);
}

void MapRules::companions(const QString& base) {
    for (const char* folder : {"maps", "levelshots"}) {
        for (const QString& path : m_paths.game().looseFilesNamed(QLatin1String(folder), base)) {
            if (QLatin1String(folder) == QLatin1String("maps") &&
                isOneOf(extensionOf(path), kNotCompanions))
                continue;
            note(look(m_paths.path(path), false), What::plain("companion"), Kind::Companion);
        }
    }
    // The entity file a client loads in place of the map's own entities, found by the map's
    // name and the checksum of its entities ("maps/NAME@1a2b.ent"); the checksum changes with
    // every compile, so each such file beside the map is taken.
    static const QRegularExpression override(QStringLiteral("\\A@[0-9a-f]{4}\\.ent\\z"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString prefix = QStringLiteral("maps/") + base;
    for (const QString& path :
         m_paths.game().looseFilesStartingWith(QStringLiteral("maps"), base + u'@'))
        if (override.match(QStringView(path).mid(prefix.size())).hasMatch())
            note(look(m_paths.path(path), false), What::plain("entity override"), Kind::Companion);
}

// The first of `items` (sorted, without repeats) as a message shows a map's text, and how many
// more there are.
QString namedFew(QStringList items) {
    items.sort();
    items.removeDuplicates();
    constexpr int kNamed = 20;
    QStringList shown;
    for (const QString& item : items.mid(0, kNamed))
        shown << printableText(item);
    QString text = shown.join(QStringLiteral(", "));
    if (items.size() > kNamed)
        text += QStringLiteral(" and %1 more").arg(items.size() - kNamed);
    return text;
}

void MapRules::finish(bool compiled, qsizetype modelCount) {
    if (!m_unplayable.isEmpty())
        warn(QStringLiteral("%1: the game will not play these sounds: a target_speaker's noise "
                            "that does not hold \".wav\" in small letters is asked for with "
                            "\".wav\" added: %2.")
                 .arg(m_map, namedFew(m_unplayable)));
    if (!m_fullTextureNames.isEmpty())
        warn(QStringLiteral("%1: these texture names fill all %2 bytes of their texinfo field "
                            "without an end, so the engine reads past the field and no file "
                            "can satisfy them: %3.")
                 .arg(m_map, QString::number(kTexinfoNameBytes), namedFew(m_fullTextureNames)));
    // The original engine's tables: model and sound slots 1 to 255 (MAX_MODELS, MAX_SOUNDS 256;
    // slot 0 stays unused), the world and each brush model taking a model slot of their own;
    // the models and sounds the game code loads share them.
    const qsizetype brushModels = modelCount - 1;
    if (brushModels + 1 > kEngineSlots)
        warn(QStringLiteral("%1 has %2 brush models: with the world they need %3 of the %4 model "
                            "slots the original engine has (MAX_MODELS 256), so it fails to load "
                            "there.")
                 .arg(m_map, QString::number(brushModels), QString::number(brushModels + 1),
                      QString::number(kEngineSlots)));
    if (m_soundsNamed.size() > kEngineSlots)
        warn(QStringLiteral("%1: its entities name %2 sounds, more than the %3 sound slots the "
                            "original engine has (MAX_SOUNDS 256), so some of them never play "
                            "there.")
                 .arg(m_map, QString::number(m_soundsNamed.size()), QString::number(kEngineSlots)));
    if (!m_longPaths.isEmpty())
        warn(QStringLiteral("%1: these game paths are longer than the %2 characters the engine "
                            "takes (MAX_QPATH 64), so it never loads them: %3.")
                 .arg(m_map, QString::number(kMaxGamePathBytes), namedFew(m_longPaths)));
    if (m_tables.classnames) {
        QStringList classnames;
        for (const QByteArrayView bytes : std::as_const(m_classnames)) {
            const QString classname = decoded(bytes);
            // A map source's compile-time entities never reach the game.
            if (compiled || !GameClassnames::isCompileTimeClassname(classname))
                classnames << classname;
        }
        const QString unknown = m_tables.classnames->unknownClassnames(classnames, m_options.game);
        if (!unknown.isEmpty())
            warn(QStringLiteral("%1: %2 does not know these classnames, which spawn nothing "
                                "there: %3.")
                     .arg(m_map,
                          GameClassnames::gameTitle(GameClassnames::targetGame(m_options.game)),
                          unknown));
    }
}

} // namespace

const TextureName& textureNamed(MapSearcher::State& state, std::string_view raw) {
    return textureOf(state, raw);
}

MapSearch searchMap(MapSearcher::State& state, QByteArrayView bytes, const QString& mapEntry,
                    const QString& base, LongValues& longValues, const TexinfoNames& texinfo) {
    MapRules rules(state, mapEntry);
    const StopRequest& stop = state.tables.stop;
    // A compiled map names its textures in its texinfo records and holds its entities in a lump;
    // a map source is entities with brushes, whose faces name the textures.
    const bool compiled =
        extensionOf(mapEntry).compare(QLatin1String("bsp"), Qt::CaseInsensitive) == 0;
    rules.followsAnimations = !compiled;
    EntityTexts parsed;
    std::optional<BspTexts> texts;
    if (compiled) {
        texts = readBspTexts(bytes);
        if (!texts)
            return {};
        parsed = parseEntityTexts(texts->entityText, false, stop);
    } else {
        parsed = parseEntityTexts(bytes, true, stop);
    }
    if (parsed.stopped)
        return {};
    for (const QByteArrayView name : parsed.longFaceNames)
        longValues.note(name, QStringLiteral("texture name of a brush face"));
    if (!parsed.error.isEmpty())
        rules.warn(QStringLiteral("%1: the entities are damaged at line %2 (%3); the %4 "
                                  "entities before it are searched.")
                       .arg(printableText(mapEntry), QString::number(parsed.errorLine),
                            parsed.error, QString::number(parsed.ends.size())));
    if (state.tables.options.textures) {
        StopCheck stopCheck(stop, kFieldsBetweenStopChecks);
        if (texts && texinfo.records == texts->textureCount()) {
            for (std::size_t i = 0; i < texinfo.names.size() && !stopCheck.at(qint64(i)); ++i)
                rules.texinfo(*texinfo.names[i]);
        } else if (texts) {
            for (qsizetype record = 0; record < texts->textureCount() && !stopCheck.at(record);
                 ++record)
                if (const QByteArrayView name = texts->textureName(record); !name.isEmpty())
                    rules.texinfo(name);
        }
        QSet<QString> faced;
        for (qsizetype i = 0; i < parsed.faces.size() && !stopCheck.at(i); ++i) {
            const FaceTexture& face = parsed.faces[i];
            if (const QString folded = face.name.toCaseFolded(); !faced.contains(folded)) {
                faced.insert(folded);
                rules.face(face);
            }
        }
        if (stopCheck.stopped())
            return {};
    }
    if (!rules.entities(parsed, longValues))
        return {};
    rules.companions(base);
    rules.finish(compiled, texts ? texts->modelCount : -1);
    rules.result.damaged = !parsed.error.isEmpty();
    return std::move(rules.result);
}

} // namespace tolvex
