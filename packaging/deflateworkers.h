#pragma once
// Deflates the files of an add on worker threads, each file whole on one worker, while the
// archive is written on the calling thread in list order. The writer takes each file's deflated
// bytes as they come. What waits to be written is bounded in bytes, not in files, and held in
// buffers of one size that are used again, so memory stays within the bound however large the
// package.

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;
struct z_stream_s;

namespace tolvex {

class DeflateWorkers {
public:
    // What became of a file. NoMemory: no memory for deflating it.
    enum class State { Waiting, Open, Done, OpenFailed, ReadFailed, NoMemory, Cancelled };

    // Deflated bytes of one file.
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };

    // What the writer learns from one wait for a file.
    struct Piece {
        qint64 inputDone = 0; // bytes of the file deflated so far
        State state = State::Waiting;
        std::uint32_t crc = 0; // when Done: of the whole file
    };

    // Starts `threads` workers (at least one) on the files, in order. Each file is deflated
    // raw (no zlib header) at `level` with the window and memory level libzip uses, so the bytes
    // are those libzip would write. Workers stop early when `cancel` is set. Throws
    // std::system_error when not one thread can be started, std::bad_alloc when there is no
    // memory for the jobs or the first thread; no worker is left running then. A worker that
    // runs out of memory ends its file as NoMemory.
    DeflateWorkers(const QStringList& paths, int level, int threads, qint64 maxBytesInFlight,
                   const std::atomic<bool>& cancel);
    // Stops the workers and waits for them.
    ~DeflateWorkers();
    DeflateWorkers(const DeflateWorkers&) = delete;
    DeflateWorkers& operator=(const DeflateWorkers&) = delete;

    // For the writer, file by file in order. Waits until file `index` is open (true) or could
    // not be opened (false).
    bool waitOpened(int index);
    // Gives back `chunk` (written out), then waits until file `index` has deflated bytes not
    // taken yet, has deflated more than `inputSeen` bytes, or has ended; `chunk` is then the next
    // deflated bytes, or empty.
    Piece take(int index, qint64 inputSeen, Chunk& chunk);
    // Gives back `chunk`, written out, for use again.
    void giveBack(Chunk& chunk);

private:
    struct Job {
        QString path;
        State state = State::Waiting;
        std::deque<Chunk> chunks;
        qint64 inputDone = 0;
        std::uint32_t crc = 0;
    };
    void run(QFile& reader);
    void deflateOne(int index, z_stream_s& stream, std::vector<char>& input, QFile& file);
    // A buffer for deflated bytes: one given back before, else a new one. Empty when there is
    // no memory for it.
    Chunk freshChunk();
    // Hands a full chunk of file `index` (or none) and its progress to the writer. Waits while
    // too much is in flight, unless the writer is on that file and has taken what it had.
    void publish(int index, Chunk&& chunk, qint64 inputDone, State state, std::uint32_t crc);
    bool stopping() const { return m_quit || m_cancel; }

    const int m_level;
    const qint64 m_maxBytesInFlight;
    const std::atomic<bool>& m_cancel;
    std::vector<Job> m_jobs;
    std::mutex m_mutex; // guards what follows and the jobs' changing fields
    std::condition_variable m_forWriter;
    std::condition_variable m_forWorkers;
    std::vector<std::unique_ptr<char[]>> m_spare; // buffers given back, for use again
    int m_next = 0;                               // the next file a worker takes
    int m_head = 0;                               // the file the writer is on
    int m_writerWaits = -1;                       // the file the writer waits for
    int m_workersWaiting = 0;
    qint64 m_inFlight = 0; // deflated bytes not yet taken by the writer
    std::atomic<bool> m_quit{false};
    std::vector<std::unique_ptr<QFile>> m_readers; // one for each worker
    std::vector<std::thread> m_threads;
};

} // namespace tolvex
