#include "analysis/gameclassnames.h"

#include "core/datafiles.h"
#include "lists/listfile.h"

#include <QDir>

#include <algorithm>
#include <map>

namespace tolvex {

namespace {
struct Game {
    const char* folder; // the list's name, and the game folder that asks for it
    const char* title;  // the game, as a warning names what is checked against it
    const char* label;  // the game, as a warning names where a classname comes from
};
// In the order a warning names them.
const Game kGames[] = {
    {"baseq2", "the original game", "original game"}, {"ctf", "CTF", "CTF"},
    {"xatrix", "The Reckoning", "The Reckoning"},     {"rogue", "Ground Zero", "Ground Zero"},
    {"rerelease", "the re-release", "re-release"},
};
constexpr int kGameCount = int(std::size(kGames));
// The games a map may be packed for by its game folder; any other folder runs the original game.
const char* const kTargetGames[] = {"ctf", "xatrix", "rogue"};

// The lists hold a few hundred names each.
constexpr qint64 kMaxListBytes = 1 << 20;

QString listName(const Game& game) {
    return QStringLiteral("classnames/%1.txt").arg(QLatin1String(game.folder));
}
} // namespace

std::shared_ptr<const GameClassnames> GameClassnames::load(const QString& programDir,
                                                           MessageSink& sink) {
    auto names = std::make_shared<GameClassnames>();
    for (const Game& game : kGames) {
        const QString path = findDataFile(programDir, listName(game));
        const std::optional<QStringList> lines =
            path.isEmpty() ? std::nullopt : readListFile(path, nullptr, kMaxListBytes);
        if (!lines) {
            sink.showMessage(MessageKind::Warning,
                             QStringLiteral("The classname list %1 cannot be read; the extended "
                                            "search does not check classnames against it.")
                                 .arg(QDir::toNativeSeparators(listName(game))));
            continue;
        }
        QSet<QString>& list = names->m_lists[QLatin1String(game.folder)];
        for (const QString& line : *lines)
            list.insert(line.trimmed());
    }
    return names;
}

QString GameClassnames::targetGame(const QString& gameFolder) {
    for (const char* game : kTargetGames)
        if (gameFolder.compare(QLatin1String(game), Qt::CaseInsensitive) == 0)
            return QLatin1String(game);
    return QLatin1String(kGames[0].folder);
}

bool GameClassnames::isCompileTimeClassname(const QString& classname) {
    return classname.startsWith(u'_') || classname == QLatin1String("func_group") ||
           classname.startsWith(QLatin1String("func_detail")) ||
           classname == QLatin1String("func_illusionary_visblocker") ||
           classname == QLatin1String("misc_external_map");
}

QString GameClassnames::gameTitle(const QString& game) {
    for (const Game& known : kGames)
        if (game == QLatin1String(known.folder))
            return QLatin1String(known.title);
    return game;
}

QString GameClassnames::unknownClassnames(const QStringList& classnames,
                                          const QString& gameFolder) const {
    const QString target = targetGame(gameFolder);
    const auto targetList = m_lists.constFind(target);
    if (targetList == m_lists.cend())
        return QString();
    // Grouped by the games that know them, a bit for each game; none knowing them comes last.
    std::map<unsigned, QStringList> byGames;
    for (const QString& classname : classnames) {
        if (classname.isEmpty() || targetList->contains(classname))
            continue;
        unsigned knowing = 0;
        for (int i = 0; i < kGameCount; ++i)
            if (m_lists.value(QLatin1String(kGames[i].folder)).contains(classname))
                knowing |= 1u << i;
        QStringList& group = byGames[knowing ? knowing : ~0u];
        if (!group.contains(classname))
            group << classname;
    }
    QStringList groups;
    for (auto& [knowing, names] : byGames) {
        QStringList labels;
        for (int i = 0; i < kGameCount; ++i)
            if (knowing != ~0u && (knowing & (1u << i)))
                labels << QLatin1String(kGames[i].label);
        const QString origin = labels.isEmpty()     ? QStringLiteral("no Quake 2 game")
                               : labels.size() == 1 ? labels.first() + QStringLiteral(" only")
                                                    : labels.join(QStringLiteral(", "));
        names.sort();
        // A map may hold any number of made-up names: a few of each group say enough.
        constexpr int kNamed = 20;
        QString named = names.mid(0, kNamed).join(QStringLiteral(", "));
        if (names.size() > kNamed)
            named += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
        groups << origin + QStringLiteral(": ") + named;
    }
    return groups.join(QStringLiteral("; "));
}

} // namespace tolvex
