#include "core/inifile.h"

#include "core/filebytes.h"
#include "core/messages.h"
#include "core/textfile.h"

#include <QDir>
#include <QSaveFile>

namespace tolvex {

namespace {

// Whether the line opens a section ("[name]"), and its name.
bool isSectionLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    const qsizetype close = t.indexOf(u']');
    if (!t.startsWith(u'[') || close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether the line is a "key=value" line with the given key.
bool isKeyLine(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(u'=');
    return eq >= 0 && sameName(line.left(eq).trimmed(), key);
}

// Index of the section's opening line, or -1.
int findSection(const QStringList& lines, const QString& section) {
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name) && sameName(name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section that opens at `start`.
int sectionEnd(const QStringList& lines, int start) {
    int i = start + 1;
    while (i < lines.size() && !isSectionLine(lines[i]))
        ++i;
    return i;
}

int findKey(const QStringList& lines, int start, int end, const QString& key) {
    for (int i = start + 1; i < end; ++i)
        if (isKeyLine(lines[i], key))
            return i;
    return -1;
}

// A value stops at its first line break or NUL: either would hide or add lines in the file.
QString singleLine(const QString& value) {
    qsizetype cut = value.size();
    for (QChar stop : {u'\r', u'\n', u'\0'}) {
        const qsizetype at = value.indexOf(stop);
        if (at >= 0 && at < cut)
            cut = at;
    }
    return value.left(cut);
}

} // namespace

QByteArray IniFile::readBytes(bool* unreadable) const {
    FileRead read = readRegularFile(m_path, kMaxFileSize);
    if (unreadable)
        *unreadable = !read.ok() && read.status != FileReadStatus::Missing;
    return read.ok() ? std::move(read.bytes) : QByteArray();
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const QStringList lines = splitTextLines(readBytes());
    const int start = findSection(lines, section);
    if (start < 0)
        return defaultValue;
    const int at = findKey(lines, start, sectionEnd(lines, start), key);
    if (at < 0)
        return defaultValue;
    const QString& line = lines[at];
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A NUL ends the text that reads see; what follows it is kept as it is, so that a write
    // loses nothing of the file. A file that is there but cannot be read (not a regular file,
    // too large) is not replaced by one holding the new key alone.
    bool unreadable = false;
    const QByteArray bytes = readBytes(&unreadable);
    if (unreadable)
        throw UnexpectedError(QStringLiteral("Unable to write to ") +
                              QDir::toNativeSeparators(m_path));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray hidden = nul < 0 ? QByteArray() : bytes.mid(nul);
    QStringList lines = splitTextLines(bytes);
    const QString entry = key + u'=' + singleLine(value);
    const int start = findSection(lines, section);
    if (start < 0) {
        lines << u'[' + section + u']' << entry;
    } else {
        const int end = sectionEnd(lines, start);
        const int at = findKey(lines, start, end, key);
        if (at >= 0) {
            lines[at] = entry;
        } else {
            // After the section's last entry, so that blank lines before the next section stay.
            int insertAt = end;
            while (insertAt - 1 > start && lines[insertAt - 1].trimmed().isEmpty())
                --insertAt;
            lines.insert(insertAt, entry);
        }
    }
    // Written whole and renamed into place: a failed write leaves the old file as it was. In a
    // folder where no new file can be made, a writable file is written in place.
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    const QByteArray written = joinTextLines(lines) + hidden;
    if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.commit())
        throw UnexpectedError(QStringLiteral("Unable to write to ") +
                              QDir::toNativeSeparators(m_path));
}

QString settingsFilePath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("tolvex.ini"));
}

} // namespace tolvex
