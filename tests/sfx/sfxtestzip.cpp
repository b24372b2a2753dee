/*
 * Makes the archives the tests read: writeTestZip lets libzip write well-formed ones to disk, and
 * testZipBytes returns the bytes of such a file. overlappingZip builds its archive by hand with
 * the little-endian helpers, because its entries lie inside one another; it works from the last
 * entry back to the first, then lays out the directory forwards. centralRecordOffset lets a test
 * find a record in finished bytes and change it.
 */
#include "sfxtestzip.h"

#include "core/platform.h"

#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <zip.h>
#include <zlib.h>

void writeTestZip(const QString& path, const QList<TestZipEntry>& entries) {
    int code = 0;
    zip_t* za =
        zip_open(tolvex::platform::libraryPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY2(za, "libzip cannot create the test archive");
    for (const auto& e : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it in zip_close,
        // so `entries` has to outlive that call.
        zip_source_t* src =
            zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index =
            zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        QVERIFY2(index >= 0, zip_strerror(za));
        zip_set_file_compression(za, zip_uint64_t(index), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 9);
        zip_file_set_mtime(za, zip_uint64_t(index), time_t(kTestZipTime), 0);
        if (e.symlink)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             (0120777u) << 16);
    }
    QVERIFY2(zip_close(za) == 0, zip_strerror(za));
}

QByteArray testZipBytes(const QList<TestZipEntry>& entries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.zip");
    writeTestZip(path, entries);
    return readFile(path);
}

// The search is for raw signature bytes, so entry data must not contain them by chance; index 1
// gives the second match, and too few matches give -1.
int centralRecordOffset(const QByteArray& zip, int index) {
    int pos = -1;
    for (int i = 0; i <= index; ++i) {
        pos = zip.indexOf(QByteArray("PK\x01\x02", 4), pos + 1);
        if (pos < 0)
            return -1;
    }
    return pos;
}

namespace {

QByteArray deflatedRaw(const QByteArray& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, which
    // is how a zip entry holds it.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray overlappingZip(qint64 base, int entries, int zeros) {
    struct Entry {
        QByteArray name, header, data, inflated;
        quint32 crc = 0;
    };
    QList<Entry> list(entries);
    // From the last entry back: each one's data quotes the next one's header in a stored block
    // that is not the last, then goes on with the next one's data.
    for (int i = entries - 1; i >= 0; --i) {
        Entry& e = list[i];
        e.name = "bomb/" + QByteArray::number(i) + ".bin";
        if (i == entries - 1) {
            e.inflated = QByteArray(zeros, '\0');
            e.data = deflatedRaw(e.inflated);
        } else {
            const Entry& next = list[i + 1];
            // The block's type byte, its length and the length's complement take 5 bytes;
            // inflating copies the quoted header out and then runs on into the next entry's own
            // stream.
            e.data = QByteArray(1, '\0');
            appendLe16(e.data, quint32(next.header.size()));
            appendLe16(e.data, ~quint32(next.header.size()) & 0xFFFF);
            e.data += next.header + next.data;
            e.inflated = next.header + next.inflated;
        }
        e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.inflated.constData()),
                              uInt(e.inflated.size())));
        appendLe32(e.header, 0x04034b50);
        for (quint32 v : {20u, 0u, 8u, 0u, 0x5021u}) // version, flags, deflated, time, date
            appendLe16(e.header, v);
        appendLe32(e.header, e.crc);
        appendLe32(e.header, quint32(e.data.size()));
        appendLe32(e.header, quint32(e.inflated.size()));
        appendLe16(e.header, quint32(e.name.size()));
        appendLe16(e.header, 0);
        e.header += e.name;
    }
    // The first entry's data already contains the later entries, so nothing else is appended;
    // `entries` has to be at least 1. With three entries the names have 10 bytes and the headers
    // 40, so the headers start at base, base + 45 and base + 90.
    QByteArray zip = list[0].header + list[0].data;
    QByteArray directory;
    qint64 at = base;
    for (int i = 0; i < entries; ++i) {
        const Entry& e = list[i];
        appendLe32(directory, 0x02014b50);
        for (quint32 v : {20u, 20u, 0u, 8u, 0u, 0x5021u})
            appendLe16(directory, v);
        appendLe32(directory, e.crc);
        appendLe32(directory, quint32(e.data.size()));
        appendLe32(directory, quint32(e.inflated.size()));
        for (quint32 v : {quint32(e.name.size()), 0u, 0u, 0u, 0u})
            appendLe16(directory, v);
        appendLe32(directory, 0);
        appendLe32(directory, quint32(at));
        directory += e.name;
        at += e.header.size() + 5; // the next header, inside this entry's stored block
    }
    appendLe32(directory, 0x06054b50);
    for (quint32 v : {0u, 0u, quint32(entries), quint32(entries)})
        appendLe16(directory, v);
    // By now `directory` also holds 12 bytes of the end record, the signature and four 16-bit
    // fields, which do not count towards the directory's size.
    appendLe32(directory, quint32(directory.size() - 4 - 8));
    appendLe32(directory, quint32(base + zip.size()));
    appendLe16(directory, 0);
    return zip + directory;
}
