#pragma once
// Plain 8-bit text files of one entry a line: the stock lists, map lists and include lists.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvex {

// The longest name of a file a list line or a map may give: a name longer than a path can be
// names no file.
constexpr qsizetype kMaxPathLength = 4096;
// How much of a long text from a file (a line, a value, a classname) a message shows.
constexpr qsizetype kShownStartChars = 60;

// Splits text into lines: a line ends at CR LF, LF or CR; a NUL ends the text; the last line needs
// no line end and a line end at the very end adds no empty line. Lines are taken verbatim, in the
// locale's 8-bit encoding.
QStringList splitTextLines(const QByteArray& bytes);

// A line left out for being longer than the reader takes.
struct OverlongLine {
    int number = 0;       // from 1, counting every line of the file
    qsizetype length = 0; // in bytes
    QString start;        // its first bytes, as printableText shows them
};

// The same, leaving out (and never decoding) every line longer than `maxLineLength` bytes; each
// one left out is noted in `overlong`.
QStringList splitTextLines(const QByteArray& bytes, qsizetype maxLineLength,
                           QList<OverlongLine>* overlong);

// Text from a file as a message can show it, on a terminal as in a window: each control character
// (codes below 32, 127 to 159) escaped as \t, \r, \n or \xNN, so that none acts on the terminal
// or forges a line; cut after `maxChars` characters with "..." unless `maxChars` is negative.
QString printableText(QStringView text, qsizetype maxChars = -1);
// Bytes as a message can show them: UTF-8 decoded, each byte that is not UTF-8 as \xNN and each
// control character escaped as above, cut after `maxChars` characters with "...".
QString printableText(QByteArrayView bytes, qsizetype maxChars = 200);
// The start of bytes in the locale's 8-bit encoding (a value from a map, which may be megabytes
// long) as printableText shows it, cut after `maxChars` characters; only that start is decoded.
QString printableStart(QByteArrayView bytes, qsizetype maxChars);

// Every line followed by CR LF, in the locale's 8-bit encoding.
QByteArray joinTextLines(const QStringList& lines);

// Leading and trailing characters with codes up to 32 removed.
QString trimControl(const QString& text);

// Whether `text` holds a control character (codes below 32, and 127).
bool hasControlCharacter(const QString& text);

} // namespace tolvex
