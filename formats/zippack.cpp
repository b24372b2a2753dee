/*
 * Opening a pack walks its directory once and maps each cleaned name to its entry number; reading
 * looks the name up there and unpacks that entry into memory. Reads share one archive handle and
 * take turns on the mutex. Opening takes no lock, so it must finish before other threads start
 * reading.
 */
#include "formats/zippack.h"

#include "core/platform.h"

#include <QFile>
#include <QMutexLocker>

#include <zip.h>

namespace tolvex {

ZipPack::~ZipPack() {
    if (m_archive)
        zip_discard(m_archive);
}

bool ZipPack::open(const QString& path, QString* error) {
    if (m_archive) {
        zip_discard(m_archive);
        m_archive = nullptr;
    }
    // Cleared before the new archive is tried, so a failed open leaves an empty pack, not the old
    // names.
    m_names.clear();
    m_index.clear();
    int code = 0;
    m_archive = zip_open(platform::libraryPath(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        if (error) {
            zip_error_t zipError;
            zip_error_init_with_code(&zipError, code);
            *error = QString::fromLocal8Bit(zip_error_strerror(&zipError));
            // The message text belongs to zipError, so it is copied out before this call.
            zip_error_fini(&zipError);
        }
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        const QString text = QString::fromUtf8(name).replace(u'\\', u'/');
        // Of entries with the same name after the slashes are turned, such as "a\b.wal" and
        // "a/b.wal", the first one wins.
        if (text.isEmpty() || text.endsWith(u'/') || m_index.contains(text))
            continue;
        m_names << text;
        m_index.insert(text, zip_uint64_t(i));
    }
    return true;
}

std::optional<QByteArray> ZipPack::read(const QString& name, qint64 maxSize) const {
    const QMutexLocker lock(&m_mutex);
    if (!m_archive)
        return std::nullopt;
    const auto at = m_index.constFind(name);
    zip_stat_t stat;
    // The stated size is compared with the caller's limit before the buffer is allocated.
    if (at == m_index.constEnd() || zip_stat_index(m_archive, *at, 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(maxSize))
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(m_archive, *at, 0);
    if (!file)
        return std::nullopt;
    QByteArray bytes(qsizetype(stat.size), '\0');
    qint64 done = 0;
    while (done < bytes.size()) {
        const zip_int64_t got =
            zip_fread(file, bytes.data() + done, zip_uint64_t(bytes.size() - done));
        if (got <= 0)
            break;
        done += got;
    }
    // One byte more would mean the stated size was wrong; the checksum is checked at the end.
    char extra = 0;
    // An empty entry skips the loop but still goes through this last read.
    const bool whole = done == bytes.size() && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!whole)
        return std::nullopt;
    return bytes;
}

} // namespace tolvex
