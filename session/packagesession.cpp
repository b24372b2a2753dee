#include "session/packagesession.h"

#include "core/messages.h"
#include "core/stopsignal.h"
#include "lists/includerules.h"
#include "lists/listfile.h"
#include "packaging/zipmaster.h"

#include <QDir>
#include <QScopeGuard>

namespace tolvex {

namespace {
QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Deletes the entries at the ascending places, from the last, so that the earlier places still
// name the same entries.
void removeRows(QStringList& list, const QList<int>& rows) {
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < list.size())
            list.removeAt(*it);
}
} // namespace

PackageSession::PackageSession(MessageSink& sink)
    : m_sink(sink), m_zipMaster(std::make_unique<ZipMaster>()) {
    m_zipMaster->StopRequested = stopSignalled;
    m_zipMaster->OnProgress = [this](ProgressType type, const QString& fileName, qint64 size) {
        const PackProgressUpdate update = m_packProgress.report(type, fileName, size);
        if (m_packObserver)
            m_packObserver->packProgress(type, update);
    };
}

PackageSession::~PackageSession() = default;

void PackageSession::loadStockLists() {
    LoadStockLists(m_directories.programDir, m_stock, m_sink);
}

void PackageSession::loadStockListsFrom(const QString& dir) {
    tolvex::loadStockListsFrom(dir, m_stock, m_sink);
}

void PackageSession::freeLists() {
    m_stock = StockLists();
    m_findings.clear();
    m_customList.clear();
    m_reasons.clear();
}

int PackageSession::addMapName(const QString& name) {
    const int at = name.isEmpty() ? -1 : mapNameInsertIndex(m_mapList, name);
    if (at >= 0)
        m_mapList.insert(at, name);
    return at;
}

void PackageSession::removeMaps(const QList<int>& rows) {
    removeRows(m_mapList, rows);
}

void PackageSession::clearMaps() {
    m_mapList.clear();
}

std::optional<QStringList> PackageSession::readEntries(const QString& path) const {
    QList<OverlongLine> overlong;
    const std::optional<QStringList> lines = readListFile(path, &overlong);
    if (!lines) {
        m_sink.showMessage(MessageKind::Error,
                           QStringLiteral("Cannot open file %1").arg(nativePath(path)));
        return std::nullopt;
    }
    // Named by its number and its start: the line itself may be megabytes long.
    for (const OverlongLine& line : overlong)
        m_sink.showMessage(MessageKind::Warning,
                           QStringLiteral("Line %1 of %2 is longer than a path can be (%3 bytes) "
                                          "and was left out: %4")
                               .arg(line.number)
                               .arg(nativePath(path))
                               .arg(line.length)
                               .arg(line.start));
    return loadedListEntries(*lines);
}

bool PackageSession::writeEntries(const QString& path, const QStringList& entries) const {
    if (writeListFile(path, entries))
        return true;
    m_sink.showMessage(MessageKind::Error,
                       QStringLiteral("Cannot create file %1").arg(nativePath(path)));
    return false;
}

bool PackageSession::loadMapList(const QString& path) {
    std::optional<QStringList> entries = readEntries(path);
    if (!entries)
        return false;
    // Trimmed before they take their sorted place, so that blanks do not decide the order;
    // repeats stay, in file order.
    sortMapList(*entries);
    m_mapList = std::move(*entries);
    return true;
}

bool PackageSession::saveMapList(const QString& path) const {
    return writeEntries(path, m_mapList);
}

void PackageSession::addRule(const QString& rule) {
    m_includeList << rule;
    ApplyIncludeRule(rule, m_mapList, m_customList);
    noteIncludeRule(rule, m_mapList, m_reasons);
}

void PackageSession::addFileRule(const QString& rule) {
    m_includeList << rule;
    m_customList.add(rule);
    m_reasons.add(rule, includeRuleReason(rule));
}

void PackageSession::withdrawRules(const QList<int>& rows) {
    for (int row : rows) {
        if (row < 0 || row >= m_includeList.size())
            continue;
        const QString& rule = m_includeList.at(row);
        // The entries leave the custom list, whatever else had put them there.
        for (const QString& entry : includeRuleEntries(rule, m_mapList))
            m_reasons.remove(entry);
        WithdrawIncludeRule(rule, m_mapList, m_customList);
    }
    removeRows(m_includeList, rows);
}

bool PackageSession::loadIncludeList(const QString& path) {
    std::optional<QStringList> rules = readEntries(path);
    if (!rules)
        return false;
    m_includeList = std::move(*rules);
    for (const QString& rule : std::as_const(m_includeList)) {
        ApplyIncludeRule(rule, m_mapList, m_customList);
        noteIncludeRule(rule, m_mapList, m_reasons);
    }
    return true;
}

bool PackageSession::saveIncludeList(const QString& path) const {
    return writeEntries(path, m_includeList);
}

QList<int> PackageSession::rescan(ScanProgress& progress) {
    const QStringList before = m_mapList;
    m_reasons.clear();
    ScanContext context{m_notingReasons ? &m_reasons : nullptr, m_directories.gameInstallDir,
                        nullptr};
    if (m_options.extended) {
        if (!m_paks || !m_paks->isCurrent(m_directories.gameInstallDir, m_options.game))
            m_paks = GamePaks::read(m_directories.gameInstallDir, m_options.game, m_sink);
        context.paks = m_paks.get();
    }
    const QList<int> removed =
        ScanMapList(m_mapList, m_includeList, m_directories.defaultMapDir, m_options, m_stock,
                    m_findings, m_customList, m_sink, progress, context);
    m_removedMaps.clear();
    for (int position : removed)
        m_removedMaps << before.at(position);
    return removed;
}

PackOutcome PackageSession::pack(const PackRequest& request, PackObserver* observer) {
    PackJob job;
    job.archivePath = withDefaultExtension(
        request.archivePath, request.gameRelative ? QStringLiteral("pkz") : QStringLiteral("zip"));
    job.installDir = m_directories.gameInstallDir;
    job.entries = m_customList.toStringList();
    job.withFileId = m_options.fileId;
    // A game-relative pack is dropped into the game folder as it is, never converted.
    job.convertToSfx = request.convertToSfx && !request.gameRelative;
    job.programDir = m_directories.programDir;
    if (request.gameRelative)
        job.gameFolders =
            gameFoldersOf(m_options.extended ? m_options.game : QLatin1String(kBaseGameFolder));
    job.strict = request.strict;
    m_packObserver = observer;
    const auto unwatched = qScopeGuard([this] { m_packObserver = nullptr; });
    const PackOutcome outcome = runPackaging(*m_zipMaster, job);
    for (const QString& warning : outcome.warnings)
        m_sink.showMessage(MessageKind::Warning, warning);
    return outcome;
}

void PackageSession::cancelPacking() {
    m_zipMaster->Cancel();
}

} // namespace tolvex
