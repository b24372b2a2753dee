#include "analysis/scan.h"

#include "analysis/extendedsearch.h"
#include "analysis/gamecontent.h"
#include "analysis/loadrules.h"
#include "analysis/orderedworkers.h"
#include "analysis/runtables.h"
#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "core/textfile.h"
#include "formats/bspreader.h"
#include "formats/mapsource.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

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

// Adds to the package contents and, when reasons are kept, notes why the entry is there.
struct Recorder {
    PackageContents& contents;
    bool withReasons;
    QString map;                   // the map list entry being scanned, as messages show it
    QHash<const char*, int> ids{}; // the reasons of this map met so far

    void add(const QString& entry, const char* what) {
        contents.add(entry);
        note(entry, what);
    }
    // Notes the reason only, for an entry the contents hold already.
    void note(const QString& entry, const char* what) {
        if (!withReasons)
            return;
        auto it = ids.find(what);
        if (it == ids.end())
            it = ids.insert(what,
                            contents.reasonId(map + QStringLiteral(": ") + QLatin1String(what)));
        contents.noteReason(contents.entryId(entry), *it);
    }
};

// `gameFolder` is where the extended search finds the game, spelt as its other entries are.
void addMapFiles(const QString& base, const ScanOptions& options, const QString& gameFolder,
                 Recorder& recorder) {
    // The extended search packs for its game folder; the standard scan for baseq2.
    const QString root = u'/' + (options.extended ? gameFolder : QLatin1String(kBaseGameFolder));
    if (options.bsp)
        recorder.add(root + QStringLiteral("/maps/") + base + QStringLiteral(".bsp"),
                     "compiled map");
    if (options.map)
        recorder.add(root + QStringLiteral("/maps/") + base + QStringLiteral(".map"), "map source");
    if (options.fileId)
        recorder.add(root + QStringLiteral("/txt/") + base + QStringLiteral(".txt"), "text file");
}

// What the merge keeps of each entry key of the extended search: whether the contents have the
// entry, and its number there.
struct SearchEntry {
    bool added = false;
    int reasonsId = -1;
};

// How many names or findings of a map are merged between two askings whether to stop: a map
// may give hundreds of thousands.
constexpr qint64 kMergedBetweenStopChecks = 1024;

// What the extended search found in one map; each warning once a scan, to `notes`. `entries`
// holds what maps before this one gave, by entry key; `warned` marks the warnings given. False
// when the scan is to stop.
bool addSearchFindings(const MapSearch& search, const ExtendedSearch& extended, Recorder& recorder,
                       MessageSink& notes, std::vector<SearchEntry>& entries,
                       std::vector<bool>& warned, StopCheck& stop) {
    std::vector<int> reasonIds(std::size_t(search.reasons.size()), -1);
    for (std::size_t i = 0; i < search.findings.size(); ++i) {
        if (stop.at(qint64(i)))
            return false;
        const MapSearch::Finding& finding = search.findings[i];
        SearchEntry& entry = grown(entries, std::size_t(finding.entryKey));
        if (!entry.added) {
            entry.added = true;
            recorder.contents.add(*finding.entry);
        }
        if (recorder.withReasons) {
            int& id = reasonIds[std::size_t(finding.reason)];
            if (id < 0)
                id = recorder.contents.reasonId(search.reasons.at(finding.reason));
            if (entry.reasonsId < 0)
                entry.reasonsId = recorder.contents.entryId(*finding.entry);
            recorder.contents.noteReason(entry.reasonsId, id);
        }
    }
    for (const int key : search.warnings) {
        auto&& given = grown(warned, std::size_t(key));
        if (!given)
            notes.showMessage(MessageKind::Warning, extended.warning(key));
        given = true;
    }
    return true;
}

// One distinct name of the run: converted, looked up in its stock list and made into its custom
// list entries once, by whichever worker met it first.
struct Name {
    std::string_view raw; // the bytes as the map holds them
    QString text;         // converted from the local 8-bit encoding; a texture with its extension
    int findingKey = 0;   // the same for names of a kind that are equal apart from letter case
    int entryKey = -1;    // the same for names whose entries are equal apart from letter case;
                          // -1 when the name adds nothing (stock, or its option is off)
    QStringList entries;  // what the name adds to the custom list
    // The extended search's texture of a texinfo name, kept here once it was asked for, so
    // that a record is looked up once for both the reader and the search.
    mutable std::atomic<const TextureName*> searchTexture{nullptr};
};

