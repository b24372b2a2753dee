#pragma once
#include <QString>

// The real map fixtures shipped beside the repository (read only).
QString sharedFixture(const QString& relative);
// Small fixtures made by the scripts in tests/fixtures.
QString testFixture(const QString& relative);
// The data files of the repository (stock lists, palette, icons).
QString sourceDataFile(const QString& name);
// Writes bytes to a file, creating its folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
