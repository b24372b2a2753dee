#include "analysis/extendedsearch.h"

#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "formats/entities.h"
#include "formats/mapfindings.h"
#include "formats/md2.h"
#include "formats/sp2.h"
#include "formats/walheader.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <functional>

namespace tolvex {

namespace {

constexpr qint64 kMB = 1 << 20;
// Bounds of what is read into memory. A map or a model larger than these is not one the game
// would load; a texture of 2048 × 2048 pixels with its mip levels takes under 6 MB.
constexpr qint64 kMaxMapBytes = 512 * kMB;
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

template <std::size_t N> bool isOneOf(const QString& suffix, const char* const (&list)[N]) {
    for (const char* item : list)
        if (suffix.compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The extension of the last part of a path, without its dot; empty when it has none.
QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QString();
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
    if (text.startsWith(u'/') || text.contains(u':'))
        return QString();
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QString();
    const std::optional<QStringList> parts = pathPartsWithin(text);
    return parts ? parts->join(u'/') : QString();
}

class MapSearcher {
public:
    MapSearcher(const QString& mapEntry, const ScanOptions& options, const GameContent& game,
                const StockLists& stock)
        : m_map(mapEntry), m_options(options), m_game(game), m_stock(stock) {}

    void entities(const ParsedEntities& parsed);
    void texture(const QString& name, const QString& what, const char* kind);
    void companions(const QString& base);

    MapSearch result;

private:
    struct Looked {
        GameFile file;
        bool stock = false;
        bool fresh = true; // looked up for the first time in this map
    };

    Looked look(const QString& path, bool listedAsStock);
    // Adds the file unless it is stock; each kind of reason at most once per entry and map.
    void note(const Looked& looked, const QString& what, const char* kind);
    void warn(const QString& text) {
        if (!result.warnings.contains(text))
            result.warnings << text;
    }
    // The path `raw` names below the game folder; empty, after a warning, when it would lie
    // outside it.
    QString checked(const QString& raw, const QString& where);
    QString described(const GameFile& file, const QString& path) const;

    void sky(const QString& name, const QString& what);
    void sound(const QString& name, const QString& what, const char* kind);
    void file(const QString& key, const QString& value, const QString& what);
    void picture(const QString& path, const QString& what, const char* kind);
    void replacements(const QString& path);
    // A model or a sprite: its pictures (skins, frames) come along when it travels.
    void withPictures(
        const QString& path, const QString& what, qint64 maxSize,
        const std::function<std::optional<QStringList>(QByteArrayView, QString*)>& readPictures,
        const char* kindOfFile, const char* pictureKind);

    QString m_map;
    const ScanOptions& m_options;
    const GameContent& m_game;
    const StockLists& m_stock;
    QHash<QString, Looked> m_looked;
    QSet<QString> m_noted; // entry key and kind of reason
};

MapSearcher::Looked MapSearcher::look(const QString& path, bool listedAsStock) {
    const QString key = path.toCaseFolded();
    const auto it = m_looked.constFind(key);
    if (it != m_looked.constEnd()) {
        Looked again = *it;
        again.fresh = false;
        return again;
    }
    Looked looked;
    looked.file = m_game.find(path);
    // Without a readable pak the shipped lists decide, as in the standard scan.
    looked.stock =
        looked.file.place == GameFile::Place::Pak || (!m_game.hasPaks() && listedAsStock);
    m_looked.insert(key, looked);
    return looked;
}

void MapSearcher::note(const Looked& looked, const QString& what, const char* kind) {
    if (looked.stock)
        return;
    const QString key = looked.file.entry.toCaseFolded() + u'|' + QLatin1String(kind);
    if (m_noted.contains(key))
        return;
    m_noted.insert(key);
    result.findings.append({looked.file.entry, m_map + QStringLiteral(": ") + what});
}

QString MapSearcher::checked(const QString& raw, const QString& where) {
    const QString path = insideGameFolder(raw);
    if (path.isEmpty() && !raw.trimmed().isEmpty())
        warn(QStringLiteral("%1: \"%2\" (%3) points outside the game folder and is left out.")
                 .arg(m_map, raw, where));
    return path;
}

QString MapSearcher::described(const GameFile& file, const QString& path) const {
    if (file.place == GameFile::Place::Pak)
        return QStringLiteral("%1 in %2").arg(path, QDir::toNativeSeparators(file.file));
    return QDir::toNativeSeparators(file.file);
}

void MapSearcher::entities(const ParsedEntities& parsed) {
    const auto is = [](const QString& key, const char* name) {
        return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    for (int k = 0; k < parsed.entities.size(); ++k) {
        const Entity& entity = parsed.entities[k];
        // Most fields name no file: the reason is worded only for those that do.
        const auto what = [&](const EntityField& field) {
            return QStringLiteral("entity %1 %2 %3")
                .arg(k)
                .arg(entity.value(QLatin1String("classname")), field.key);
        };
        for (const EntityField& field : entity.fields) {
            const QString& key = field.key;
            // Keys of the editor and the compiler ("_tb_name", "_3Dmodel"): the game never
            // loads what they name.
            if (key.startsWith(u'_') || is(key, "classname"))
                continue;
            if (is(key, "sky")) {
                if (m_options.sky && &entity == worldspawnOf(parsed))
                    sky(field.value, what(field));
            } else if (is(key, "noise")) {
                if (m_options.sounds)
                    sound(field.value, what(field), "noise");
            } else if (is(key, "model")) {
                // "*3" is the map's own brush model; a value without an extension ("speed")
                // names no file.
                if (!field.value.startsWith(u'*') && !extensionOf(field.value).isEmpty())
                    file(key.toLower(), field.value, what(field));
            } else if (isOneOf(extensionOf(field.value), kGameExtensions)) {
                file(key.toLower(), field.value, what(field));
            }
        }
    }
}

void MapSearcher::sky(const QString& name, const QString& what) {
    if (name.isEmpty())
        return;
    const QString sky = checked(QStringLiteral("env/") + name, what);
    if (sky.isEmpty())
        return;
    const bool listed = m_stock.sky.contains(name.toLower());
    QList<Looked> found;
    for (const char* face : kSkyFaces)
        for (const char* format : kSkyFormats) {
            const Looked looked =
                look(sky + QLatin1String(face) + u'.' + QLatin1String(format), listed);
            if (looked.stock)
                return; // the game ships this sky
            if (looked.file.place == GameFile::Place::Loose)
                found << looked;
        }
    if (found.isEmpty()) {
        // Nothing of the sky is there: the names the standard scan gives, all missing.
        for (const char* suffix : kSkyFileSuffixes)
            found << look(sky + QLatin1String(suffix), listed);
    }
    for (const Looked& looked : std::as_const(found))
        note(looked, what, "sky");
}

void MapSearcher::texture(const QString& name, const QString& what, const char* kind) {
    QString path = checked(QStringLiteral("textures/") + name + QStringLiteral(".wal"), what);
    if (path.isEmpty())
        return;
    const auto listed = [this](const QString& texture) {
        return m_stock.texture.contains(
            withoutPrefix(texture, QLatin1String("textures/")).toLower());
    };
    Looked looked = look(path, listed(path));
    note(looked, what, kind);
    if (!looked.fresh)
        return; // its frames were followed when it was met first
    QSet<QString> chain{path.toCaseFolded()};
    for (int frames = 0;; ++frames) {
        if (!looked.stock)
            replacements(path);
        if (looked.file.place == GameFile::Place::Missing)
            return;
        const std::optional<QByteArray> bytes = m_game.read(looked.file, path, kMaxTextureBytes);
        if (!bytes) {
            warn(QStringLiteral("The texture %1 cannot be read or is larger than %2 MB; its "
                                "animation is not followed.")
                     .arg(described(looked.file, path))
                     .arg(kMaxTextureBytes / kMB));
            return;
        }
        const std::optional<QString> next = walAnimationName(*bytes);
        if (!next) {
            warn(QStringLiteral("The texture %1 is damaged: it is shorter than a texture's "
                                "header; its animation is not followed.")
                     .arg(described(looked.file, path)));
            return;
        }
        if (next->isEmpty())
            return;
        if (frames == kMaxAnimationFrames) {
            warn(QStringLiteral("The animation of textures/%1.wal runs past %2 frames; it is "
                                "followed no further.")
                     .arg(name)
                     .arg(kMaxAnimationFrames));
            return;
        }
        const QString nextPath =
            checked(QStringLiteral("textures/") + *next + QStringLiteral(".wal"),
                    QStringLiteral("the animation of %1").arg(path));
        if (nextPath.isEmpty() || chain.contains(nextPath.toCaseFolded()))
            return; // the chain has come round
        chain.insert(nextPath.toCaseFolded());
        looked = look(nextPath, listed(nextPath));
        note(looked, QStringLiteral("animation after ") + path, "animation");
        if (!looked.fresh)
            return;
        path = nextPath;
    }
}

void MapSearcher::replacements(const QString& path) {
    const QString own = extensionOf(path);
    const QString stem = withoutExtension(path);
    for (const char* format : kReplacementFormats) {
        if (own.compare(QLatin1String(format), Qt::CaseInsensitive) == 0)
            continue;
        const Looked looked = look(stem + u'.' + QLatin1String(format), false);
        if (looked.file.place == GameFile::Place::Loose)
            note(looked, QStringLiteral("replacement of ") + path, "replacement");
    }
}

void MapSearcher::sound(const QString& name, const QString& what, const char* kind) {
    // "*pain.wav" is a sound of the player's model, found by the game below players/.
    if (name.isEmpty() || name.startsWith(u'*'))
        return;
    const QString file = extensionOf(name).isEmpty() ? name + QStringLiteral(".wav") : name;
    const QString path = checked(QStringLiteral("sound/") + file, what);
    if (path.isEmpty())
        return;
    note(look(path, m_stock.sound.contains(file.toLower())), what, kind);
}

void MapSearcher::file(const QString& key, const QString& value, const QString& what) {
    const QString extension = extensionOf(value).toLower();
    const QString kind = QStringLiteral("entity ") + key;
    const QString path = QString(value).replace(u'\\', u'/');
    if (isOneOf(extension, kSoundFormats)) {
        if (m_options.sounds)
            sound(withoutPrefix(path, QLatin1String("sound/")), what, "entity sound");
    } else if (extension == QLatin1String("wal")) {
        if (m_options.textures)
            texture(withoutExtension(withoutPrefix(path, QLatin1String("textures/"))), what,
                    "entity texture");
    } else if (extension == QLatin1String("md2")) {
        // A model_spawn's "usermodel" is a path below models/.
        const bool belowModels = key == QLatin1String("usermodel") &&
                                 !path.startsWith(QLatin1String("models/"), Qt::CaseInsensitive);
        const QString model = belowModels ? QStringLiteral("models/") + path : path;
        withPictures(checked(model, what), what, kMaxModelBytes, readMd2Skins, "model", "skin");
    } else if (extension == QLatin1String("sp2")) {
        withPictures(checked(path, what), what, kMaxSpriteBytes, readSp2Frames, "sprite", "frame");
    } else if (isOneOf(extension, kPictureFormats)) {
        const QString picturePath = checked(path, what);
        if (!picturePath.isEmpty())
            picture(picturePath, what, "entity picture");
    } else {
        const QString other = checked(path, what);
        if (!other.isEmpty())
            note(look(other, false), what, "entity file");
    }
}

void MapSearcher::picture(const QString& path, const QString& what, const char* kind) {
    const Looked looked = look(path, false);
    note(looked, what, kind);
    if (looked.fresh && !looked.stock)
        replacements(path);
}

void MapSearcher::withPictures(
    const QString& path, const QString& what, qint64 maxSize,
    const std::function<std::optional<QStringList>(QByteArrayView, QString*)>& readPictures,
    const char* kindOfFile, const char* pictureKind) {
    if (path.isEmpty())
        return;
    const Looked looked = look(path, false);
    note(looked, what, kindOfFile);
    // A stock model comes with its skins in the game's paks.
    if (!looked.fresh || looked.stock || looked.file.place == GameFile::Place::Missing)
        return;
    const std::optional<QByteArray> bytes = m_game.read(looked.file, path, maxSize);
    if (!bytes) {
        warn(QStringLiteral("The %1 %2 cannot be read or is larger than %3 MB; its %4s are not "
                            "looked for.")
                 .arg(QLatin1String(kindOfFile), described(looked.file, path))
                 .arg(maxSize / kMB)
                 .arg(QLatin1String(pictureKind)));
        return;
    }
    QString why;
    const std::optional<QStringList> pictures = readPictures(*bytes, &why);
    if (!pictures) {
        warn(QStringLiteral("The %1 %2 is damaged (%3); its %4s are not looked for.")
                 .arg(QLatin1String(kindOfFile), described(looked.file, path), why,
                      QLatin1String(pictureKind)));
        return;
    }
    const QString pictureWhat = QStringLiteral("%1 of %2").arg(QLatin1String(pictureKind), path);
    for (const QString& name : *pictures) {
        const QString picturePath = checked(name, pictureWhat);
        if (!picturePath.isEmpty())
            picture(picturePath, pictureWhat, pictureKind);
    }
}

void MapSearcher::companions(const QString& base) {
    for (const char* folder : {"maps", "levelshots"}) {
        for (const QString& entry : m_game.looseFilesNamed(QLatin1String(folder), base)) {
            if (QLatin1String(folder) == QLatin1String("maps") &&
                isOneOf(extensionOf(entry), kNotCompanions))
                continue;
            // The entry is "/" + game folder + "/" + the path below it.
            const QString path = entry.mid(entry.indexOf(u'/', 1) + 1);
            note(look(path, false), QStringLiteral("companion"), "companion");
        }
    }
}

} // namespace

MapSearch searchMap(const QString& mapPath, const QString& mapEntry, const QString& base,
                    const ScanOptions& options, const GameContent& game, const StockLists& stock) {
    MapSearcher searcher(mapEntry, options, game, stock);
    const std::optional<QByteArray> bytes = readFileUpTo(mapPath, kMaxMapBytes);
    if (!bytes)
        return {};
    const bool compiled =
        extensionOf(mapEntry).compare(QLatin1String("bsp"), Qt::CaseInsensitive) == 0;
    ParsedEntities parsed;
    QStringList texinfo;
    if (compiled) {
        std::optional<BspContents> contents = readBspContents(*bytes);
        if (!contents)
            return {};
        parsed = parseEntities(contents->entityText, false);
        texinfo = std::move(contents->textures);
    } else {
        parsed = parseEntities(*bytes, true);
    }
    if (!parsed.error.isEmpty())
        searcher.result.warnings << QStringLiteral("%1: the entities are damaged at line %2 (%3); "
                                                   "the %4 entities before it are searched.")
                                        .arg(mapEntry)
                                        .arg(parsed.errorLine)
                                        .arg(parsed.error)
                                        .arg(parsed.entities.size());
    if (options.textures) {
        for (const QString& name : std::as_const(texinfo))
            searcher.texture(name, QStringLiteral("texinfo"), "texinfo");
        QSet<QString> faced;
        for (const FaceTexture& face : std::as_const(parsed.faces))
            if (!faced.contains(face.name.toCaseFolded())) {
                faced.insert(face.name.toCaseFolded());
                searcher.texture(face.name, QStringLiteral("face line %1").arg(face.line), "face");
            }
    }
    searcher.entities(parsed);
    searcher.companions(base);
    return searcher.result;
}

} // namespace tolvex
