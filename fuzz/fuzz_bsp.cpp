// Compiled maps (.bsp) from anywhere: ReadBspMap must give its message or its findings, never
// read outside the file nor allocate more than the file holds, and make no name of a value longer
// than a path can be; the same bytes handed over whole (as the extended search reads a map once
// for both) read the same; a stop asked at once reads nothing and says nothing.
#include "core/textfile.h"
#include "formats/bspreader.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("map.bsp"), fuzz::bytes(data, size));
    MapFindings findings;
    fuzz::DiscardingSink sink;
    ReadBspMap(path, findings, sink);
    fuzz::require(sink.count <= 1, "one message at most");
    // Each texture comes from one 76-byte record, each sound from one entity line.
    fuzz::require(qsizetype(findings.textures.size()) <= qsizetype(size / 76) + 1,
                  "textures bounded");
    fuzz::require(findings.sky.size() <= kMaxPathLength, "no sky past a path");
    for (const QString& sound : findings.sounds.toStringList())
        fuzz::require(sound.size() <= kMaxPathLength, "no sound past a path");

    FileRead whole;
    whole.status = FileReadStatus::Ok;
    whole.bytes = fuzz::bytes(data, size);
    MapFindings fromBytes;
    MapFindingsCollector names(fromBytes);
    fuzz::DiscardingSink bytesSink;
    LongValues longValues;
    readBspNames(whole, names, bytesSink, longValues);
    fuzz::require(bytesSink.count + (longValues.isEmpty() ? 0 : 1) == sink.count &&
                      fromBytes.sky == findings.sky &&
                      fromBytes.textures.toStringList() == findings.textures.toStringList() &&
                      fromBytes.sounds.toStringList() == findings.sounds.toStringList(),
                  "the bytes read as the file does");

    MapFindings stopped;
    MapFindingsCollector stoppedNames(stopped);
    fuzz::DiscardingSink stoppedSink;
    readBspNames(path, stoppedNames, stoppedSink, [] { return true; });
    fuzz::require(stoppedSink.count == 0 && stopped.textures.isEmpty() && stopped.sounds.isEmpty(),
                  "a stop at once reads nothing");
    return 0;
}
