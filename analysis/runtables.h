#pragma once
// The tables of one scan, shared by the threads that read and search its maps, which mostly meet
// the same names: a dense key for each distinct text, nodes made once for their keys, the names
// maps give made once, and each thread's own memory of the names it met. Whichever thread asks
// for a node first makes it while the others that ask meanwhile wait; nothing is made twice, and
// what is made stays in place as long as its table.

#include <QHash>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvex {

inline std::size_t hashOf(std::string_view bytes) {
    return std::hash<std::string_view>()(bytes);
}

template <class T> [[gnu::noinline]] void growTo(std::vector<T>& table, std::size_t index) {
    table.resize(index + 1 + table.size() / 2);
}

// The element at `index` of a table indexed by the run's keys, the table grown to hold it.
// Asked for every name a map gives: the table seldom grows.
template <class T>
inline typename std::vector<T>::reference grown(std::vector<T>& table, std::size_t index) {
    if (index >= table.size())
        growTo(table, index);
    return table[index];
}

// Makes `value` by `make` unless it is made, whichever thread asks first; the others wait for
// it. `made` says it is, `mutex` guards the making.
template <class T, class Make>
const T& madeOnce(std::atomic<bool>& made, std::mutex& mutex, T& value, Make make) {
    if (!made.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!made.load(std::memory_order_relaxed)) {
            T madeValue;
            make(madeValue);
            value = std::move(madeValue);
            made.store(true, std::memory_order_release);
        }
    }
    return value;
}

// The tables below are split by hash into this many shards, so that threads seldom wait for each
// other.
inline constexpr std::size_t kTableShards = 256;

// A key for each distinct text, the same for the whole scan; the keys count from 0 up.
class KeyTable {
public:
    int keyOf(const QString& text) {
        Shard& shard = m_shards[qHash(text) % kTableShards];
        const std::lock_guard<std::mutex> lock(shard.mutex);
        auto it = shard.keys.constFind(text);
        if (it == shard.keys.cend())
            it = shard.keys.insert(text, m_next++);
        return *it;
    }

private:
    struct Shard {
        std::mutex mutex;
        QHash<QString, int> keys;
    };
    Shard m_shards[kTableShards];
    std::atomic<int> m_next{0};
};

// Nodes made once for the scan from their keys (texts or bytes), kept as long as the table.
template <class Key, class Node> class ShardedTable {
public:
    // The node of `key`, filled by `make(key, node)` on first use, with the key as the table
    // keeps it; a thread that asks for it meanwhile waits for it rather than making it too.
    // `make` only assigns, so that after a failure the next one may make it afresh.
    template <class Make> const Node& find(const Key& key, Make make) {
        Shard& shard = m_shards[std::hash<Key>()(key) % kTableShards];
        const Key* kept;
        Slot* slot;
        {
            const std::lock_guard<std::mutex> lock(shard.mutex);
            const auto it = shard.byKey.try_emplace(key).first;
            kept = &it->first;
            slot = &it->second;
        }
        if (!slot->made.load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> lock(slot->making);
            if (!slot->made.load(std::memory_order_relaxed)) {
                make(*kept, slot->node);
                slot->made.store(true, std::memory_order_release);
            }
        }
        return slot->node;
    }

private:
    struct Slot {
        std::atomic<bool> made{false};
        std::mutex making;
        Node node;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<Key, Slot> byKey; // its elements stay in place
    };
    Shard m_shards[kTableShards];
};

// The names of one kind as maps give them, met as text or as bytes; each made by
// `make(name, text)` once, the text decoded from the local 8-bit encoding. A name met as bytes
// keeps them as `raw` (a std::string_view member), valid as long as the table.
template <class Name> class NameTable {
public:
    template <class Make> const Name& find(const QString& text, Make make) {
        return m_byText.find(text, [&](const QString& kept, Name& made) { make(made, kept); });
    }
    template <class Make> const Name& find(std::string_view bytes, Make make) {
        return m_byBytes.find(std::string(bytes), [&](const std::string& kept, Name& made) {
            made.raw = kept;
            make(made, QString::fromLocal8Bit(kept.data(), qsizetype(kept.size())));
        });
    }

private:
    ShardedTable<QString, Name> m_byText;
    ShardedTable<std::string, Name> m_byBytes;
};

// The names of one kind a thread met before, by their bytes or their text, found again without a
// lock: every map asks for thousands of names, mostly the ones it asked for before. `fromTable`
// gives a name from the run's table when the thread meets it first.
template <class Name> class KnownNames {
public:
    template <class FromTable> const Name& find(std::string_view bytes, FromTable fromTable) {
        const std::size_t hash = hashOf(bytes);
        if (const Name* found = findBytes(bytes, hash))
            return *found;
        const Name& name = fromTable(bytes);
        insertBytes(hash, &name);
        return name;
    }
    template <class FromTable> const Name& find(const QString& text, FromTable fromTable) {
        const auto it = m_byText.constFind(text);
        if (it != m_byText.cend())
            return **it;
        const Name& name = fromTable(text);
        m_byText.insert(text, &name);
        return name;
    }

private:
    // A flat table of the names met as bytes: a power of two long, at most half full.
    struct Slot {
        std::size_t hash = 0;
        const Name* name = nullptr;
    };
    const Name* findBytes(std::string_view bytes, std::size_t hash) const {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (!slot.name)
                return nullptr;
            if (slot.hash == hash && slot.name->raw == bytes)
                return slot.name;
        }
    }
    void insertBytes(std::size_t hash, const Name* name) {
        if (2 * (m_used + 1) > m_slots.size()) {
            std::vector<Slot> old(std::max<std::size_t>(1024, 2 * m_slots.size()));
            old.swap(m_slots);
            for (const Slot& slot : old)
                if (slot.name)
                    place(slot);
        }
        place({hash, name});
        ++m_used;
    }
    void place(const Slot& slot) {
        std::size_t i = slot.hash & (m_slots.size() - 1);
        while (m_slots[i].name)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    QHash<QString, const Name*> m_byText;
};

} // namespace tolvex
