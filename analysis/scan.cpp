#include "analysis/scan.h"

#include "analysis/extendedsearch.h"
#include "analysis/gamecontent.h"
#include "analysis/namecache.h"
#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "formats/bspreader.h"
#include "formats/mapsource.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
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
    QString map;                   // the map list entry being scanned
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

// What the merge keeps of each entry key of the extended search: whether the contents have the
// entry, and its number there.
struct SearchEntry {
    bool added = false;
    int reasonsId = -1;
};

// What the extended search found in one map; each warning once a scan. `entries` holds what
// maps before this one gave, by entry key; `warned` marks the warnings given.
void addSearchFindings(const MapSearch& search, const ExtendedSearch& extended, Recorder& recorder,
                       MessageSink& sink, std::vector<SearchEntry>& entries,
                       std::vector<bool>& warned) {
    std::vector<int> reasonIds(std::size_t(search.reasons.size()), -1);
    for (const MapSearch::Finding& finding : search.findings) {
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
            sink.showMessage(MessageKind::Warning, extended.warning(key));
        given = true;
    }
}

// The kinds of name a map gives; what a name adds depends on its kind.
enum NameKind { WalTexture, TgaTexture, Sound, Sky, kNameKinds };

// One distinct name of the run: converted, looked up in its stock list and made into its custom
// list entries once, by whichever worker met it first.
struct Name {
    std::string raw;     // the bytes as the map holds them
    QString text;        // converted from the local 8-bit encoding; a texture with its extension
    int findingKey;      // the same for names of a kind that are equal apart from letter case
    int entryKey;        // the same for names whose entries are equal apart from letter case;
                         // -1 when the name adds nothing (stock, or its option is off)
    QStringList entries; // what the name adds to the custom list
};

// The names of one run, shared by the workers. The table is split by hash so that workers
// filling their caches at the start seldom wait for each other.
class NameTable {
public:
    NameTable(const StockLists& stock, const ScanOptions& options)
        : m_stock(stock), m_options(options) {}

    // The name of that kind with those bytes; made on first use. The name stays valid, and
    // unchanged, for the table's life.
    const Name* find(NameKind kind, std::string_view bytes, size_t hash, QLatin1String extension) {
        Shard& shard = m_shards[(hash >> 7) % kShards];
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto& names = shard.byRaw[kind];
        const auto it = names.find(bytes);
        if (it != names.end())
            return it->second;
        const Name* made = make(kind, bytes, extension);
        names.emplace(made->raw, made);
        return made;
    }

private:
    // The stock lookups and entries follow the standard rules: stock keys are the names in lower
    // case, the entries keep the names as found.
    const Name* make(NameKind kind, std::string_view bytes, QLatin1String extension) {
        Name name{std::string(bytes),
                  QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size())),
                  0,
                  -1,
                  {}};
        if (kind == WalTexture || kind == TgaTexture) {
            name.text += extension;
            if (m_options.textures && !m_stock.texture.contains(name.text.toLower()))
                name.entries << QStringLiteral("/baseq2/textures/") + name.text;
        } else if (kind == Sound) {
            const QString file = name.text.toLower().contains(QStringLiteral(".wav"))
                                     ? name.text
                                     : name.text + QStringLiteral(".wav");
            if (m_options.sounds && !m_stock.sound.contains(file.toLower()))
                name.entries << QStringLiteral("/baseq2/sound/") + file;
        } else if (!name.text.isEmpty() && m_options.sky &&
                   !m_stock.sky.contains(name.text.toLower())) {
            for (const char* suffix : kSkyFileSuffixes)
                name.entries << QStringLiteral("/baseq2/env/") + name.text + QLatin1String(suffix);
        }
        const QString findingKey = QChar(u'0' + kind) + name.text.toCaseFolded();
        // A sky's twelve entries are all equal when its first ones are.
        const QString entryKey =
            name.entries.isEmpty() ? QString() : name.entries.first().toCaseFolded();
        std::lock_guard<std::mutex> lock(m_mutex);
        name.findingKey = keyOf(findingKey);
        if (!entryKey.isEmpty())
            name.entryKey = keyOf(entryKey);
        return &m_names.emplace_back(std::move(name));
    }

    int keyOf(const QString& folded) {
        auto it = m_keys.constFind(folded);
        if (it == m_keys.cend())
            it = m_keys.insert(folded, int(m_keys.size()));
        return *it;
    }

    static constexpr size_t kShards = 64;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string_view, const Name*> byRaw[kNameKinds];
    };

    const StockLists& m_stock;
    const ScanOptions& m_options;
    Shard m_shards[kShards];
    std::mutex m_mutex;       // guards the two below
    std::deque<Name> m_names; // stays in place as it grows
    QHash<QString, int> m_keys;
};

// What one map gives, found on its own; the merge applies it in map-list order.
struct MapScan {
    bool found = false;                          // the map's file exists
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
    explicit ScanNameSink(NameTable& table) : m_table(table) {}

