#pragma once
// The settings file: a Windows initialisation file of "[Section]" lines and "Key=Value" lines,
// read and written one key at a time. Nothing is cached: every call opens the file by its path.
//
// Reading: section and key names match without regard to letter case; an absent file, section
// or key gives the default; blanks around the value and one pair of matching quotes (' or ")
// enclosing it are dropped; at most 2047 characters are returned.
// A NUL byte ends the text that reads see.
// Writing: creates the file, section and key as needed; an existing key keeps its place, a new
// key goes after the last entry of its section, a new section at the end of the text; every
// other line stays as it was, and so does anything after a NUL byte. A value is single-line
// text: it is cut at its first line break or NUL, so that it cannot add or hide lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolvex {

// The settings file of a program directory: tolvex.ini in it.
QString settingsFilePath(const QString& programDir);

class IniFile {
public:
    explicit IniFile(const QString& path) : m_path(path) {}

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // Throws UnexpectedError("Unable to write to " + path) when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);

    // The most characters a read gives.
    static constexpr int kMaxValueLength = 2047;
    // The largest settings file read; a larger one (or a device) reads as absent.
    static constexpr qint64 kMaxFileSize = 16 << 20;

private:
    // The file's bytes; empty when it cannot be read, and then `unreadable` says whether it is
    // there all the same.
    QByteArray readBytes(bool* unreadable = nullptr) const;

    QString m_path;
};

} // namespace tolvex
