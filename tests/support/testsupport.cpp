/*
 * Builds fixture and data paths from folders compiled in as macros, and places, writes and reads
 * the files that tests work on.
 */
#include "support/testsupport.h"

#include "session/packagesession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QString sharedFixture(const QString& relative) {
    return QStringLiteral(TOLVEX_SHARED_DIR "/fixtures/") + relative;
}

QString repoFixture(const QString& relative) {
    return QStringLiteral(TOLVEX_FIXTURES_DIR "/") + relative;
}

bool placeFixture(const QString& source, const QString& where) {
    // Neither call overwrites, so an existing `where` gives false.
    return testsCanMakeLinks() ? QFile::link(source, where) : QFile::copy(source, where);
}

QString sourceDataFile(const QString& name) {
    return QStringLiteral(TOLVEX_SOURCE_DIR "/data/") + name;
}

QString sourceDataDir() {
    return QFileInfo(sourceDataFile("skys.txt")).absolutePath();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too, and qFatal ends the whole test program.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same to the caller as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void addToCustomList(tolvex::PackageSession& session, const QStringList& entries) {
    // Entries go into a local copy; the session gets them only when its whole list is replaced.
    tolvex::PackageContents contents = session.customList();
    for (const QString& entry : entries)
        contents.add(entry);
    session.replaceCustomList(std::move(contents));
}
