// Entity text from anywhere, as a map source's (the first byte 1) or a compiled map's (0), and a
// whole compiled map through readBspContents: the parser ends on any text, keeps what it read
// before a fault, and takes nothing it did not find in the input; its keys and values compared
// as bytes match as their texts do.
#include "formats/entities.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    const bool withBrushes = data[0] & 1;
    const ParsedEntities parsed = parseEntities(text, withBrushes);
    const int lines = int(text.count('\n')) + 1;
    fuzz::require(parsed.error.isEmpty() || (parsed.errorLine >= 1 && parsed.errorLine <= lines),
                  "the fault's line is in the text");
    fuzz::require(parsed.entities.size() <= text.count('{') + text.count('"'), "entities bounded");
    for (const FaceTexture& face : parsed.faces)
        fuzz::require(withBrushes && face.line >= 1 && face.line <= lines && !face.name.isEmpty(),
                      "faces only in map sources, on a line of the text");
    worldspawnOf(parsed);

    const EntityTexts texts = parseEntityTexts(text, withBrushes);
    static const EntityKeys keys{"classname", "sky", "noise", "model"};
    const char* const extensions[] = {"md2", "wal", "wav"};
    for (std::size_t k = 0; k < texts.ends.size(); ++k) {
        texts.valueOf(qsizetype(k), QLatin1String("classname"));
        for (qsizetype i = texts.begin(qsizetype(k)); i < texts.ends[k]; ++i) {
            const EntityTexts::Field& field = texts.fields[std::size_t(i)];
            const int key = keys.indexOf(field.key);
            fuzz::require(key < 0 || QString::fromLocal8Bit(field.key).compare(
                                         QLatin1String(key == 0   ? "classname"
                                                       : key == 1 ? "sky"
                                                       : key == 2 ? "noise"
                                                                  : "model"),
                                         Qt::CaseInsensitive) == 0,
                          "a key is matched as its text");
            extensionIsOneOf(field.value, extensions);
        }
    }

    if (const std::optional<BspTexts> texts = readBspTexts(text))
        fuzz::require(texts->modelCount <= text.size() / 48, "one model a record");
    if (const std::optional<BspContents> contents = readBspContents(text)) {
        fuzz::require(contents->entityText.size() <= text.size(), "entity text inside the map");
        fuzz::require(contents->textures.size() <= text.size() / 76, "one texture a record");
        parseEntities(contents->entityText, false);
    }
    return 0;
}
