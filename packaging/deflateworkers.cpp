#include "packaging/deflateworkers.h"

#include "core/filebytes.h"

#include <QFile>

#include <new>
#include <system_error>
#include <zlib.h>

namespace tolvex {

namespace {
// A worker reads this much at a time and tells the writer after each block, so the writer's
// progress reports come as often as they would while libzip deflated.
constexpr qint64 kBlockSize = 64 * 1024;
// Deflated bytes travel in buffers of this size.
constexpr size_t kChunkSize = 64 * 1024;
// libzip deflates with the largest memory level; the same settings give the same bytes.
constexpr int kMemLevel = 9;
} // namespace

DeflateWorkers::DeflateWorkers(const QStringList& paths, int level, int threads,
                               qint64 maxBytesInFlight, const std::atomic<bool>& cancel)
    : m_level(level), m_maxBytesInFlight(maxBytesInFlight), m_cancel(cancel),
      m_jobs(size_t(paths.size())) {
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_jobs[size_t(i)].path = paths[i];
    for (int i = 0; i < std::max(1, threads); ++i) {
        try {
            // Each worker's reader is made here: a QObject made on a worker whose memory has
            // run out fails inside Qt, which no exception handler survives.
            m_readers.push_back(std::make_unique<QFile>());
            m_threads.emplace_back([this, reader = m_readers.back().get()] { run(*reader); });
        } catch (const std::exception&) {
            // std::system_error: the system gives no more threads; std::bad_alloc: no memory
            // for one. Either way the workers started go on without it.
            if (m_threads.empty())
                throw; // not one worker: the add cannot be done
            break;     // fewer workers, the same archive
        }
    }
}

DeflateWorkers::~DeflateWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_forWorkers.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void DeflateWorkers::run(QFile& reader) {
    // An allocation that fails here (zlib's state, the read buffer, a file's reader, a queue
    // growing) ends the file as NoMemory, which the writer makes the run's failure as libzip's
    // own "Malloc failure"; an exception leaving a thread would end the program.
    z_stream stream{};
    bool ready = deflateInit2(&stream, m_level, Z_DEFLATED, -MAX_WBITS, kMemLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    const bool streamReady = ready;
    std::vector<char> input;
    try {
        input.resize(static_cast<size_t>(kBlockSize));
    } catch (const std::bad_alloc&) {
        ready = false;
    }
    for (;;) {
        int index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_quit || m_next >= int(m_jobs.size()))
                break;
            index = m_next++;
        }
        bool deflated = false;
        if (ready) {
            try {
                deflateOne(index, stream, input, reader);
                deflated = true;
            } catch (const std::bad_alloc&) {
            }
        }
        // Publishing no bytes allocates nothing. Only this worker changes the job's progress.
        if (!deflated)
            publish(index, {}, m_jobs[size_t(index)].inputDone, State::NoMemory, 0);
    }
    if (streamReady)
        deflateEnd(&stream);
}

DeflateWorkers::Chunk DeflateWorkers::freshChunk() {
    Chunk chunk;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spare.empty()) {
            chunk.data = std::move(m_spare.back());
            m_spare.pop_back();
            return chunk;
        }
    }
    chunk.data.reset(new (std::nothrow) char[kChunkSize]);
    return chunk;
}