    void start(MapScan& out) {
        m_out = &out;
        reset();
    }

    void reset() override {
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
        const NameKind kind = extension == QLatin1String(".wal") ? WalTexture : TgaTexture;
        const Name* found = lookup(kind, name, extension);
        if (firstInMap(m_findings, found->findingKey))
            m_out->textures.push_back(found);
    }
    void sound(QByteArrayView name) override {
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
    bool firstInMap(std::vector<Mark>& marks, int key) {
        Mark& mark = grown(marks, size_t(key));
        if (mark.map == m_map)
            return false;
        mark.map = m_map;
        return true;
    }
    const Name* lookup(NameKind kind, QByteArrayView raw, QLatin1String extension) {
        const std::string_view bytes(raw.data(), size_t(raw.size()));
        const size_t hash = hashOf(bytes);
        NameCache<Name>& cache = m_cache[kind];
        if (const Name* found = cache.find(bytes, hash))
            return found;
        const Name* found = m_table.find(kind, bytes, hash, extension);
        cache.insert(hash, found);
        return found;
    }

    NameTable& m_table;
    MapScan* m_out = nullptr;
    unsigned m_map = 0; // counts the maps (and reader restarts) this sink has seen
    std::vector<Mark> m_findings;
    std::vector<Mark> m_entries;
    NameCache<Name> m_cache[kNameKinds];
};

// What a worker keeps from map to map: the names its maps gave, and what the extended search
// learnt of its maps' names when the search is on.
struct MapReader {
    MapReader(NameTable& table, ExtendedSearch* search) : names(table) {
        if (search)
            searcher.emplace(*search);
    }
    ScanNameSink names;
    std::optional<MapSearcher> searcher;
};

// Everything one map gives, independent of every other map: whether its file is there, what
// its reader finds and what the reader says, and what the extended search finds. Runs on a
// worker; whatever else is to be found in a map belongs here too, into `out`.
void scanOneMap(const QString& mapDir, const QString& entry, PathResolver& resolver,
                MapReader& reader, MapScan& out) {
    const QString path = resolver.resolve(mapDir + u'/' + entry);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    out.found = true;
    const QString extension = mapExtension(entry);
    const QString kind = extension.toUpper();
    const bool compiled = kind == QLatin1String(".BSP");
    if (!compiled && kind != QLatin1String(".MAP"))
        return; // read by neither reader
    reader.names.start(out);
    RecordingSink said;
    if (!reader.searcher) {
        // The standard reader of a compiled map reads only the parts it needs.
        if (compiled)
            readBspNames(path, reader.names, said);
        else
            readMapSourceNames(path, reader.names, said);
    } else {
        // The reader and the search take the same bytes, read once.
        FileRead file;
        try {
            file = readRegularFile(path, kMaxSearchedMapBytes);
        } catch (const std::bad_alloc&) {
            file.status = FileReadStatus::Unreadable; // more than the memory to hold it
        }
        if (compiled)
            readBspNames(file, reader.names, said);
        else
            readMapSourceNames(file, reader.names, said);
        out.search = file.ok() ? reader.searcher->search(
                                     file.bytes, entry, entry.left(entry.size() - extension.size()))
                               : MapSearch();
    }
    out.messages = std::move(said.entries);
}

// Scans the maps on worker threads, a map at a time each, and hands the results out in map-list
// order to the calling thread. With one worker the calling thread scans each map itself when its
// result is asked for: the one-by-one scan.
class MapWorkers {
public:
    using Work = std::function<void(int index, MapReader& reader, MapScan& out)>;

    MapWorkers(int count, int workers, NameTable& table, ExtendedSearch* search, Work work)
        : m_table(table), m_search(search), m_work(std::move(work)), m_results(size_t(count)),
          m_ready(size_t(count), false) {
        // Results wait for the merge at most this far ahead, so memory stays small.
        m_window = 4 * workers + 16;
        for (int i = 0; workers > 1 && i < workers; ++i) {
            try {
                m_threads.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: fewer workers
            }
        }
        if (m_threads.empty())
            m_inline = std::make_unique<MapReader>(m_table, m_search);
    }

    ~MapWorkers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // The result of map `index`; each is taken once, in order.
    MapScan take(int index) {
        if (m_inline) {
            MapScan out;
            runOne(index, *m_inline, out);
            return out;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waitingFor = index;
        m_readyOne.wait(lock, [&] { return bool(m_ready[size_t(index)]); });
        m_waitingFor = -1;
        m_taken = index + 1;
        const bool workerWaits = m_workersWaiting > 0;
        lock.unlock();
        if (workerWaits)
            m_room.notify_one(); // one more map may be scanned ahead
        return std::move(m_results[size_t(index)]);
    }

private:
    void runOne(int index, MapReader& reader, MapScan& out) {
        try {
            m_work(index, reader, out);
        } catch (...) {
            out.failure = std::current_exception();
        }
    }

    void run() {
        MapReader reader(m_table, m_search);
        for (;;) {
            int index;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_workersWaiting;
                m_room.wait(lock, [&] { return m_stop || m_next < m_taken + m_window; });
                --m_workersWaiting;
                if (m_stop || m_next >= int(m_results.size()))
                    return;
                index = m_next++;
            }
            runOne(index, reader, m_results[size_t(index)]);
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ready[size_t(index)] = true;
                awaited = m_waitingFor == index;
            }
            // Only the merge waits for results, and only for the next one in order.
            if (awaited)
                m_readyOne.notify_one();
        }
    }

