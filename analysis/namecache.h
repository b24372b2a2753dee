#pragma once
// What a worker of the scan met before, found again by the bytes a map gives: a flat table, since
// every map asks for thousands of names and mostly for the same ones. The names themselves live
// in a table of the run, shared by the workers; each has its bytes as `raw`.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tolvex {

inline std::size_t hashOf(std::string_view bytes) {
    return std::hash<std::string_view>()(bytes);
}

// The element at `index` of a table indexed by the run's keys, the table grown to hold it.
template <class T>
typename std::vector<T>::reference grown(std::vector<T>& table, std::size_t index) {
    if (index >= table.size())
        table.resize(index + 1 + table.size() / 2);
    return table[index];
}

template <class Name> class NameCache {
public:
    const Name* find(std::string_view bytes, std::size_t hash) const {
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
    void insert(std::size_t hash, const Name* name) {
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

private:
    struct Slot {
        std::size_t hash = 0;
        const Name* name = nullptr;
    };
    void place(const Slot& slot) {
        std::size_t i = slot.hash & (m_slots.size() - 1);
        while (m_slots[i].name)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }
    std::vector<Slot> m_slots; // a power of two long, at most half full
    std::size_t m_used = 0;
};

} // namespace tolvex
