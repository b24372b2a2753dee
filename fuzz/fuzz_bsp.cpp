// Compiled maps (.bsp) from anywhere: ReadBspMap must give its message or its findings, never
// read outside the file nor allocate more than the file holds; the same bytes handed over whole
// (as the extended search reads a map once for both) read the same.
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

    FileRead whole;
    whole.status = FileReadStatus::Ok;
    whole.bytes = fuzz::bytes(data, size);
    MapFindings fromBytes;
    MapFindingsCollector names(fromBytes);
    fuzz::DiscardingSink bytesSink;
    readBspNames(whole, names, bytesSink);
    fuzz::require(bytesSink.count == sink.count && fromBytes.sky == findings.sky &&
                      fromBytes.textures.toStringList() == findings.textures.toStringList() &&
                      fromBytes.sounds.toStringList() == findings.sounds.toStringList(),
                  "the bytes read as the file does");
    return 0;
}
