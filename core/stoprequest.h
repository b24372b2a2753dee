#pragma once
// Whether long work is to stop now (a stop signal, a Cancel), asked by that work as it goes, so
// that a stop takes effect soon however large its input.

#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <utility>

namespace tolvex {

// What the work asks; an empty one never stops.
class StopRequest {
public:
    StopRequest() = default;
    // Any function that answers whether to stop: the stop signals' flag, a Cancel's.
    template <class Asked, class = std::enable_if_t<!std::is_same_v<Asked, StopRequest> &&
                                                    std::is_invocable_r_v<bool, Asked&>>>
    StopRequest(Asked asked) : m_asked(std::move(asked)) {}
    bool operator()() const { return m_asked && m_asked(); }

private:
    std::function<bool()> m_asked;
};

// Asks a stop request as work walks through its input, once every `spacing` units of it (bytes,
// records, fields), so that asking costs next to nothing and a stop still comes within a small
// part of a second. A position before the last one asked at starts a new walk and asks at once.
// Once it said stop, it says so for good.
class StopCheck {
public:
    static constexpr qint64 kBytes = qint64(256) << 10; // a spacing for a walk through bytes

    explicit StopCheck(StopRequest stop, qint64 spacing = kBytes)
        : m_stop(std::move(stop)), m_spacing(spacing) {}

    // Whether to stop, at `position` of the walk.
    bool at(qint64 position) {
        if (m_stopped)
            return true;
        if (m_asked && position >= m_askedAt && position - m_askedAt < m_spacing)
            return false;
        m_asked = true;
        m_askedAt = position;
        m_stopped = m_stop();
        return m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    StopRequest m_stop;
    qint64 m_spacing;
    bool m_asked = false;
    qint64 m_askedAt = 0;
    bool m_stopped = false;
};

} // namespace tolvex
