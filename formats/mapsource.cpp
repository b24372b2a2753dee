#include "formats/mapsource.h"

#include "core/filebytes.h"
#include "formats/bspreader.h"

#include <cstring>
#include <new>

namespace tolvex {

namespace {
constexpr char kCtrlZ = 26;
// The source is read whole; real ones stay far below this.
constexpr qint64 kMaxMapSourceSize = 128 << 20;

// The texture of a brush-face line: it starts two places after the last ")" (after the ")" and
// the one blank that follows it) and runs to the next blank; only a blank ends it.
QByteArrayView faceTexture(QByteArrayView line) {
    const qsizetype start = line.lastIndexOf(')') + 2;
    if (start >= line.size())
        return {};
    qsizetype end = line.indexOf(' ', start);
    if (end < 0)
        end = line.size();
    return line.sliced(start, end - start);
}

void addFaceTexture(QByteArrayView name, MapNameSink& names) {
    // The number texture of the test set stands for its whole family.
    static const char* const kNumberSet[] = {
        "test/num_0",     "test/num_1",     "test/num_2",     "test/num_3", "test/num_4",
        "test/num_5",     "test/num_6",     "test/num_7",     "test/num_8", "test/num_9",
        "test/num_colon", "test/num_minus", "test/num_space",
    };
    const QLatin1String extension(".tga");
    if (name == QByteArrayView(kNumberSet[0])) {
        for (const char* member : kNumberSet)
            names.texture(QByteArrayView(member), extension);
        return;
    }
    names.texture(name, extension);
}

void examineLine(QByteArrayView line, MapNameSink& names) {
    examineEntityLine(line, names);
    if (!line.isEmpty() && line.front() == '(')
        addFaceTexture(faceTexture(line), names);
}

// Feeds every line of the text to examineLine: a line ends at LF or CR LF, a CR not followed by
// LF is dropped, a Ctrl-Z at the start of a line ends the text, the last line needs no line end.
void examineLines(const QByteArray& text, MapNameSink& names) {
    QByteArray line;
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        if (*p == kCtrlZ)
            return;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = lf ? lf : end;
        const QByteArrayView raw(p, lineEnd - p);
        if (raw.contains('\r')) {
            line.clear();
            for (char c : raw) {
                if (c != '\r')
                    line += c;
            }
            examineLine(line, names);
        } else {
            examineLine(raw, names);
        }
        p = lf ? lf + 1 : end;
    }
}
} // namespace

void ReadMapSource(const QString& path, MapFindings& findings, MessageSink& sink) {
    MapFindingsCollector names(findings);
    readMapSourceNames(path, names, sink);
}

void readMapSourceNames(const QString& path, MapNameSink& names, MessageSink& sink) {
    FileRead read;
    try {
        read = readRegularFile(path, kMaxMapSourceSize);
    } catch (const std::bad_alloc&) {
        read.status = FileReadStatus::Unreadable; // more than the memory to hold it: a read failure
    }
    readMapSourceNames(read, names, sink);
}

void readMapSourceNames(const FileRead& read, MapNameSink& names, MessageSink& sink) {
    // Not there, not a regular file, too large: nothing is read.
    if ((read.status != FileReadStatus::Ok && read.status != FileReadStatus::Unreadable) ||
        read.bytes.size() > kMaxMapSourceSize) {
        sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error."));
        return;
    }
    names.reset();
    const bool failed = !read.ok();
    // A read that fails part-way leaves the lines read completely before it.
    examineLines(failed ? read.bytes.left(read.bytes.lastIndexOf('\n') + 1) : read.bytes, names);
    if (failed)
        sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error."));
}

} // namespace tolvex
