#include "analysis/scan.h"

#include "analysis/extendedsearch.h"
#include "analysis/gamecontent.h"
#include "core/pathresolver.h"
#include "formats/bspreader.h"
#include "formats/mapsource.h"
#include "lists/includerules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace tolvex {

namespace {
// The entry's text from its last "." on, unless a "\" or ":" follows that "."; else empty.
QString mapExtension(const QString& entry) {
    const qsizetype dot = entry.lastIndexOf(u'.');
    if (dot < 0)
        return QString();
    const QString extension = entry.mid(dot);
    if (extension.contains(u'\\') || extension.contains(u':'))
        return QString();
    return extension;
}

// Adds to the custom list and notes why the entry is there.
struct Recorder {
    SortedList& customList;
    EntryReasons* reasons;
    QString map;                   // the map list entry being scanned
    QHash<const char*, int> ids{}; // the reasons of this map met so far

    void add(const QString& entry, const char* what) {
        customList.add(entry);
        if (!reasons)
            return;
        auto it = ids.find(what);
        if (it == ids.end())
            it = ids.insert(what,
                            reasons->reasonId(map + QStringLiteral(": ") + QLatin1String(what)));
        reasons->add(entry, *it);
    }
};

void addMapFiles(const QString& base, const ScanOptions& options, Recorder& recorder) {
    // The extended search packs for its game folder; the standard scan for baseq2.
    const QString root = u'/' + (options.extended ? options.game : QLatin1String(kBaseGameFolder));
    if (options.bsp)
        recorder.add(root + QStringLiteral("/maps/") + base + QStringLiteral(".bsp"),
                     "compiled map");
    if (options.map)
        recorder.add(root + QStringLiteral("/maps/") + base + QStringLiteral(".map"), "map source");
    if (options.fileId)
        recorder.add(root + QStringLiteral("/txt/") + base + QStringLiteral(".txt"), "text file");
}

// Sky, textures and sounds of the map just read that the stock lists do not hold; the stock
// keys are the names in lower case, the entries keep the names as found.
void addCustomFindings(const MapFindings& findings, const ScanOptions& options,
                       const StockLists& stock, bool mapSource, Recorder& recorder) {
    if (!findings.sky.isEmpty() && !stock.sky.contains(findings.sky.toLower()) && options.sky) {
        for (const char* suffix : kSkyFileSuffixes)
            recorder.add(QStringLiteral("/baseq2/env/") + findings.sky + QLatin1String(suffix),
                         "sky key");
    }
    for (const auto& entry : findings.textures) {
        const QString& texture = entry.second;
        if (!stock.texture.contains(texture.toLower()) && options.textures)
            recorder.add(QStringLiteral("/baseq2/textures/") + texture,
                         mapSource ? "brush face" : "texinfo");
    }
    for (const auto& entry : findings.sounds) {
        const QString& sound = entry.second;
        const QString soundFile = sound.toLower().contains(QStringLiteral(".wav"))
                                      ? sound
                                      : sound + QStringLiteral(".wav");
        if (!stock.sound.contains(soundFile.toLower()) && options.sounds)
            recorder.add(QStringLiteral("/baseq2/sound/") + soundFile, "noise key");
    }
}

// What the extended search found in one map; each warning once a scan.
void addSearchFindings(const MapSearch& search, Recorder& recorder, MessageSink& sink,
                       QSet<QString>& warned) {
    for (const MapSearch::Finding& finding : search.findings) {
        recorder.customList.add(finding.entry);
        if (recorder.reasons)
            recorder.reasons->add(finding.entry, finding.reason);
    }
    for (const QString& warning : search.warnings) {
        if (!warned.contains(warning))
            sink.showMessage(MessageKind::Warning, warning);
        warned.insert(warning);
    }
}
} // namespace

QList<int> ScanMapList(QStringList& mapList, const QStringList& includeList,
                       const QString& defaultMapDir, const ScanOptions& options,
                       const StockLists& stock, MapFindings& findings, SortedList& customList,
                       MessageSink& sink, ScanProgress& progress, const ScanContext& context) {
    customList.clear();
    if (context.reasons)
        context.reasons->clear();
    // The extended search asks the user's game: its paks are read once, before the maps.
    std::shared_ptr<const GamePaks> ownPaks;
    std::optional<GameContent> game;
    if (options.extended) {
        const GamePaks* paks = context.paks;
        if (!paks) {
            ownPaks = GamePaks::read(context.gameInstallDir, options.game, sink);
            paks = ownPaks.get();
        }
        game.emplace(*paks);
    }
    QSet<QString> warned;
    progress.begin(QStringLiteral("Scanning Map Files"), QStringLiteral("Scanning file:"),
                   int(mapList.size()));
    // One resolver for the run: each directory is listed once, and an entry finds its file
    // whatever its letter case.
    PathResolver resolver;
    QString missing;
    QList<int> removed;
    for (int i = 0; i < mapList.size(); ++i) {
        const QString& entry = mapList.at(i);
        progress.step(entry, i + 1);
        const QString extension = mapExtension(entry);
        const QString base = entry.left(entry.size() - extension.size());
        const QString path = resolver.resolve(defaultMapDir + u'/' + entry);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            missing += entry + u' ';
            removed << i;
            continue;
        }
        Recorder recorder{customList, context.reasons, entry};
        addMapFiles(base, options, recorder);
        findings.clear();
        const QString kind = extension.toUpper();
        if (kind == QLatin1String(".BSP"))
            ReadBspMap(path, findings, sink);
        else if (kind == QLatin1String(".MAP"))
            ReadMapSource(path, findings, sink);
        if (game && (kind == QLatin1String(".BSP") || kind == QLatin1String(".MAP")))
            addSearchFindings(searchMap(path, entry, base, options, *game, stock), recorder, sink,
                              warned);
        else if (!game)
            addCustomFindings(findings, options, stock, kind == QLatin1String(".MAP"), recorder);
    }
    progress.end();

    for (const QString& warning : resolver.takeUnnamableWarnings())
        sink.showMessage(MessageKind::Warning, warning);
    if (!missing.isEmpty()) {
        sink.showMessage(MessageKind::Information,
                         missing + QStringLiteral(" not found and will be removed from map list."));
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            mapList.removeAt(*it);
    }
    for (const QString& rule : includeList) {
        ApplyIncludeRule(rule, mapList, customList);
        if (context.reasons)
            noteIncludeRule(rule, mapList, *context.reasons);
    }
    return removed;
}

} // namespace tolvex
