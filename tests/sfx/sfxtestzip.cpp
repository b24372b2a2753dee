#include "sfxtestzip.h"

#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

void writeTestZip(const QString& path, const QList<TestZipEntry>& entries) {
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY2(za, "libzip cannot create the test archive");
    for (const auto& e : entries) {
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

int centralRecordOffset(const QByteArray& zip, int index) {
    int pos = -1;
    for (int i = 0; i <= index; ++i) {
        pos = zip.indexOf(QByteArray("PK\x01\x02", 4), pos + 1);
        if (pos < 0)
            return -1;
    }
    return pos;
}
