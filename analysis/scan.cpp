#include "analysis/scan.h"

#include "core/pathresolver.h"
#include "formats/bspreader.h"
#include "formats/mapsource.h"
#include "lists/includerules.h"

#include <QFileInfo>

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

void addMapFiles(const QString& base, const ScanOptions& options, SortedList& customList) {
    if (options.bsp)
        customList.add(QStringLiteral("/baseq2/maps/") + base + QStringLiteral(".bsp"));
    if (options.map)
        customList.add(QStringLiteral("/baseq2/maps/") + base + QStringLiteral(".map"));
    if (options.fileId)
        customList.add(QStringLiteral("/baseq2/txt/") + base + QStringLiteral(".txt"));
}

// Sky, textures and sounds of the map just read that the stock lists do not hold; the stock
// keys are the names in lower case, the entries keep the names as found.
void addCustomFindings(const MapFindings& findings, const ScanOptions& options,
                       const StockLists& stock, SortedList& customList) {
    if (!findings.sky.isEmpty() && !stock.sky.contains(findings.sky.toLower()) && options.sky) {
        for (const char* suffix : kSkyFileSuffixes)
            customList.add(QStringLiteral("/baseq2/env/") + findings.sky + QLatin1String(suffix));
    }
    for (const auto& entry : findings.textures) {
        const QString& texture = entry.second;
        if (!stock.texture.contains(texture.toLower()) && options.textures)
            customList.add(QStringLiteral("/baseq2/textures/") + texture);
    }
    for (const auto& entry : findings.sounds) {
        const QString& sound = entry.second;
        const QString soundFile = sound.toLower().contains(QStringLiteral(".wav"))
                                      ? sound
                                      : sound + QStringLiteral(".wav");
        if (!stock.sound.contains(soundFile.toLower()) && options.sounds)
            customList.add(QStringLiteral("/baseq2/sound/") + soundFile);
    }
}
} // namespace

QList<int> ScanMapList(QStringList& mapList, const QStringList& includeList,
                       const QString& defaultMapDir, const ScanOptions& options,
                       const StockLists& stock, MapFindings& findings, SortedList& customList,
                       MessageSink& sink, ScanProgress& progress) {
    customList.clear();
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
        addMapFiles(base, options, customList);
        findings.clear();
        const QString kind = extension.toUpper();
        if (kind == QLatin1String(".BSP"))
            ReadBspMap(path, findings, sink);
        else if (kind == QLatin1String(".MAP"))
            ReadMapSource(path, findings, sink);
        addCustomFindings(findings, options, stock, customList);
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
    for (const QString& rule : includeList)
        ApplyIncludeRule(rule, mapList, customList);
    return removed;
}

} // namespace tolvex
