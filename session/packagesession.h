#pragma once
// One package being put together: its map list, include list, scan options, stock lists, custom
// list and findings, with the commands that change them. The window and the command line both
// drive a session; they show what it holds. Every message leaves through the session's sink, in
// the order the commands meet them.

#include "analysis/packagecontents.h"
#include "analysis/scanoptions.h"
#include "analysis/scanprogress.h"
#include "analysis/stocklists.h"
#include "formats/mapfindings.h"
#include "packaging/packprogress.h"
#include "packaging/packrun.h"
#include "session/directories.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvex {

class GameClassnames;
class GamePaks;
class MessageSink;
class ZipMaster;

// What a packing run is asked for.
struct PackRequest {
    // The archive as chosen; ".zip" is added when its name has no extension, an added type's
    // extension (".pkz", ".pak") unless it ends with it (archivePathOf).
    QString archivePath;
    bool convertToSfx = false; // "Auto Convert to Sfx"
    // A ".pkz": entries relative to the game folder of the scan options, to be dropped into it.
    bool gameRelative = false;
    // A Quake 2 ".pak" for the original engine, entries relative to the game folder as for a
    // ".pkz"; never converted.
    bool pak = false;
    // Write nothing when a file of the package contents would be missing from the archive.
    bool strict = false;
};

class PackageSession {
public:
    explicit PackageSession(MessageSink& sink);
    ~PackageSession();
    PackageSession(const PackageSession&) = delete;
    PackageSession& operator=(const PackageSession&) = delete;

    // Where the session's messages go.
    MessageSink& sink() const { return m_sink; }

    WorkingDirectories& directories() { return m_directories; }
    const WorkingDirectories& directories() const { return m_directories; }
    ScanOptions& options() { return m_options; }
    const ScanOptions& options() const { return m_options; }
    StockLists& stock() { return m_stock; }
    const StockLists& stock() const { return m_stock; }

    // The map list, kept in ascending order with letter case ignored (a loaded list may repeat
    // entries); the include list in its own order; the custom list, the package contents with
    // the reasons of each entry, which the commands below keep in step with the lists; the
    // findings of the map read last.
    const QStringList& mapList() const { return m_mapList; }
    const QStringList& includeList() const { return m_includeList; }
    const PackageContents& customList() const { return m_contents; }
    const MapFindings& findings() const { return m_findings; }
    // Puts contents made elsewhere in place of the custom list (the rows of a benchmark or a
    // test); the next scan rebuilds it from the lists as always.
    void replaceCustomList(PackageContents contents);
    // Whether the scans note the reasons (on by default); a caller that never shows them spares
    // the work. The include list commands note theirs always.
    void setNotingReasons(bool on) { m_notingReasons = on; }
    // The maps the last scan took off the map list, in list order.
    const QStringList& removedMaps() const { return m_removedMaps; }
    // The maps the last scan could not read to their end, in list order: the package may lack
    // what they need.
    const QStringList& unreadableMaps() const { return m_unreadableMaps; }
    // The notes of the extended search at the last scan, each once, in order: what reading the
    // game's paks and the classname lists found (while the scans use them), then its warnings on
    // the maps. They
    // go to the sink as warnings too, in their place among its messages, unless they are kept
    // apart (the window shows them in a place of their own, not as boxes).
    const QStringList& searchNotes() const { return m_searchNotes; }
    void setKeepingNotesApart(bool apart) { m_notesApart = apart; }

    // The stock lists as the program loads them (the program directory first, then the data
    // shipped with it), or from one folder only.
    void loadStockLists();
    void loadStockListsFrom(const QString& dir);

    // The window's closing: the stock lists, the findings and the custom list let go.
    void freeLists();

    // --- map list
    // Adds a map name at its sorted place, as the map picker adds one; returns the place, or -1
    // when the list holds the name already in any letter case (or the name is empty).
    int addMapName(const QString& name);
    // Deletes the entries at these places (ascending).
    void removeMaps(const QList<int>& rows);
    void clearMaps();
    // Replaces the map list with a map list file's entries (trimmed, empty ones dropped, sorted).
    // "Cannot open file ..." and false when it cannot be read; the list then stays as it was.
    bool loadMapList(const QString& path);
    // "Cannot create file ..." and false when it cannot be written.
    bool saveMapList(const QString& path) const;