// The names of one run, shared by the workers.
class ScanNames {
public:
    ScanNames(const StockLists& stock, const ScanOptions& options)
        : m_stock(stock), m_options(options) {}

    // The name of that kind with those bytes; made on first use. The name stays valid, and
    // unchanged, for the table's life.
    const Name& find(StandardName kind, std::string_view bytes, QLatin1String extension) {
        return m_names[kind].find(
            bytes, [&](Name& name, const QString& text) { make(kind, name, text, extension); });
    }

private:
    // The standard rules decide what the name adds (standardEntries).
    void make(StandardName kind, Name& name, const QString& text, QLatin1String extension) {
        name.text = kind == WalTexture || kind == TgaTexture ? text + extension : text;
        name.entries = standardEntries(kind, name.text, m_options, m_stock);
        name.findingKey = m_keys.keyOf(QChar(u'0' + kind) + name.text.toCaseFolded());
        // A sky's twelve entries are all equal when its first ones are.
        if (!name.entries.isEmpty())
            name.entryKey = m_keys.keyOf(name.entries.first().toCaseFolded());
    }

    const StockLists& m_stock;
    const ScanOptions& m_options;
    NameTable<Name> m_names[kStandardNames];
    KeyTable m_keys;
};

// What one map gives, found on its own; the merge applies it in map-list order.
struct MapScan {
    bool found = false;      // the map's file exists
    bool notRegular = false; // a folder, a FIFO or a device stands where the map's file would
    QList<RecordingSink::Entry> messages;        // what the reader said, in order
    const Name* sky = nullptr;                   // the sky value taken, if any
    std::vector<const Name*> textures;           // distinct, in the order the reader met them
    std::vector<const Name*> sounds;             // the same
    std::vector<std::pair<int, int>> soundPairs; // places of two sounds with equal entries
    std::optional<MapSearch> search;             // what the extended search found, when it ran
    std::exception_ptr failure;                  // what went wrong beyond the reader's messages
};

// Takes a reader's names into the run's table and keeps the distinct ones of the map being
// read. One per worker; each distinct name is looked up in the shared table once per worker.
class ScanNameSink : public MapNameSink {
public:
    explicit ScanNameSink(ScanNames& table) : m_table(table) {}

    // With `keepNames` false only the sky is kept, which the reader asks back. `texinfo`, when
    // given, collects the texture names of a compiled map's texinfo records for `searcher`.
    void start(MapScan& out, bool keepNames, MapSearcher* searcher = nullptr,
               TexinfoNames* texinfo = nullptr) {
        m_out = &out;
        m_keepNames = keepNames;
        m_searcher = searcher;
        m_texinfo = texinfo;
        reset();
    }

