#pragma once
// What the rules of the extended search (loadrules.cpp) work with while they search one map: the
// scan's tables, a thread's memory of the names it met and of what the map being searched has
// met, and the notes the rules make (a file that is not stock, with why it is there; a warning).

#include "analysis/extendedsearch.h"
#include "analysis/gamepaths.h"
#include "analysis/runtables.h"
#include "core/textfile.h"
#include "formats/entities.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <atomic>
#include <string_view>
#include <vector>

namespace tolvex {

// A texture name of a map: the .wal file it names.
struct TextureName {
    int id = 0; // dense over the scan's texture names
    Checked wal;
    QString name;
    std::string_view raw; // the bytes of a texinfo record; empty for a name met as text
};

// A sound name of a map ("noise" values and the like).
struct SoundName {
    bool skipped = false; // names no file of the map: empty, or a sound of the player model
    bool listed = false;  // the shipped sound list names it
    // The game asks for it under a name it will not play: a target_speaker's "x.ogg" becomes
    // "x.ogg.wav".
    bool unplayable = false;
    Checked file;
    std::string_view raw; // the bytes of the value; empty for a name met as text
};

struct ExtendedSearch::Tables {
    Tables(const ScanOptions& options, const GameContent& game, const StockLists& stock,
           const GameClassnames* classnames, bool withReasons, StopRequest stop)
        : options(options), stock(stock), classnames(classnames), withReasons(withReasons),
          stop(std::move(stop)), paths(game, stock) {}

    const ScanOptions& options;
    const StockLists& stock;
    const GameClassnames* classnames; // null: classnames are not checked
    const bool withReasons;
    const StopRequest stop;
    GamePaths paths;
    NameTable<TextureName> textures;
    NameTable<SoundName> sounds;
    NameTable<SoundName> speakerNoises; // a target_speaker's, which the game gives ".wav" itself
    std::atomic<int> nextTextureId{0};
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
    KnownNames<SoundName> speakerNoises;

    unsigned map = 0;                 // the number of the map being searched
    std::vector<Looked> looked;       // by path key
    std::vector<Noted> noted;         // by entry key
    std::vector<unsigned> warned;     // by warning key
    std::vector<unsigned> textureMet; // by texture id
    std::vector<int> chain;           // the frames of the animation being followed, by path key
};

// What in a map names a file, worded only where a reason or a warning needs it.
struct What {
    const char* phrase = "";       // "face texture (texinfo)", "animation after "
    const QString* path = nullptr; // follows the phrase
    int line = -1;                 // of a face: "face line 12"
    // Of an entity field: "entity 3 misc_model model".
    const EntityTexts* entities = nullptr;
    int index = 0;
    QByteArrayView key;

    static What plain(const char* phrase);
    static What of(const char* phrase, const QString& path);
    static What faceLine(int line);
    static What field(const EntityTexts& entities, int index, QByteArrayView key);
    bool isPlain() const { return !path && line < 0 && !entities; }
    QString text() const;
};

// The notes of the search of one map: each path is looked up once in it, each entry noted once
// for each kind of reason, each warning given once.
class SearchNotes {
public:
    SearchNotes(MapSearcher::State& state, const QString& mapEntry)
        : m_state(state), m_tables(state.tables), m_paths(state.tables.paths),
          m_options(state.tables.options), m_map(printableText(mapEntry)), m_mark(++state.map) {}

    void warn(const QString& text) { warn(m_paths.warningKey(text)); }

    MapSearch result;

protected:
    struct Looked {
        const GamePath* path; // as the map named it first
        bool stock;
        bool fresh; // looked up for the first time in this map
    };

    Looked look(const GamePath& path, bool listedAsStock) {
        return look(&path, path.key, path.place, listedAsStock);
    }
    // The same with what it asks of the path at hand, which is then not read.
    Looked look(const GamePath* path, int key, GameFile::Place place, bool listedAsStock) {
        MapSearcher::State::Looked& looked = grown(m_state.looked, std::size_t(key));
        if (looked.map == m_mark)
            return {looked.first, looked.stock, false};
        // Without a readable pak the shipped lists decide, as in the standard scan.
        const bool stock =
            place == GameFile::Place::Pak || (!m_paths.game().hasPaks() && listedAsStock);
        looked = {m_mark, path, stock};
        return {path, stock, true};
    }
    // Adds the file unless it is stock; each kind of reason (a number below 32) at most once
    // per entry and map.
    void note(const Looked& looked, const What& what, int kind) {
        if (looked.stock)
            return;
        const GamePath::Entry& entry = m_paths.entryOf(*looked.path);
        MapSearcher::State::Noted& noted = grown(m_state.noted, std::size_t(entry.key));
        if (noted.map != m_mark)
            noted = {m_mark, 0};
        const unsigned bit = 1u << unsigned(kind);
        if (noted.kinds & bit)
            return;
        noted.kinds |= bit;
        result.findings.push_back({&entry.text, entry.key, reasonOf(what)});
        if (entry.tooLong && !m_longPaths.contains(looked.path->path))
            m_longPaths << looked.path->path;
    }
    void warn(int key);
    // The path a name gives; null, after a warning, when it would lie outside the game folder.
    const GamePath* checked(const Checked& name, const What& where);
    // The same for a name met once in a map: the path as text, empty when there is none.
    QString checkedNow(const QString& raw, const What& where);

    MapSearcher::State& m_state;
    ExtendedSearch::Tables& m_tables;
    GamePaths& m_paths;
    const ScanOptions& m_options;
    const QString m_map;     // the map list entry, as messages show it
    const unsigned m_mark;   // marks what this map has met
    QStringList m_longPaths; // noted paths that the engine never loads, each once

private:
    int reasonOf(const What& what);
    QString outside(const QString& raw, const What& where) const;

    QHash<QString, int> m_reasons;          // the places of the reasons
    QHash<const char*, int> m_plainReasons; // the same by the phrases that need no wording
};

} // namespace tolvex