    // --- include list; each change keeps the custom list in step at once
    // Appends a typed rule and applies it over the map list.
    void addRule(const QString& rule);
    // Appends a rule made from a picked file and adds it to the custom list as it stands.
    void addFileRule(const QString& rule);
    // Withdraws the rules at these places (ascending) from the custom list, then deletes them.
    void withdrawRules(const QList<int>& rows);
    // Replaces the include list with an include list file's rules (trimmed, empty ones dropped):
    // the rules before are withdrawn, then the file's are read and applied. "Cannot open file
    // ..." and false when it cannot be read; the list is then empty.
    bool loadIncludeList(const QString& path);
    bool saveIncludeList(const QString& path) const;

    // --- exclusions: patterns (lists/exclusions.h) of the entries left out of the package by
    // choice, in the order they were made. They outlast every scan and list command; each change
    // of the custom list marks the entries they name anew (PackageContents::isLeftOut).
    const QStringList& exclusions() const { return m_exclusions; }
    // Adds a pattern unless one equal to it (separators and letter case aside) is there.
    void addExclusion(const QString& pattern);
    // Leaves these entries out, each by a pattern of its own.
    void leaveOut(const QStringList& entries);
    // The places of the patterns that leave any of these entries out, ascending.
    QList<int> exclusionsOf(const QStringList& entries) const;
    // Takes back the patterns at these places (ascending): what they left out is packed again.
    void takeBack(const QList<int>& places);
    // Replaces the patterns with those of a left-out list file (trimmed, empty ones dropped).
    // "Cannot open file ..." and false when it cannot be read; the patterns then stay as they
    // were.
    bool loadExclusionList(const QString& path);
    bool saveExclusionList(const QString& path) const;

    // --- the scan: rebuilds the custom list from the map list, the options and the include list.
    // Returns the places the missing maps had in the map list (ascending); they are off the map
    // list once the message naming them has been closed. The extended search reads the game's
    // paks at its first scan and again only when the install, the game or its pak files change.
    // SIGTERM and SIGINT stop a scan as they stop a pack: the custom list is then empty, and the
    // map list as it was.
    QList<int> rescan(ScanProgress& progress);

    // --- packing: the custom list but what is left out by choice, as the request says, with the
    // ".txt" option of the scan options, through the session's one archive component. Each report
    // of the component moves the session's progress counters, and `observer`, when given, is shown
    // what that changes. SIGTERM and SIGINT stop a run as its Cancel does. The run's warnings go to
    // the sink; the caller shows the closing message, which names the maps the last scan could not
    // read.
    PackOutcome pack(const PackRequest& request, PackObserver* observer = nullptr);
    // Asks the running pack to stop (its progress window's Cancel); for the observer to call.
    void cancelPacking();

private:
    std::optional<QStringList> readEntries(const QString& path) const;
    // Marks what the exclusions leave out, after any change of the custom list or of them.
    void markExclusions();
    bool writeEntries(const QString& path, const QStringList& entries) const;

    MessageSink& m_sink;
    WorkingDirectories m_directories;
    ScanOptions m_options;
    StockLists m_stock;
    QStringList m_mapList;
    QStringList m_includeList;
    QStringList m_exclusions;
    PackageContents m_contents;
    MapFindings m_findings;
    QStringList m_removedMaps;
    QStringList m_unreadableMaps;
    QStringList m_searchNotes;
    QStringList m_pakNotes;       // what the reading of m_paks said
    QStringList m_classnameNotes; // what the reading of m_classnames said
    bool m_notesApart = false;
    bool m_notingReasons = true;
    std::shared_ptr<const GamePaks> m_paks;             // the extended search's, as last read
    std::shared_ptr<const GameClassnames> m_classnames; // the same, read at its first scan
    // The archive component lives as long as the session: what a run sets on it stays until the
    // next run sets it again. The progress counters too live for the whole session.
    std::unique_ptr<ZipMaster> m_zipMaster;
    PackProgress m_packProgress;
    PackObserver* m_packObserver = nullptr; // the running pack's
};

} // namespace tolvex
