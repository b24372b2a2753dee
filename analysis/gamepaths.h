#pragma once
// The paths below the game folders that one scan's extended search meets, shared by the threads
// that search maps: each path is looked up in the game once and its package entry made once; what
// is read of its file (a texture's next frame, the pictures a model names, the pictures that
// replace it) is kept with it, made by whichever thread first asks. Names from maps and headers
// become paths here, unless they would point outside the game folder. Also the run's warnings,
// each text once.

#include "analysis/gamecontent.h"
#include "analysis/runtables.h"
#include "analysis/stocklists.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace tolvex {

struct GamePath;

// The longest path below the game folder the engine loads: MAX_QPATH (64) less the end.
inline constexpr qsizetype kMaxGamePathBytes = 63;

// A name a map or a header gives, made a path below the game folder.
struct Checked {
    const GamePath* path = nullptr; // null when it names none
    bool outside = false;           // it would name something outside the game folder
    QString raw;                    // then the name as given, for the warning
};

// One path below the game folders, letter case as a map named it, and where the game finds it.
// What every map's search asks comes first, so that it shares few cache lines; what is read of
// the file is read when first asked for (GamePaths::readOnce).
struct GamePath {
    int key = 0; // the same for paths equal apart from letter case
    GameFile::Place place = GameFile::Place::Missing;
    bool listedTexture = false; // the shipped texture list names it

    // Something made of the path once, when first asked for.
    template <class T> struct Once {
        mutable std::atomic<bool> made{false};
        mutable T value;
    };

    // Its package entry, made when the path is first noted: most paths looked up never are.
    struct Entry {
        QString text;
        int key = 0; // the same for entries equal apart from letter case
        // The path is longer than a game path may be (MAX_QPATH less its end): the engine never
        // loads it.
        bool tooLong = false;
    };
    Once<Entry> entry;

    // The pictures that replace it where they exist, with what a lookup of them asks.
    static constexpr int kMaxReplacements = 4;
    struct Replacement {
        const GamePath* path = nullptr;
        int key = 0;
        GameFile::Place place = GameFile::Place::Missing;
    };
    struct Replacements {
        Replacement of[kMaxReplacements];
        int count = 0;
    };
    Once<Replacements> replacements;

    // The next frame of the animation of a texture.
    struct Frame {
        int warning = -1;            // the texture cannot be read, or is damaged
        std::optional<Checked> next; // none: not animated
    };
    Once<Frame> frame;

    // The pictures a file names: the skins of a model, the frames of a sprite.
    struct Pictures {
        int warning = -1; // the file cannot be read, or is damaged
        std::vector<Checked> names;
    };
    Once<Pictures> pictures;

    QString path;
    GameFile file;
    mutable std::mutex making; // of what is made when first asked for
};

class GamePaths {
public:
    GamePaths(const GameContent& game, const StockLists& stock) : m_game(game), m_stock(stock) {}

    const GameContent& game() const { return m_game; }

    // The path (below the game folders, "/" between parts), looked up in the game on first use.
    const GamePath& path(const QString& path);
    // A name as a map or a header gives it: its path, unless it would point outside the game
    // folder (then `outside`, unless it is empty).
    Checked checked(const QString& raw);
    // The path's package entry.
    const GamePath::Entry& entryOf(const GamePath& path) {
        return readOnce(path, path.entry, [&](GamePath::Entry& entry) {
            entry.text = m_game.entryOf(path.file, path.path);
            entry.key = m_entryKeys.keyOf(entry.text.toCaseFolded());
            entry.tooLong = path.path.toLocal8Bit().size() > kMaxGamePathBytes;
        });
    }
    // What `make` makes of the path, made once, by whichever thread asks first; the others wait
    // for it. `make` fills a fresh value.
    template <class T, class Make>
    const T& readOnce(const GamePath& path, const GamePath::Once<T>& once, Make make) {
        return madeOnce(once.made, path.making, once.value, make);
    }

    // A key for a warning's text, the same for the same text.
    int warningKey(const QString& text);
    QString warning(int key) const;

private:
    const GameContent& m_game;
    const StockLists& m_stock;
    KeyTable m_pathKeys;
    KeyTable m_entryKeys;
    ShardedTable<QString, GamePath> m_paths;

    mutable std::mutex m_warningsMutex; // guards the two below
    QHash<QString, int> m_warningKeys;
    QStringList m_warningTexts;
};

// The extension of the last part of a path, without its dot; empty when it has none.
QStringView extensionOf(QStringView path);
QString withoutExtension(const QString& path);
// The path without `folder` ("textures/") at its start, letter case aside.
QString withoutPrefix(const QString& path, QLatin1String folder);
// A name from a map or a header as a path below the game folder: "\" made "/", empty and "."
// parts dropped. Empty when it could name something outside the game folder: a ".." part, a
// root, a drive or a colon, or a control character.
QString insideGameFolder(const QString& raw);
// A file the game holds, for a message: "textures/x.wal in …/pak0.pak" or the loose file.
QString described(const GameFile& file, const QString& path);

} // namespace tolvex