    void reset() override {
        if (m_texinfo)
            *m_texinfo = {};
        m_out->sky = nullptr;
        m_out->textures.clear();
        m_out->sounds.clear();
        m_out->soundPairs.clear();
        ++m_map;
    }
    bool hasSky() const override { return m_out->sky && !m_out->sky->text.isEmpty(); }
    void sky(QByteArrayView value) override { m_out->sky = lookup(Sky, value, {}); }
    void texture(QByteArrayView name, QLatin1String extension) override {
        // The readers give ".wal" (compiled maps) or ".tga" (map sources).
        const StandardName kind = extension == QLatin1String(".wal") ? WalTexture : TgaTexture;
        const bool forSearch = m_texinfo && kind == WalTexture;
        if (!m_keepNames && !forSearch)
            return;
        const Name* found = lookup(kind, name, extension);
        if (forSearch)
            noteTexinfo(*found);
        if (m_keepNames && firstInMap(m_findings, found->findingKey))
            m_out->textures.push_back(found);
    }
    void sound(QByteArrayView name) override {
        if (!m_keepNames)
            return;
        const Name* found = lookup(Sound, name, {});
        if (!firstInMap(m_findings, found->findingKey))
            return;
        // "x" and "x.wav" are two sounds of the map but one entry; the merge puts them in the
        // order the sorted findings had, since that decides which letter case the entry keeps.
        if (found->entryKey >= 0) {
            Mark& mark = grown(m_entries, size_t(found->entryKey));
            if (mark.map == m_map)
                m_out->soundPairs.emplace_back(mark.place, int(m_out->sounds.size()));
            mark = {m_map, int(m_out->sounds.size())};
        }
        m_out->sounds.push_back(found);
    }

private:
    struct Mark {
        unsigned map = 0; // the map that set it
        int place = 0;
    };
    void noteTexinfo(const Name& name) {
        ++m_texinfo->records;
        if (name.raw.empty())
            return; // names no texture
        const TextureName* texture = name.searchTexture.load(std::memory_order_acquire);
        if (!texture) {
            texture = &m_searcher->texinfoName(name.raw);
            name.searchTexture.store(texture, std::memory_order_release);
        }
        m_texinfo->names.push_back(texture);
    }
    bool firstInMap(std::vector<Mark>& marks, int key) {
        Mark& mark = grown(marks, size_t(key));
        if (mark.map == m_map)
            return false;
        mark.map = m_map;
        return true;
    }
    const Name* lookup(StandardName kind, QByteArrayView raw, QLatin1String extension) {
        return &m_known[kind].find(std::string_view(raw.data(), size_t(raw.size())),
                                   [&](std::string_view bytes) -> const Name& {
                                       return m_table.find(kind, bytes, extension);
                                   });
    }

    ScanNames& m_table;
    MapScan* m_out = nullptr;
    bool m_keepNames = true;
    MapSearcher* m_searcher = nullptr;
    TexinfoNames* m_texinfo = nullptr;
    unsigned m_map = 0; // counts the maps (and reader restarts) this sink has seen
    std::vector<Mark> m_findings;
    std::vector<Mark> m_entries;
    KnownNames<Name> m_known[kStandardNames]; // this worker's, each found once in the table
};

// What a worker keeps from map to map: the names its maps gave, and what the extended search
// learnt of its maps' names when the search is on.
struct WorkerState {
    WorkerState(ScanNames& table, ExtendedSearch* search) : names(table) {
        if (search)
            searcher.emplace(*search);
    }
    ScanNameSink names;
    std::optional<MapSearcher> searcher;
    TexinfoNames texinfo; // of the map being read, for the search
};