    NameTable& m_table;
    ExtendedSearch* m_search;
    Work m_work;
    std::vector<MapScan> m_results;
    std::vector<bool> m_ready; // guarded by m_mutex, like the counters below
    std::mutex m_mutex;
    std::condition_variable m_readyOne; // a result is ready
    std::condition_variable m_room;     // the merge took one, or the workers are to stop
    int m_next = 0;
    int m_taken = 0;
    int m_waitingFor = -1; // the map whose result the merge waits for
    int m_workersWaiting = 0;
    int m_window = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
    std::unique_ptr<MapReader> m_inline;
};

// Adds the sky, textures and sounds of one map that add entries, in the order the one-by-one
// scan added them where that order decides a letter case. `offered` marks the entry keys added
// before in the run: adding them again would change nothing but the reasons.
void addCustomNames(MapScan& scan, bool mapSource, std::vector<bool>& offered, Recorder& recorder) {
    const char* what = nullptr;
    const auto offer = [&](const Name* name) {
        if (name->entryKey < 0)
            return;
        auto&& seen = grown(offered, size_t(name->entryKey));
        const bool added = seen;
        seen = true;
        for (const QString& entry : name->entries) {
            if (added)
                recorder.note(entry, what);
            else
                recorder.add(entry, what);
        }
    };
    what = "sky key";
    if (scan.sky)
        offer(scan.sky);
    what = mapSource ? "brush face" : "texinfo";
    for (const Name* texture : scan.textures)
        offer(texture);
    const SortedList::KeyLess sortedBefore;
    for (const auto& [first, second] : scan.soundPairs) {
        const Name*& a = scan.sounds[size_t(first)];
        const Name*& b = scan.sounds[size_t(second)];
        if (sortedBefore(b->text.toCaseFolded(), a->text.toCaseFolded()))
            std::swap(a, b);
    }
    what = "noise key";
    for (const Name* sound : scan.sounds)
        offer(sound);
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
                       MapFindings& findings, MessageSink& sink, ScanProgress& progress) {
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
        extended.emplace(options, *game, stock, input.withReasons);
    }
    const int count = int(mapList.size());
    progress.begin(QStringLiteral("Scanning Map Files"), QStringLiteral("Scanning file:"), count);
    // One resolver for the run: each directory is listed once, and an entry finds its file
    // whatever its letter case.
    PathResolver resolver;
    NameTable names(stock, options);
    QString missing;
    QList<int> removed;
    {
        const QStringList maps = mapList;
        const int workers = input.workers > 0 ? input.workers : QThread::idealThreadCount();
        MapWorkers scans(count, std::max(1, std::min(count, workers)), names,
                         extended ? &*extended : nullptr,
                         [&](int i, MapReader& reader, MapScan& out) {
                             scanOneMap(input.mapDir, maps.at(i), resolver, reader, out);
                         });
        std::vector<bool> offered;
        // The same for the extended search's entries, and its warnings given.
        std::vector<SearchEntry> searchEntries;
        std::vector<bool> warned;
        MapScan last;
        bool anyRead = false;
        for (int i = 0; i < count; ++i) {
            const QString& entry = maps.at(i);
            progress.step(entry, i + 1);
            MapScan scan = scans.take(i);
            if (!scan.found) {
                missing += entry + u' ';
                removed << i;
                continue;
            }
            const QString extension = mapExtension(entry);
            Recorder recorder{contents, input.withReasons, entry};
            addMapFiles(entry.left(entry.size() - extension.size()), options, recorder);
            if (!scan.messages.isEmpty())
                progress.showNow();
            for (const RecordingSink::Entry& message : std::as_const(scan.messages))
                sink.showMessage(message.kind, message.text);
            if (scan.failure)
                std::rethrow_exception(scan.failure);
            if (scan.search)
                addSearchFindings(*scan.search, *extended, recorder, sink, searchEntries, warned);
            else if (!game)
                addCustomNames(scan, extension.toUpper() == QLatin1String(".MAP"), offered,
                               recorder);
            last = std::move(scan);
            anyRead = true;
        }
        // The findings hold the map read last.
        if (anyRead)
            fillFindings(last, findings);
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
    for (const QString& rule : input.includeList)
        contents.applyRule(rule, mapList);
    return removed;
}

} // namespace tolvex
