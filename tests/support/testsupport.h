#pragma once
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tolvex {
class PackageSession;
}

// A real map among the repository's own fixtures (tests/fixtures; their origin and licence are
// in tests/fixtures/q2/SOURCES.txt).
QString repoFixture(const QString& relative);
// A real map that only ../shared/fixtures beside the checkout holds, because its licence does
// not let it travel with the repository. Tests that need one skip without it.
QString sharedFixture(const QString& relative);
// Skips the running test with one line saying why, when a shared-only fixture is missing.
#define SKIP_WITHOUT_SHARED_FIXTURE(path)                                                          \
    do {                                                                                           \
        if (!QFileInfo::exists(path))                                                              \
            QSKIP(qPrintable(QStringLiteral("needs %1, which only ../shared/fixtures beside the "  \
                                            "checkout holds")                                      \
                                 .arg(path)));                                                     \
    } while (false)

// What the file system of the tests can hold: symbolic links (on Windows only with a privilege;
// QFile::link makes a shortcut file there), and two names that differ in letter case only (not
// on Windows). Tests of those skip where they cannot exist.
inline bool testsCanMakeLinks() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}
inline bool namesDifferInCaseOnly() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

// Puts the fixture `source` at `where`: a link where the tests can make one, else a copy.
bool placeFixture(const QString& source, const QString& where);

// The data files of the repository (stock lists, palette, icons).
QString sourceDataFile(const QString& name);
// The folder of those data files.
QString sourceDataDir();
// Writes bytes to a file, creating its folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Adds entries to a session's custom list as if the commands had put them there, for a test that
// packs or shows contents of its own, or marks the contents to see that no scan ran.
void addToCustomList(tolvex::PackageSession& session, const QStringList& entries);
