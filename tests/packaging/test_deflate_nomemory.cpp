// Running out of memory while deflating in parallel: an allocation that fails, on a worker or
// while the workers start, ends the add as a failure and never the program. The allocations
// fail for real: this program replaces the global operator new with one that fails on demand.
// Under an address-space limit (ulimit -v) even a worker's first small allocation can fail: a
// new thread's first one needs a heap of its own.
#include "packaging/deflateworkers.h"
#include "packaging/zipmaster.h"
#include "support/testsupport.h"
#include "support/ziptestutil.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace tolvex;

namespace {

// Which allocations fail: those of the worker threads or those of the main thread, counted
// from the start of a test, from number `g_failFrom` on (all of them, or that one alone).
enum class Threads { Workers, Main };
std::atomic<bool> g_armed{false};
std::atomic<Threads> g_threads{Threads::Workers};
std::atomic<long> g_failFrom{0};
std::atomic<bool> g_onlyOne{false};
std::atomic<long> g_counted{0};
std::atomic<long> g_failed{0};
const std::thread::id g_mainThread = std::this_thread::get_id();

bool allocationFails() {
    if (!g_armed)
        return false;
    const bool onMain = std::this_thread::get_id() == g_mainThread;
    if (onMain != (g_threads == Threads::Main))
        return false;
    const long number = g_counted++;
    const bool fails = g_onlyOne ? number == g_failFrom : number >= g_failFrom;
    if (fails)
        ++g_failed;
    return fails;
}

// While it lives, allocations of the chosen threads fail: the `from`-th alone, or each from it on.
class FailingAllocations {
public:
    FailingAllocations(Threads threads, long from, bool onlyOne) {
        g_threads = threads;
        g_failFrom = from;
        g_onlyOne = onlyOne;
        g_counted = 0;
        g_failed = 0;
        g_armed = true;
    }
    ~FailingAllocations() { g_armed = false; }
    long failed() const { return g_failed; }
};

// Compressible data, like a texture.
QByteArray sampleData(int size, int seed) {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i / 7 + seed) % 32 + (i * 31 + seed) % 3);
    return data;
}

// Takes every file from the workers as the writer does, giving each buffer back; the states
// the files ended in, and for each the bytes deflated.
QList<QPair<DeflateWorkers::State, qint64>> takeEveryFile(DeflateWorkers& workers, int files) {
    QList<QPair<DeflateWorkers::State, qint64>> ends;
    for (int i = 0; i < files; ++i) {
        if (!workers.waitOpened(i)) {
            ends.append({DeflateWorkers::State::OpenFailed, 0});
            continue;
        }
        DeflateWorkers::Chunk chunk;
        DeflateWorkers::Piece piece;
        do {
            piece = workers.take(i, piece.inputDone, chunk);
        } while (piece.state == DeflateWorkers::State::Open);
        workers.giveBack(chunk);
        ends.append({piece.state, piece.inputDone});
    }
    return ends;
}

// Files of `size` bytes in `dir`, their paths.
QStringList sampleFiles(const QTemporaryDir& dir, int count, int size) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir.filePath(QString("t%1.wal").arg(i));
        writeFile(paths.last(), sampleData(size, i));
    }
    return paths;
}

} // namespace