// The map's file in the map folder, whatever its letter case; empty when there is none (a folder
// does not count).
QString mapFileOf(const QString& mapDir, const QString& entry, PathResolver& resolver) {
    const QString path = resolver.resolve(mapDir + u'/' + entry);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// Everything one map gives, independent of every other map: whether its file is there, what
// its reader finds and what the reader says, and what the extended search finds. Runs on a
// worker; whatever else is to be found in a map belongs here too, into `out`. With the search
// on, the reader's textures and sounds are kept only where `keepNames` asks for them.
void scanOneMap(const QString& mapDir, const QString& entry, PathResolver& resolver,
                WorkerState& worker, bool keepNames, const StopRequest& stop, MapScan& out) {
    const QString path = mapFileOf(mapDir, entry, resolver);
    if (path.isEmpty()) {
        out.notRegular = !resolver.resolve(mapDir + u'/' + entry).isEmpty();
        return;
    }
    out.found = true;
    const QString extension = mapExtension(entry);
    const QString kind = extension.toUpper();
    const bool compiled = kind == QLatin1String(".BSP");
    if (!compiled && kind != QLatin1String(".MAP"))
        return; // read by neither reader
    RecordingSink said;
    if (!worker.searcher) {
        // The standard reader of a compiled map reads only the parts it needs.
        worker.names.start(out, true);
        if (compiled)
            readBspNames(path, worker.names, said, stop);
        else
            readMapSourceNames(path, worker.names, said, stop);
    } else {
        // The reader and the search take the same bytes, read once, and the same names of the
        // texinfo records; a value too long to name a file that both meet is one value left out.
        worker.texinfo = {};
        FileRead file;
        try {
            file = readRegularFile(path, kMaxSearchedMapBytes, stop);
        } catch (const std::bad_alloc&) {
            file.status = FileReadStatus::Unreadable; // more than the memory to hold it
        }
        LongValues longValues;
        if (compiled) {
            worker.names.start(out, keepNames, &*worker.searcher, &worker.texinfo);
            readBspNames(file, worker.names, said, longValues, stop);
        } else {
            worker.names.start(out, keepNames);
            readMapSourceNames(file, worker.names, said, longValues, stop);
        }
        out.search = file.ok()
                         ? worker.searcher->search(file.bytes, entry,
                                                   entry.left(entry.size() - extension.size()),
                                                   longValues, worker.texinfo)
                         : MapSearch();
        if (!longValues.isEmpty())
            said.showMessage(MessageKind::Warning, longValues.warning(path));
    }
    out.messages = std::move(said.entries);
}

// Adds the sky, textures and sounds of one map that add entries, in the order the one-by-one
// scan added them where that order decides a letter case. `offered` marks the entry keys added
// before in the run: adding them again would change nothing but the reasons. False when the scan
// is to stop.
bool addCustomNames(MapScan& scan, bool mapSource, std::vector<bool>& offered, Recorder& recorder,
                    StopCheck& stop) {
    const char* what = nullptr;
    qint64 offers = 0;
    const auto offer = [&](const Name* name) {
        if (stop.at(offers++))
            return false;
        if (name->entryKey < 0)
            return true;
        auto&& seen = grown(offered, size_t(name->entryKey));
        const bool added = seen;
        seen = true;
        for (const QString& entry : name->entries) {
            if (added)
                recorder.note(entry, what);
            else
                recorder.add(entry, what);
        }
        return true;
    };
    what = "sky key";
    if (scan.sky && !offer(scan.sky))
        return false;
    what = mapSource ? "brush face" : kTexinfoReason;
    for (const Name* texture : scan.textures)
        if (!offer(texture))
            return false;
    const SortedList::KeyLess sortedBefore;
    for (const auto& [first, second] : scan.soundPairs) {
        const Name*& a = scan.sounds[size_t(first)];
        const Name*& b = scan.sounds[size_t(second)];
        if (sortedBefore(b->text.toCaseFolded(), a->text.toCaseFolded()))
            std::swap(a, b);
    }
    what = "noise key";
    for (const Name* sound : scan.sounds)
        if (!offer(sound))
            return false;
    return true;
}

void fillFindings(const MapScan& scan, MapFindings& findings) {
    findings.clear();
    if (scan.sky)
        findings.sky = scan.sky->text;
    for (const Name* texture : scan.textures)
        findings.textures.add(texture->text);
    for (const Name* sound : scan.sounds)
        findings.sounds.add(sound->text);
}
} // namespace

QList<int> ScanMapList(QStringList& mapList, const ScanInput& input, PackageContents& contents,
                       MapFindings& findings, MessageSink& sink, ScanProgress& progress,
                       QStringList* unreadable) {
    return ScanMapList(mapList, input, contents, findings, sink, sink, progress, unreadable);
}

