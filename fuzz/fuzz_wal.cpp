// Quake 2 textures (.wal): a picture whose every pixel comes from the data, or none.
#include "formats/walimage.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Palette palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)};
    const RgbaImage image = decodeWal(fuzz::bytes(data, size), palette);
    if (!image.isNull()) {
        fuzz::require(image.pixels.size() == std::size_t(image.width) * image.height * 4,
                      "pixel count");
        fuzz::require(std::size_t(image.width) * image.height <= size, "one data byte a pixel");
    }
    return 0;
}
