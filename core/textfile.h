#pragma once
// Plain 8-bit text files of one entry a line: the stock lists, map lists and include lists.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolvex {

// Splits text into lines: a line ends at CR LF, LF or CR; a NUL ends the text; the last line needs
// no line end and a line end at the very end adds no empty line. Lines are taken verbatim, in the
// locale's 8-bit encoding.
QStringList splitTextLines(const QByteArray& bytes);

// Every line followed by CR LF, in the locale's 8-bit encoding.
QByteArray joinTextLines(const QStringList& lines);

// Leading and trailing characters with codes up to 32 removed.
QString trimControl(const QString& text);

} // namespace tolvex
