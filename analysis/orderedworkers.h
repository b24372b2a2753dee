#pragma once
// Work on the items of a list, each on its own, by worker threads, with the results handed to the
// calling thread in list order: the scan reads its maps this way and merges what they gave as
// reading them one by one would have.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvex {

// Runs `work(index, worker, result)` for items 0 … count - 1 on `threads` threads (fewer when no
// more can be had), each keeping its own `Worker` from item to item; results wait for the caller
// at most `window` items ahead of the one it takes last. With one thread the calling thread runs
// each item itself when its result is asked for. `work` must not throw.
template <class Result, class Worker> class OrderedWorkers {
public:
    using MakeWorker = std::function<std::unique_ptr<Worker>()>;
    using Work = std::function<void(int index, Worker& worker, Result& out)>;

    OrderedWorkers(int count, int threads, int window, MakeWorker makeWorker, Work work)
        : m_makeWorker(std::move(makeWorker)), m_work(std::move(work)), m_results(size_t(count)),
          m_ready(size_t(count), false), m_window(window) {
        for (int i = 0; threads > 1 && i < threads; ++i) {
            try {
                m_threads.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: fewer workers
            }
        }
        if (m_threads.empty())
            m_inline = m_makeWorker();
    }

    ~OrderedWorkers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // The result of item `index`; each is taken once, in order.
    Result take(int index) {
        if (m_inline) {
            Result out;
            m_work(index, *m_inline, out);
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
            m_room.notify_one(); // one more item may be worked on ahead
        return std::move(m_results[size_t(index)]);
    }

private:
    void run() {
        const std::unique_ptr<Worker> worker = m_makeWorker();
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
            m_work(index, *worker, m_results[size_t(index)]);
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ready[size_t(index)] = true;
                awaited = m_waitingFor == index;
            }
            // Only the caller waits for results, and only for the next one in order.
            if (awaited)
                m_readyOne.notify_one();
        }
    }

    MakeWorker m_makeWorker;
    Work m_work;
    std::vector<Result> m_results;
    std::vector<bool> m_ready; // guarded by m_mutex, like the counters below
    std::mutex m_mutex;
    std::condition_variable m_readyOne; // a result is ready
    std::condition_variable m_room;     // the caller took one, or the workers are to stop
    int m_window;
    int m_next = 0;
    int m_taken = 0;
    int m_waitingFor = -1; // the item whose result the caller waits for
    int m_workersWaiting = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
    std::unique_ptr<Worker> m_inline;
};

} // namespace tolvex
