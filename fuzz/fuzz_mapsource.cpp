// Map sources (.map text) from anywhere: ReadMapSource takes whatever lines match and never
// fails on content; a value longer than a path can be gives one warning and no name.
#include "core/textfile.h"
#include "formats/mapsource.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("map.map"), fuzz::bytes(data, size));
    MapFindings findings;
    RecordingSink sink;
    ReadMapSource(path, findings, sink);
    fuzz::require(sink.entries.size() <= 1, "one message at most");
    fuzz::require(sink.entries.isEmpty() || sink.entries.front().kind == MessageKind::Warning,
                  "no error for a readable file");
    fuzz::require(findings.sky.size() <= kMaxPathLength, "no sky past a path");
    for (const SortedList* names : {&findings.sounds, &findings.textures})
        for (const QString& name : names->toStringList())
            fuzz::require(name.size() <= kMaxPathLength + 4, "no name past a path");
    return 0;
}
