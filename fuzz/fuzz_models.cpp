// Model (.md2, .md3) and sprite (.sp2) headers from anywhere, each input read as all three: the
// pictures named come from inside the data, one fixed-size record each, never more than the
// game loads.
#include "formats/md2.h"
#include "formats/md3.h"
#include "formats/sp2.h"
#include "fuzzsupport.h"

using namespace tolvex;

namespace {
// Names of at most 64 characters, as many as fit in records of `record` bytes after `header`
// (a model's skins may start anywhere, even inside its header: 0 there).
void requireNamesInside(const std::optional<QStringList>& names, const QString& error, size_t size,
                        size_t header, size_t record) {
    fuzz::require(names.has_value() == error.isEmpty(), "a refusal says why");
    if (!names)
        return;
    fuzz::require(names->size() <= kMaxModelSkins, "names bounded");
    fuzz::require(names->isEmpty() || size >= header + record * size_t(names->size()),
                  "names inside the data");
    for (const QString& name : *names)
        fuzz::require(name.size() <= 64, "a name within its field");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    QString error;
    const std::optional<QStringList> skins = readMd2Skins(bytes, &error);
    requireNamesInside(skins, error, size, 0, 64);
    error.clear();
    const std::optional<QStringList> frames = readSp2Frames(bytes, &error);
    requireNamesInside(frames, error, size, 12, 80);
    error.clear();
    // An MD3 model's skins lie in its meshes, 68-byte records that may start anywhere in the
    // data, even inside the model's own 108-byte header.
    const std::optional<QStringList> md3Skins = readMd3Skins(bytes, &error);
    fuzz::require(md3Skins.has_value() == error.isEmpty(), "a refusal says why");
    if (md3Skins) {
        fuzz::require(md3Skins->size() <= kMaxMd3Meshes * kMaxMd3MeshSkins, "skins bounded");
        fuzz::require(md3Skins->isEmpty() || size >= 108, "skins inside the data");
        for (const QString& name : *md3Skins)
            fuzz::require(!name.isEmpty() && name.size() <= 64, "a name within its field");
    }
    return 0;
}
