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

void addFaceTexture(QByteArrayView name, MapNameSink& names, LongValues& longValues) {
    if (LongValues::isLong(name)) {
        longValues.note(name, QStringLiteral("texture name of a brush face"));
        return;
    }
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

void examineLine(QByteArrayView line, MapNameSink& names, LongValues& longValues) {
    examineEntityLine(line, names, longValues);
    if (!line.isEmpty() && line.front() == '(')
        addFaceTexture(faceTexture(line), names, longValues);
}

// Feeds every line of the text to examineLine: a line ends at LF or CR LF, a CR not followed by
// LF is dropped, a Ctrl-Z at the start of a line ends the text, the last line needs no line end.
void examineLines(QByteArrayView text, MapNameSink& names, LongValues& longValues,
                  const StopRequest& stop) {
    StopCheck stopCheck(stop);
    QByteArray line;
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
    while (p < end && !stopCheck.at(p - begin)) {
        if (*p == kCtrlZ)
            return;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = lf ? lf : end;
        QByteArrayView raw(p, lineEnd - p);
        // The CR of a CR LF is the one most lines hold; the line is copied only for others.
        if (lf && raw.endsWith('\r'))
            raw.chop(1);
        if (raw.contains('\r')) {
            line.clear();
            for (char c : raw) {
                if (c != '\r')
                    line += c;
            }
            examineLine(line, names, longValues);
        } else {
            examineLine(raw, names, longValues);
        }
        p = lf ? lf + 1 : end;
    }
}

void readWholeFile(const FileRead& read, MapNameSink& names, MessageSink& sink,
                   LongValues& longValues, const StopRequest& stop) {
    // Not there, not a regular file, too large: nothing is read.
    if ((read.status != FileReadStatus::Ok && read.status != FileReadStatus::Unreadable) ||
        read.bytes.size() > kMaxMapSourceSize) {
        sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error."));
        return;
    }
    names.reset();
    const bool failed = !read.ok();
    // A read that fails part-way leaves the lines read completely before it.
    const QByteArrayView text(read.bytes);
    examineLines(failed ? text.first(text.lastIndexOf('\n') + 1) : text, names, longValues, stop);
    if (failed)
        sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error."));
}
} // namespace

void ReadMapSource(const QString& path, MapFindings& findings, MessageSink& sink) {
    MapFindingsCollector names(findings);
    readMapSourceNames(path, names, sink);
}

void readMapSourceNames(const QString& path, MapNameSink& names, MessageSink& sink,
                        const StopRequest& stop) {
    FileRead read;
    try {
        read = readRegularFile(path, kMaxMapSourceSize, stop);
    } catch (const std::bad_alloc&) {
        read.status = FileReadStatus::Unreadable; // more than the memory to hold it: a read failure
    }
    if (read.status == FileReadStatus::Stopped)
        return;
    LongValues longValues;
    readWholeFile(read, names, sink, longValues, stop);
    if (!longValues.isEmpty())
        sink.showMessage(MessageKind::Warning, longValues.warning(path));
}

void readMapSourceNames(const FileRead& read, MapNameSink& names, MessageSink& sink,
                        LongValues& longValues, const StopRequest& stop) {
    if (read.status != FileReadStatus::Stopped)
        readWholeFile(read, names, sink, longValues, stop);
}

} // namespace tolvex
