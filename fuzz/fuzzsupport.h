#pragma once
// Helpers shared by the fuzz targets: most readers take a path, so each input is written to a
// scratch file first. The scratch folder lives in memory (/dev/shm) where there is one, so the
// file system does not slow the runs down.

#include "core/messages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tolvex;

namespace fuzz {

// Stops the run with a crash that libFuzzer records, when a property of a reader does not hold.
inline void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "property broken: %s\n", what);
        abort();
    }
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One scratch folder for the whole process, removed at exit.
inline QTemporaryDir& scratchDir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tolvex-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tolvex-fuzz-XXXXXX"));
    require(dir.isValid(), "scratch folder");
    return dir;
}

inline QString scratchPath(const QString& name) {
    return scratchDir().filePath(name);
}

// Writes the input to the scratch file `name` and gives its path.
inline QString writeScratch(const QString& name, const QByteArray& content) {
    const QString path = scratchPath(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "open scratch file");
    require(file.write(content) == content.size(), "write scratch file");
    return path;
}

// Takes every message and keeps none: the readers' messages are part of their normal work.
class DiscardingSink : public MessageSink {
public:
    void showMessage(MessageKind, const QString&) override { ++count; }
    int count = 0;
};

} // namespace fuzz