QList<int> ScanMapList(QStringList& mapList, const ScanInput& input, PackageContents& contents,
                       MapFindings& findings, MessageSink& sink, MessageSink& notes,
                       ScanProgress& progress, QStringList* unreadable) {
    if (unreadable)
        unreadable->clear();
    const ScanOptions& options = input.options;
    const StockLists& stock = input.stock;
    // The extended search asks the user's game, as its paks were read before the scan.
    if (options.extended && !input.paks)
        throw std::invalid_argument("the extended search needs the game's paks");
    contents.clear();
    std::optional<GameContent> game;
    std::optional<ExtendedSearch> extended; // what it learns lasts for this scan
    if (options.extended) {
        game.emplace(*input.paks);
        extended.emplace(options, *game, stock, input.withReasons, input.classnames.get(),
                         input.stop);
    }
    const int count = int(mapList.size());
    progress.begin(QStringLiteral("Scanning Map Files"), QStringLiteral("Scanning file:"), count);
    // One resolver for the run: each directory is listed once, and an entry finds its file
    // whatever its letter case.
    PathResolver resolver;
    ScanNames names(stock, options);
    QString missing;
    QStringList notRegular;
    QList<int> removed;
    bool stopped = false;
    {
        const QStringList maps = mapList;
        // The findings are the reader's names of the map read last, the last one whose file is
        // there. With the search on, only that map's reader keeps its textures and sounds: the
        // search finds every map's itself.
        int lastFound = count - 1;
        if (extended)
            while (lastFound >= 0 &&
                   mapFileOf(input.mapDir, maps.at(lastFound), resolver).isEmpty())
                --lastFound;
        const int workers = input.workers > 0 ? input.workers : QThread::idealThreadCount();
        const int threads = std::max(1, std::min(count, workers));
        // Results wait for the merge at most this far ahead, so memory stays small.
        OrderedWorkers<MapScan, WorkerState> scans(
            count, threads, 4 * threads + 16,
            [&] { return std::make_unique<WorkerState>(names, extended ? &*extended : nullptr); },
            [&](int i, WorkerState& worker, MapScan& out) {
                try {
                    scanOneMap(input.mapDir, maps.at(i), resolver, worker,
                               !extended || i == lastFound, input.stop, out);
                } catch (...) {
                    out.failure = std::current_exception();
                }
            });
        std::vector<bool> offered;
        // The same for the extended search's entries, and its warnings given.
        std::vector<SearchEntry> searchEntries;
        std::vector<bool> warned;
        MapScan last;
        int lastRead = -1;
        StopCheck mergeStop(input.stop, kMergedBetweenStopChecks);
        for (int i = 0; i < count; ++i) {
            const QString& entry = maps.at(i);
            progress.step(entry, i + 1);
            MapScan scan = scans.take(i);
            // A map whose reading was stopped is not what the map holds.
            if ((stopped = input.stop()))
                break;
            if (!scan.found) {
                if (scan.notRegular)
                    notRegular << printableText(entry);
                else
                    missing += printableText(entry) + u' ';
                removed << i;
                continue;
            }
            const QString extension = mapExtension(entry);
            Recorder recorder{contents, input.withReasons, printableText(entry)};
            addMapFiles(entry.left(entry.size() - extension.size()), options,
                        game ? game->folders().front() : QString(), recorder);
            if (!scan.messages.isEmpty())
                progress.showNow();
            bool readWhole = !scan.search || !scan.search->damaged;
            for (const RecordingSink::Entry& message : std::as_const(scan.messages)) {
                sink.showMessage(message.kind, message.text);
                readWhole = readWhole && message.kind != MessageKind::Error;
            }
            if (unreadable && !readWhole)
                *unreadable << entry;
            if (scan.failure)
                std::rethrow_exception(scan.failure);
            if (scan.search)
                stopped = !addSearchFindings(*scan.search, *extended, recorder, notes,
                                             searchEntries, warned, mergeStop);
            else if (!game)
                stopped = !addCustomNames(scan, extension.toUpper() == QLatin1String(".MAP"),
                                          offered, recorder, mergeStop);
            if (stopped)
                break;
            last = std::move(scan);
            lastRead = i;
        }
        if (extended && lastRead >= 0 && lastRead != lastFound && !stopped) {
            // A map's file came or went while the maps were read: the reader's names of the map
            // read last were not kept, so it is read again for them.
            WorkerState reader(names, nullptr);
            last = {};
            scanOneMap(input.mapDir, maps.at(lastRead), resolver, reader, true, input.stop, last);
            stopped = input.stop();
        }
        // The findings hold the map read last.
        if (lastRead >= 0 && !stopped)
            fillFindings(last, findings);
    }
    progress.end();
    if (stopped) {
        contents.clear();
        return {};
    }

    for (const QString& warning : resolver.takeUnnamableWarnings())
        sink.showMessage(MessageKind::Warning, warning);
    if (!missing.isEmpty())
        sink.showMessage(MessageKind::Information,
                         missing + QStringLiteral(" not found and will be removed from map list."));
    // A folder or a FIFO by the map's name is there, but holds no map to read.
    if (!notRegular.isEmpty())
        sink.showMessage(MessageKind::Information,
                         notRegular.join(u' ') +
                             (notRegular.size() == 1
                                  ? QStringLiteral(" is not a regular file and will be removed "
                                                   "from map list.")
                                  : QStringLiteral(" are not regular files and will be removed "
                                                   "from map list.")));
    for (auto it = removed.crbegin(); it != removed.crend(); ++it)
        mapList.removeAt(*it);
    for (const QString& rule : input.includeList)
        contents.applyRule(rule, mapList);
    return removed;
}

} // namespace tolvex
