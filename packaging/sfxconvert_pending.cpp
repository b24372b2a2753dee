// Stands in for the self-extractor conversion until packaging/sfxconvert.cpp is part of the
// build, so that packing still works and a conversion fails with a clear message.
#include "packaging/sfxconvert.h"

namespace {
QString notBuiltMessage() {
    return QStringLiteral("This build cannot make self-extracting programs yet: the conversion is not part of it.");
}
} // namespace

QString checkSfxIcon(const QString&) { return notBuiltMessage(); }

bool writeSfxProgram(const QString&, const QString&, const QString&, const SfxOptions&, QString* error) {
    if (error)
        *error = notBuiltMessage();
    return false;
}
