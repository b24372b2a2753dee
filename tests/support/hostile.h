#pragma once
// Helpers of the hostile-input tests: files too large to build in memory are written in pieces,
// and the growth of the process's peak memory is measured around a call.

#include "support/bspfixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

// The process's peak resident memory so far, in bytes.
inline qint64 peakMemory() {
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return qint64(counters.PeakWorkingSetSize);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
#endif
}

// How much the peak rose while `call` ran. The peak only ever rises, so this is at most what the
// call needed beyond the highest point before it: a reader that allocated what a hostile file
// claims (gigabytes) shows, one that keeps to the file's size does not.
template <class Call> qint64 peakGrowth(Call&& call) {
    const qint64 before = peakMemory();
    call();
    return peakMemory() - before;
}

// Writes `head`, then `count` copies of `piece`, then `tail`, without holding it all in memory.
inline void writeRepeated(const QString& path, const QByteArray& head, const QByteArray& piece,
                          qint64 count, const QByteArray& tail) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(head);
    QByteArray block;
    const qint64 perBlock = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, piece.size()));
    block.reserve(perBlock * piece.size());
    for (qint64 i = 0; i < perBlock; ++i)
        block += piece;
    for (qint64 done = 0; done < count;) {
        const qint64 n = qMin(perBlock, count - done);
        file.write(block.constData(), n * piece.size());
        done += n;
    }
    file.write(tail);
    QVERIFY(file.flush());
}

// The compiled map of the hostile tests: one texinfo record naming "e1u1/wall" at 160, then a
// worldspawn with a sky and a sound (64 bytes at 236); the texinfo (5) and entities (0) lump
// entries as given.
inline QByteArray bspWithLumps(qint64 texOffset, qint64 texLength, qint64 entOffset,
                               qint64 entLength) {
    return makeBsp(
        {"e1u1/wall"},
        "{\n\"classname\" \"worldspawn\"\n\"sky\" \"dusk\"\n\"noise\" \"world/x.wav\"\n}\n",
        withLumps([=](QList<BspLump>& lumps) {
            lumps[5] = {texOffset, texLength};
            lumps[0] = {entOffset, entLength};
        }));
}
