// Times the sorted list with 100,000 distinct entries: adding them, walking them in order once,
// and looking each up again.
#include "core/sortedlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tolvex;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList names;
    // Multiplying by 7919 modulo the prime 100003 scatters the numbers without a repeat: 12 gives
    // 95028, 13 gives 2944. The largest product, about 792 million, still fits an int.
    for (int i = 0; i < 100000; ++i)
        names << QStringLiteral("/baseq2/textures/e%1u%2/Wall_%3.wal")
                     .arg(i % 7)
                     .arg(i % 13)
                     .arg(i * 7919 % 100003);
    QElapsedTimer timer;
    timer.start();
    SortedList list;
    for (const QString& name : names)
        list.add(name);
    const qint64 added = timer.elapsed();
    qsizetype total = 0;
    for (const auto& entry : list)
        total += entry.second.size();
    const qint64 walked = timer.elapsed();
    int found = 0;
    // Looked up in upper case, so a hit needs a lookup that ignores letter case.
    for (const QString& name : names)
        found += list.contains(name.toUpper());
    const qint64 looked = timer.elapsed();
    // The timer is never restarted, so the later phases are differences between readings.
    std::printf("sorted list, 100,000 entries: add %lld ms, first ordered walk %lld ms, 100,000 "
                "lookups %lld ms (%d found, %lld chars)\n",
                added, walked - added, looked - walked, found, (long long)total);
    // One missed lookup makes the run fail.
    return found == 100000 ? 0 : 1;
}
