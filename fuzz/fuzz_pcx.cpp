// 8-bit PCX pictures (skies, menu pictures): a picture of the size the header gives, or none;
// and the palette read from the end of the same data.
#include "formats/pcximage.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    paletteFromPcx(bytes);
    const RgbaImage image = decodePcx(bytes);
    if (!image.isNull()) {
        fuzz::require(image.pixels.size() == std::size_t(image.width) * image.height * 4,
                      "pixel count");
        // A run byte stands for at most 63 pixels.
        fuzz::require(std::size_t(image.width) * image.height <= size * 63,
                      "picture bounded by the data");
    }
    return 0;
}
