// Map sources (.map text) from anywhere: ReadMapSource takes whatever lines match and never
// fails on content.
#include "formats/mapsource.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("map.map"), fuzz::bytes(data, size));
    MapFindings findings;
    fuzz::DiscardingSink sink;
    ReadMapSource(path, findings, sink);
    fuzz::require(sink.count == 0, "no message for a readable file");
    return 0;
}
