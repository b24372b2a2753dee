/*
 * Keeps one package's lists and contents in step and feeds them to the scanner and the packer. A
 * rule is applied to or withdrawn from m_contents as soon as the include list changes, while a
 * change of the map list alone reaches the contents at the next rescan. markExclusions sets the
 * left-out marks again from the patterns and the current map list. rescan rebuilds the contents,
 * and pack turns them into one PackJob without scanning again. Both read the directories and
 * options at the moment of the call, so these must be set beforehand.
 */
#include "session/packagesession.h"

#include "analysis/gameclassnames.h"
#include "analysis/gamecontent.h"
#include "analysis/scan.h"
#include "core/messages.h"
#include "core/stopsignal.h"
#include "lists/exclusions.h"
#include "lists/listfile.h"
#include "packaging/zipmaster.h"
#include "session/archivetypes.h"

#include <QDir>
#include <QScopeGuard>

namespace tolvex {

namespace {
QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Takes the extended search's notes down, and passes them on to `sink` unless it is null.
class NoteTaker : public MessageSink {
public:
    // Both are borrowed, and the notes go straight into the caller's list, so that list must
    // outlive the taker.
    NoteTaker(QStringList& notes, MessageSink* sink) : m_notes(notes), m_sink(sink) {}
    void showMessage(MessageKind kind, const QString& text) override {
        m_notes << text;
        if (m_sink)
            m_sink->showMessage(kind, text);
    }

private:
    QStringList& m_notes;
    MessageSink* m_sink;
};

// Deletes the entries at the ascending places, from the last, so that the earlier places still
// name the same entries.
void removeRows(QStringList& list, const QList<int>& rows) {
    // With A B C D and places 1 and 3, D goes first and then B, leaving A C; forwards, place 3
    // would no longer exist after B had gone. No place may occur twice, because the second removal
    // would take the entry that moved up into it.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < list.size())
            list.removeAt(*it);
}
} // namespace

PackageSession::PackageSession(MessageSink& sink)
    : m_sink(sink), m_zipMaster(std::make_unique<ZipMaster>()) {
    m_zipMaster->StopRequested = stopSignalled;
    // The callback captures this, which stays valid because the session owns the component and
    // cannot be copied. The counters advance on each report even with no observer set.
    m_zipMaster->OnProgress = [this](ProgressType type, const QString& fileName, qint64 size) {
        const PackProgressUpdate update = m_packProgress.report(type, fileName, size);
        if (m_packObserver)
            m_packObserver->packProgress(type, update);
    };
}

// Defined here and not in the header, where ZipMaster is only declared: unique_ptr needs the
// complete type to delete it.
PackageSession::~PackageSession() = default;

void PackageSession::loadStockLists() {
    LoadStockLists(m_directories.programDir, m_stock, m_sink);
}

void PackageSession::loadStockListsFrom(const QString& dir) {
    // The namespace is needed because the member of the same name hides the free function.
    tolvex::loadStockListsFrom(dir, m_stock, m_sink);
}

// The map list, include list and exclusions are kept.
void PackageSession::freeLists() {
    m_stock = StockLists();
    m_findings.clear();
    m_contents.clear();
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
    FileReadStatus status = FileReadStatus::Ok;
    const std::optional<QStringList> lines =
        readListFile(path, &overlong, kMaxListFileSize, &status);
    if (!lines) {
        QString text = QStringLiteral("Cannot open file %1").arg(nativePath(path));
        // The shift turns bytes into whole megabytes: 16777216 >> 20 gives 16.
        if (status == FileReadStatus::TooLarge)
            text += QStringLiteral(": it is larger than a list can be (%1 MB).")
                        .arg(kMaxListFileSize >> 20);
        m_sink.showMessage(MessageKind::Error, text);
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
    // Overlong lines cost only a warning each; the other lines are still loaded.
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

void PackageSession::replaceCustomList(PackageContents contents) {
    m_contents = std::move(contents);
    // The marks belong to the contents, so contents made elsewhere have to be marked against this
    // session's patterns.
    markExclusions();
}

void PackageSession::addRule(const QString& rule) {
    m_includeList << rule;
    // The map list goes along because a typed rule is applied over it, unlike the file rule below.
    m_contents.applyRule(rule, m_mapList);
    markExclusions();
}

void PackageSession::addFileRule(const QString& rule) {
    m_includeList << rule;
    m_contents.addFileRule(rule);
    markExclusions();
}

// The contents are updated while the places still name their rules; only then are the rows
// deleted. Places outside the list are skipped in both steps.
void PackageSession::withdrawRules(const QList<int>& rows) {
    for (int row : rows) {
        if (row >= 0 && row < m_includeList.size())
            m_contents.withdrawRule(m_includeList.at(row), m_mapList);
    }
    removeRows(m_includeList, rows);
}

bool PackageSession::loadIncludeList(const QString& path) {
    // The rules it replaces are withdrawn first, as Clear withdraws them; a file that cannot be
    // read then leaves the list empty.
    QList<int> all;
    for (int row = 0; row < m_includeList.size(); ++row)
        all << row;
    // This has to come before the new rules are moved in, since withdrawing reads each rule's text
    // from m_includeList.
    withdrawRules(all);
    std::optional<QStringList> rules = readEntries(path);
    if (!rules)
        return false;
    m_includeList = std::move(*rules);
    for (const QString& rule : std::as_const(m_includeList))
        m_contents.applyRule(rule, m_mapList);
    markExclusions();
    return true;
}

bool PackageSession::saveIncludeList(const QString& path) const {
    return writeEntries(path, m_includeList);
}

void PackageSession::markExclusions() {
    // The matcher is built anew at each call, so it works with the patterns and map names of that
    // moment.
    m_contents.leaveOut(ExclusionMatcher(m_exclusions, m_mapList), m_exclusions);
}

void PackageSession::addExclusion(const QString& pattern) {
    if (pattern.isEmpty())
        return;
    // Only the comparison uses the key; the pattern is stored as given. A repeat returns early, as
    // the marks cannot change.
    for (const QString& made : std::as_const(m_exclusions))
        if (exclusionKey(made) == exclusionKey(pattern))
            return;
    m_exclusions << pattern;
    markExclusions();
}

void PackageSession::leaveOut(const QStringList& entries) {
    for (const QString& entry : entries)
        addExclusion(entry);
}

QList<int> PackageSession::exclusionsOf(const QStringList& entries) const {
    QList<int> places;
    for (int place = 0; place < m_exclusions.size(); ++place) {
        // One matcher per pattern, because patternOf gives a single answer for an entry: with all
        // patterns in one matcher, a second pattern covering the same entry would go unnoticed.
        const ExclusionMatcher one({m_exclusions[place]}, m_mapList);
        for (const QString& entry : entries)
            if (one.patternOf(entry) >= 0) {
                places << place;
                // One hit is enough. Stopping here lists each place once and in ascending order,
                // as takeBack needs it.
                break;
            }
    }
    return places;
}

void PackageSession::takeBack(const QList<int>& places) {
    removeRows(m_exclusions, places);
    // Marking starts over from the remaining patterns, so an entry that another pattern also names
    // stays out.
    markExclusions();
}

bool PackageSession::loadExclusionList(const QString& path) {
    std::optional<QStringList> patterns = readEntries(path);
    if (!patterns)
        return false;
    m_exclusions.clear();
    // Going through addExclusion drops patterns the file repeats.
    for (const QString& pattern : std::as_const(*patterns))
        addExclusion(pattern);
    // Needed when the file holds no patterns: addExclusion then never runs, and the marks of the
    // old patterns would remain.
    markExclusions();
    return true;
}

bool PackageSession::saveExclusionList(const QString& path) const {
    return writeEntries(path, m_exclusions);
}

QList<int> PackageSession::rescan(ScanProgress& progress) {
    // The scan takes missing maps off m_mapList, but the places it returns count in the list as it
    // was. If b is missing from a, b, c, place 1 names b only in this copy; the shortened list has
    // c there.
    const QStringList before = m_mapList;
    ScanInput input{m_directories.defaultMapDir,
                    m_options,
                    m_stock,
                    m_includeList,
                    nullptr,
                    0,
                    m_notingReasons,
                    nullptr,
                    StopRequest(stopSignalled)};
    // The one place that decides when the game's paks are read; the classname lists are read
    // once, at the first search. What reading them said stays among the notes while they are
    // used.
    MessageSink* passedOn = m_notesApart ? nullptr : &m_sink;
    m_searchNotes.clear();
    if (m_options.extended) {
        // The paks are read again when none are held or when the install or game no longer
        // matches; the classnames below are kept once loaded.
        if (!m_paks || !m_paks->isCurrent(m_directories.gameInstallDir, m_options.game)) {
            m_pakNotes.clear();
            NoteTaker pakNotes(m_pakNotes, passedOn);
            m_paks = GamePaks::read(m_directories.gameInstallDir, m_options.game, pakNotes);
        }
        input.paks = m_paks;
        if (!m_classnames) {
            NoteTaker classnameNotes(m_classnameNotes, passedOn);
            m_classnames = GameClassnames::load(m_directories.programDir, classnameNotes);
        }
        input.classnames = m_classnames;
        // The kept notes are copied even when nothing was read this time. The sink, in contrast,
        // gets them only while the reading takes place.
        m_searchNotes = m_pakNotes + m_classnameNotes;
    }
    // Appends to the same list, so the scan's own notes follow those of the paks and classnames.
    NoteTaker notes(m_searchNotes, passedOn);
    const QList<int> removed = ScanMapList(m_mapList, input, m_contents, m_findings, m_sink, notes,
                                           progress, &m_unreadableMaps);
    m_removedMaps.clear();
    for (int position : removed)
        m_removedMaps << before.at(position);
    markExclusions();
    return removed;
}

PackOutcome PackageSession::pack(const PackRequest& request, PackObserver* observer) {
    PackJob job;
    // A pak is game-relative even if the request does not set that flag, which also rules out the
    // conversion below.
    const bool gameRelative = request.gameRelative || request.pak;
    job.archivePath = archivePathOf(request);
    job.installDir = m_directories.gameInstallDir;
    job.entries = m_contents.packedEntries();
    job.excluded = m_contents.leftOutEntries();
    job.withFileId = m_options.fileId;
    // A game-relative pack is dropped into the game folder as it is, never converted.
    job.convertToSfx = request.convertToSfx && !gameRelative;
    job.programDir = m_directories.programDir;
    // Without the extended search the game option is ignored and the base folder used. For a plain
    // zip gameFolders is left as PackJob sets it up.
    if (gameRelative)
        job.gameFolders =
            gameFoldersOf(m_options.extended ? m_options.game : QLatin1String(kBaseGameFolder));
    job.pak = request.pak;
    job.strict = request.strict;
    job.unreadableMaps = m_unreadableMaps;
    m_packObserver = observer;
    // Clears the pointer on every way out, an exception included, so that a later report cannot
    // reach an observer that is gone.
    const auto unwatched = qScopeGuard([this] { m_packObserver = nullptr; });
    const PackOutcome outcome = runPackaging(*m_zipMaster, job);
    for (const QString& warning : outcome.warnings)
        m_sink.showMessage(MessageKind::Warning, warning);
    return outcome;
}

// Meant to be called while pack is still running, from within the observer's packProgress.
void PackageSession::cancelPacking() {
    m_zipMaster->Cancel();
}

} // namespace tolvex
