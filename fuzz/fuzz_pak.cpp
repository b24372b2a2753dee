// Quake 2 package files (.pak), where the preview finds the game's palette: every entry listed
// lies inside the pak, and reading it gives exactly its length.
#include "formats/pakfile.h"
#include "fuzzsupport.h"

#include <QBuffer>

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PakFile pak;
    if (!pak.open(&buffer))
        return 0;
    for (const PakEntry& entry : pak.entries()) {
        fuzz::require(qint64(entry.offset) + entry.length <= qint64(size), "entry inside the pak");
        const std::optional<QByteArray> content = pak.read(entry);
        fuzz::require(content && content->size() == qint64(entry.length), "entry reads whole");
    }
    pak.read(QStringLiteral("pics/colormap.pcx"));
    return 0;
}
