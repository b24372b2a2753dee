#pragma once
// Reads a written archive back with libzip (a pak with the project's own reader), and runs the
// peer archivers' tests on it.

#include "core/platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "formats/pakfile.h"

#include <zip.h>

struct ZipEntry {
    QString name;
    int method = -1; // ZIP_CM_STORE or ZIP_CM_DEFLATE
    QByteArray data;
};

// Every entry in archive order; empty when the file is not a readable archive.
inline QList<ZipEntry> readZip(const QString& path) {
    QList<ZipEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(tolvex::platform::libraryPath(path).constData(),
                              ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        ZipEntry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.method = st.comp_method;
        entry.data.resize(qsizetype(st.size));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, entry.data.data(), st.size);
            zip_fclose(file);
        }
        entries << entry;
    }
    zip_close(archive);
    return entries;
}

inline QStringList entryNames(const QList<ZipEntry>& entries) {
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.name;
    return names;
}

// The names of a pak's entries in its order; none when it is not a readable pak.
inline QStringList pakEntryNames(const QString& path) {
    tolvex::PakFile pak;
    QStringList names;
    if (pak.open(path))
        for (const tolvex::PakEntry& entry : pak.entries())
            names << entry.name;
    return names;
}

// Runs `unzip -t` and `7z t` on the archive; empty when both pass (or are not installed), else
// what they said.
inline QString peerArchiveCheck(const QString& path) {
    QString problems;
    const QList<QStringList> commands{{"unzip", "-t", path}, {"7z", "t", path}};
    for (const QStringList& command : commands) {
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            continue;
        QProcess process;
        process.start(command.first(), command.mid(1));
        process.waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput() +
                                                      process.readAllStandardError());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            output.contains(QLatin1String("warning"), Qt::CaseInsensitive))
            problems += command.first() + QStringLiteral(": ") + output;
    }
    return problems;
}

inline QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