void* operator new(std::size_t size) {
    if (allocationFails())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

class TestDeflateNoMemory : public QObject {
    Q_OBJECT

private slots:
    // With no memory for the workers from their n-th allocation on (a run takes about 35), the
    // add fails with libzip's "Malloc failure" (or, when the workers needed fewer, succeeds);
    // the archive already there stays as it was and no temporary is left.
    void aWorkerOutOfMemoryFailsTheAdd_data() {
        QTest::addColumn<long>("from");
        for (long from : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 21L, 34L, 55L})
            QTest::newRow(qPrintable(QString("from allocation %1").arg(from))) << from;
    }
    void aWorkerOutOfMemoryFailsTheAdd() {
        QFETCH(long, from);
        QTemporaryDir dir;
        QStringList specs;
        for (int i = 0; i < 12; ++i) {
            writeFile(dir.filePath(QString("q2/t%1.wal").arg(i)), sampleData(200000, i));
            specs << QString("/t%1.wal").arg(i);
        }
        writeFile(dir.filePath("q2/old.txt"), "the archive before");
        ZipMaster zip;
        zip.ZipFileName = dir.filePath("out/pack.zip");
        QVERIFY(QDir().mkpath(dir.filePath("out")));
        zip.RootDir = dir.filePath("q2");
        zip.AddOptions |= AddDirNames;
        zip.AddThreads = 3;
        zip.FSpecArgs = QStringList{"/old.txt"};
        QVERIFY2(zip.Add(), qPrintable(zip.ErrorMessage));
        const QByteArray before = readFile(zip.ZipFileName);

        zip.FSpecArgs = specs;
        bool added = false;
        long failed = 0;
        {
            FailingAllocations failing(Threads::Workers, from, false);
            added = zip.Add();
            failed = failing.failed();
        }
        if (!added) {
            QVERIFY2(zip.ErrorMessage.contains("Malloc failure"), qPrintable(zip.ErrorMessage));
            QCOMPARE(readFile(zip.ZipFileName), before);
        } else {
            QCOMPARE(readZip(zip.ZipFileName).size(), specs.size() + 1);
        }
        QVERIFY(added || failed > 0);
        if (from == 0)
            QVERIFY(!added);
        QCOMPARE(filesIn(dir.filePath("out")), QStringList{"pack.zip"});
    }

    // One allocation of the main thread failing while the workers start: either the workers
    // do not start (std::bad_alloc, none left running) or fewer of them deflate every file.
    void anAllocationFailingWhileTheWorkersStart_data() {
        QTest::addColumn<long>("failing");
        for (long failing = 0; failing < 24; ++failing)
            QTest::newRow(qPrintable(QString("allocation %1").arg(failing))) << failing;
    }
    void anAllocationFailingWhileTheWorkersStart() {
        QFETCH(long, failing);
        QTemporaryDir dir;
        const QStringList paths = sampleFiles(dir, 6, 100000);
        const std::atomic<bool> cancel{false};
        std::unique_ptr<DeflateWorkers> workers;
        long failed = 0;
        {
            FailingAllocations failingOne(Threads::Main, failing, true);
            try {
                workers = std::make_unique<DeflateWorkers>(paths, 9, 4, 1 << 20, cancel);
            } catch (const std::bad_alloc&) {
            }
            failed = failingOne.failed();
        }
        if (!workers) {
            QCOMPARE(failed, 1L);
            return;
        }
        const QList<QPair<DeflateWorkers::State, qint64>> allDone(
            paths.size(), {DeflateWorkers::State::Done, 100000});
        QCOMPARE(takeEveryFile(*workers, int(paths.size())), allDone);
    }

    // The writer gives the buffers back inside libzip's callbacks, where no exception may
    // pass: with no memory on its thread a buffer is let go instead of kept for use again.
    void buffersGivenBackWithoutMemory() {
        QTemporaryDir dir;
        const QStringList paths = sampleFiles(dir, 6, 100000);
        const std::atomic<bool> cancel{false};
        DeflateWorkers workers(paths, 9, 2, 1 << 20, cancel);
        QList<QPair<DeflateWorkers::State, qint64>> ends;
        long failed = 0;
        {
            FailingAllocations failing(Threads::Main, 0, false);
            ends = takeEveryFile(workers, int(paths.size()));
            failed = failing.failed();
        }
        QVERIFY(failed > 0);
        const QList<QPair<DeflateWorkers::State, qint64>> allDone(
            paths.size(), {DeflateWorkers::State::Done, 100000});
        QCOMPARE(ends, allDone);
    }
};

QTEST_GUILESS_MAIN(TestDeflateNoMemory)
#include "test_deflate_nomemory.moc"