void DeflateWorkers::deflateOne(int index, z_stream_s& stream, std::vector<char>& input,
                                QFile& file) {
    // Only a regular file is read: a FIFO or a device put in the file's place never blocks or
    // feeds the archive without end.
    if (!openRegularFile(file, m_jobs[size_t(index)].path, nullptr, QIODevice::Unbuffered)) {
        publish(index, {}, 0, State::OpenFailed, 0);
        return;
    }
    struct Closing {
        QFile& file;
        ~Closing() { file.close(); }
    } closing{file};
    publish(index, {}, 0, State::Open, 0);
    deflateReset(&stream);
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 done = 0;
    Chunk out;
    for (;;) {
        if (stopping()) {
            publish(index, {}, done, State::Cancelled, 0);
            return;
        }
        const qint64 got = file.read(input.data(), kBlockSize);
        if (got < 0) {
            publish(index, {}, done, State::ReadFailed, 0);
            return;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()), uInt(got));
        done += got;
        const bool last = got == 0;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(got);
        // Deflate the block, handing over each buffer it fills; a buffer partly filled waits
        // for the next block, or goes with the end of the file.
        for (;;) {
            if (!out.data) {
                out = freshChunk();
                if (!out.data) {
                    publish(index, {}, done, State::NoMemory, 0);
                    return;
                }
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data.get() + out.size);
            stream.avail_out = uInt(kChunkSize - out.size);
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.size = kChunkSize - stream.avail_out;
            if (stream.avail_out != 0)
                break; // the block is used up (and at the end, the stream is finished)
            publish(index, std::move(out), done, State::Open, 0);
            out = Chunk();
        }
        if (last) {
            publish(index, std::move(out), done, State::Done, std::uint32_t(crc));
            return;
        }
        publish(index, {}, done, State::Open, 0); // progress for the writer's reports
    }
}

void DeflateWorkers::publish(int index, Chunk&& chunk, qint64 inputDone, State state,
                             std::uint32_t crc) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Job& job = m_jobs[size_t(index)];
    const qint64 size = chunk.data ? qint64(kChunkSize) : 0;
    if (size > 0) {
        // The file the writer is on may always hand over a chunk once the writer has taken
        // the last one, or the writer could wait for ever; something may always be in
        // flight, however small the bound.
        ++m_workersWaiting;
        m_forWorkers.wait(lock, [&] {
            return m_quit || m_inFlight == 0 || m_inFlight + size <= m_maxBytesInFlight ||
                   (index == m_head && job.chunks.empty());
        });
        --m_workersWaiting;
        job.chunks.push_back(std::move(chunk));
        m_inFlight += size;
    }
    job.inputDone = inputDone;
    job.state = state;
    job.crc = crc;
    const bool awaited = m_writerWaits == index;
    lock.unlock();
    if (awaited)
        m_forWriter.notify_one();
}

bool DeflateWorkers::waitOpened(int index) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool headMoved = m_head != index;
    m_head = index;
    if (headMoved && m_workersWaiting > 0)
        m_forWorkers.notify_all(); // the worker on this file may go ahead now
    Job& job = m_jobs[size_t(index)];
    m_writerWaits = index;
    m_forWriter.wait(lock, [&] { return job.state != State::Waiting; });
    m_writerWaits = -1;
    return job.state != State::OpenFailed;
}

void DeflateWorkers::giveBack(Chunk& chunk) {
    chunk.size = 0;
    if (!chunk.data)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        m_spare.push_back(std::move(chunk.data));
    } catch (const std::bad_alloc&) {
        chunk.data.reset(); // not kept for use again; the writer (inside libzip) never throws
    }
}

DeflateWorkers::Piece DeflateWorkers::take(int index, qint64 inputSeen, Chunk& chunk) {
    giveBack(chunk);
    std::unique_lock<std::mutex> lock(m_mutex);
    Job& job = m_jobs[size_t(index)];
    m_writerWaits = index;
    m_forWriter.wait(lock, [&] {
        return !job.chunks.empty() || job.inputDone > inputSeen ||
               (job.state != State::Waiting && job.state != State::Open);
    });
    m_writerWaits = -1;
    if (!job.chunks.empty()) {
        chunk = std::move(job.chunks.front());
        job.chunks.pop_front();
        m_inFlight -= qint64(kChunkSize);
    }
    // A file is over for the writer once its last bytes are taken.
    const bool over = job.chunks.empty() && job.state != State::Open;
    Piece piece{job.inputDone, over ? job.state : State::Open, job.crc};
    if (over && job.state == State::Done)
        m_head = index + 1; // the next file may go ahead while this one is finished off
    if (m_workersWaiting > 0)
        m_forWorkers.notify_all();
    return piece;
}

} // namespace tolvex
