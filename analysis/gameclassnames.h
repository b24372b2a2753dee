#pragma once
// The entity classnames each Quake 2 game knows, from the lists shipped in classnames/ among the
// data files (read from id's GPL game code): a map's classname that its game does not know
// spawns nothing there, which a mapper who tested in another game never sees.

#include "core/messages.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvex {

class GameClassnames {
public:
    // Reads classnames/GAME.txt for each game (baseq2, ctf, xatrix, rogue, rerelease), each
    // where the program looks its data files up; a list that cannot be read is reported as a
    // warning and left empty.
    static std::shared_ptr<const GameClassnames> load(const QString& programDir, MessageSink& sink);

    // The game whose list a map packed for the game folder `gameFolder` is checked against: a
    // mission pack's or CTF's for its folder, else the original game's.
    static QString targetGame(const QString& gameFolder);
    // Names in map sources that the compiler uses and leaves out of the compiled map
    // (func_detail, misc_external_map, the editor's own): never meant for a game.
    static bool isCompileTimeClassname(const QString& classname);

    // What a warning says of the classnames that the target game of `gameFolder` does not know,
    // grouped by the games that know them, the first 20 of a group named ("re-release only:
    // monster_shambler; no Quake 2 game: monster_army"); empty when it knows them all, or when its
    // list could not be read. Classnames compare exactly, as the game compares them.
    QString unknownClassnames(const QStringList& classnames, const QString& gameFolder) const;
    // How the warning names the target game: "the original game", "The Reckoning".
    static QString gameTitle(const QString& game);

private:
    QHash<QString, QSet<QString>> m_lists; // by game; a game whose list was read
};

} // namespace tolvex
