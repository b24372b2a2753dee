// Targa pictures (.tga skies and textures), raw or run-length encoded: a whole picture or none.
#include "formats/tgaimage.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RgbaImage image = decodeTga(fuzz::bytes(data, size));
    if (!image.isNull())
        fuzz::require(image.pixels.size() == std::size_t(image.width) * image.height * 4,
                      "pixel count");
    return 0;
}
