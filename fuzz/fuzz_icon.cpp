// Icon files chosen for the self-extractor: checkSfxIcon accepts exactly one 32x32 image of
// 16 colours and refuses anything else with a message, whatever the file claims.
#include "fuzzsupport.h"
#include "packaging/sfxconvert.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("chosen.ico"), fuzz::bytes(data, size));
    const QString problem = checkSfxIcon(path);
    // An icon with one 32x32 16-colour image needs its 6-byte header, one 16-byte directory
    // entry and the image itself.
    if (problem.isEmpty())
        fuzz::require(size >= 22, "an accepted icon holds at least its header");
    return 0;
}
