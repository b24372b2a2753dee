/*
 * Builds a self-extracting program as one file of four runs of bytes: the stub, the encoded
 * options, the zip's file data, and the zip's directory with its offsets moved. writeSfxProgramAs
 * reads and checks its inputs before it creates the output, so a refused icon, stub, option or
 * archive leaves nothing on disk. ProgramFile owns the output and deletes it unless finish
 * succeeds; writeSfxProgram adds the temporary name and the rename. The icon reader gives an image
 * of fixed size, which can overwrite the stub's own without moving a byte around it.
 */
#include "packaging/sfxconvert.h"

#include "core/filebytes.h"
#include "core/platform.h"
#include "core/textfile.h"
#include "packaging/zipmaster.h"
#include "sfx/core/entrypath.h"
#include "sfx/core/sfxconfig.h"
#include "sfx/core/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace tolvex {

namespace {

// A 32x32 image of 16 colours: 40-byte header, 16 palette entries, 4-bit colour rows, 1-bit mask.
constexpr int kIconSide = 32;
constexpr int kHeaderSize = 40;
constexpr int kPaletteSize = 16 * 4;
constexpr int kColourSize = kIconSide * kIconSide / 2;
constexpr int kMaskSize = kIconSide * kIconSide / 8;
// 40 + 64 + 512 + 128 = 744 bytes. readSfxIconImage pads to this size and the stub's resource must
// have it, since one is copied over the other.
constexpr int kImageSize = kHeaderSize + kPaletteSize + kColourSize + kMaskSize;
constexpr qint64 kMaxStubFile = 16 << 20;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Lets the sfx readers work on an open QFile. It keeps a reference, so the file must outlive it,
// and each read moves that file's position, which other users of the file have to set again.
class FileSource : public sfx::ByteSource {
public:
    explicit FileSource(QFile& file) : m_file(file) {}
    uint64_t size() const override { return uint64_t(m_file.size()); }
    bool readAt(uint64_t offset, void* buffer, size_t count) override {
        return m_file.seek(qint64(offset)) &&
               m_file.read(static_cast<char*>(buffer), qint64(count)) == qint64(count);
    }

private:
    QFile& m_file;
};

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Checks the file from the outside in: the icon header, its one directory entry, then the bitmap
// header the entry points to. Each size check comes before the reads that rely on it. `image` is
// set only on success.
bool readSfxIconImage(const QString& iconPath, QByteArray* image, QString* error) {
    auto refuse = [&](const QString& why) {
        *error = QStringLiteral("The icon %1 cannot go into the self-extractor: %2 It must hold "
                                "exactly one 32x32 image of 16 colours.")
                     .arg(shown(iconPath), why);
        return false;
    };
    const FileRead read = readRegularFile(iconPath, kMaxSfxIconFileSize);
    if (read.status == FileReadStatus::TooLarge)
        return refuse(QStringLiteral("the file is far too large for such an icon."));
    if (!read.ok()) {
        *error =
            QStringLiteral("The icon %1 cannot be read: %2.").arg(shown(iconPath), read.reason);
        return false;
    }
    const QByteArray& bytes = read.bytes;
    const qint64 size = bytes.size();
    const char* const start = bytes.constData();
    if (size < 6 || qFromLittleEndian<quint16>(start) != 0 ||
        qFromLittleEndian<quint16>(start + 2) != 1)
        return refuse(QStringLiteral("it is not an icon file."));
    const quint16 count = qFromLittleEndian<quint16>(start + 4);
    if (count != 1)
        return refuse(QStringLiteral("it holds %1 images.").arg(count));
    if (size < 6 + 16)
        return refuse(QStringLiteral("it is cut short."));
    // The directory stores a side in one byte, where 0 means 256.
    const int width = uchar(bytes[6]) ? uchar(bytes[6]) : 256;
    const int height = uchar(bytes[7]) ? uchar(bytes[7]) : 256;
    if (width != kIconSide || height != kIconSide)
        return refuse(QStringLiteral("its image is %1x%2.").arg(width).arg(height));
    const quint32 length = qFromLittleEndian<quint32>(start + 6 + 8);
    const quint32 offset = qFromLittleEndian<quint32>(start + 6 + 12);
    // The offset is tested first, so the subtraction cannot go below zero: in a file of 766 bytes,
    // offset 22 leaves room for a length of at most 744.
    if (offset > size || length > size - offset)
        return refuse(QStringLiteral("its image lies outside the file."));
    const QByteArray stored = bytes.mid(offset, length);
    const char* const header = stored.constData();
    if (stored.startsWith("\x89PNG"))
        return refuse(QStringLiteral("its image is stored as PNG."));
    if (stored.size() < kHeaderSize || qFromLittleEndian<quint32>(header) != kHeaderSize)
        return refuse(QStringLiteral("its image has no bitmap header."));
    const qint32 bitmapWidth = qint32(qFromLittleEndian<quint32>(header + 4));
    const qint32 bitmapHeight = qint32(qFromLittleEndian<quint32>(header + 8));
    const quint16 bits = qFromLittleEndian<quint16>(header + 14);
    // The bitmap's height counts the colour rows and the mask rows together, so a 32x32 image says
    // 64 here; the message halves it again.
    if (bitmapWidth != kIconSide || bitmapHeight != 2 * kIconSide)
        return refuse(QStringLiteral("its image is %1x%2.").arg(bitmapWidth).arg(bitmapHeight / 2));
    if (bits != 4 || qFromLittleEndian<quint16>(header + 12) != 1) {
        const QString colours =
            bits >= 1 && bits <= 8 ? QString::number(1 << bits) : QStringLiteral("millions of");
        return refuse(QStringLiteral("its image has %1 colours.").arg(colours));
    }
    if (qFromLittleEndian<quint32>(header + 16) != 0)
        return refuse(QStringLiteral("its image is compressed."));
    const quint32 used = qFromLittleEndian<quint32>(header + 32);
    const quint32 paletteEntries = used == 0 ? 16 : used;
    if (paletteEntries > 16)
        return refuse(QStringLiteral("its palette is damaged."));
    // A palette of 2 entries needs 40 + 8 + 512 + 128 = 688 bytes. Bytes after the mask are
    // allowed and dropped below.
    const qint64 needed = kHeaderSize + paletteEntries * 4 + kColourSize + kMaskSize;
    if (stored.size() < needed)
        return refuse(QStringLiteral("its image is cut short."));

    // The image as it is; a shorter palette is filled up to the 16 entries the stub's resource
    // has room for.
    QByteArray out = stored.left(kHeaderSize);
    // The count has to match the padded palette; a stored 0 already means 16 and stays.
    if (paletteEntries < 16)
        qToLittleEndian<quint32>(16, out.data() + 32);
    out += stored.mid(kHeaderSize, paletteEntries * 4);
    // With 2 entries stored, 56 zero bytes follow their 8. They go at the end, so the pixels'
    // colour numbers keep their meaning.
    out += QByteArray(int(16 - paletteEntries) * 4, '\0');
    out += stored.mid(kHeaderSize + paletteEntries * 4, kColourSize + kMaskSize);
    Q_ASSERT(out.size() == kImageSize);
    *image = out;
    return true;
}

QString checkSfxIcon(const QString& iconPath) {
    QByteArray image;
    QString error;
    return readSfxIconImage(iconPath, &image, &error) ? QString() : error;
}

// Gives no `stop`, so this form runs to its end or to a failure. An existing program stays
// untouched until replaceFile.
bool writeSfxProgram(const QString& stubPath, const QString& zipPath, const QString& exePath,
                     const SfxOptions& options, QString* error) {
    const QString partPath = temporarySibling(exePath);
    if (!writeSfxProgramAs(stubPath, zipPath, partPath, exePath, options, error))
        return false;
    if (!replaceFile(partPath, exePath, error)) {
        removeTemporary(partPath);
        return false;
    }
    return true;
}

namespace {
// The program file being written: the system's reason for a failed write, and no partial file
// left when it is not finished.
class ProgramFile {
public:
    ProgramFile(const QString& partPath, const QString& exePath)
        : m_part(partPath), m_exe(exePath) {}
    // Runs on each early return of the writer once the object exists. The descriptor is closed
    // before the file is removed, as Windows may refuse to delete an open file; after a failed
    // create there is no descriptor to close.
    ~ProgramFile() {
        if (m_fd >= 0)
            platform::finishFile(m_fd, false, nullptr);
        if (!m_done)
            removeTemporary(m_part);
    }
    bool create(const QString& modelPath, QString* error) {
        QString why;
        m_fd = createTemporaryFile(m_part, modelPath, &why);
        if (m_fd < 0)
            *error = QStringLiteral("The program %1 cannot be written: %2.").arg(shown(m_exe), why);
        return m_fd >= 0;
    }
    bool write(const char* data, qint64 size, QString* error) {
        QString why;
        return platform::writeAll(m_fd, data, size, &why) || failed(why, error);
    }
    // Flushed to the disk and closed: a full disk may show only here.
    bool finish(QString* error) {
        // Given up before the call, so the destructor never closes it a second time. If finishFile
        // fails, m_done stays false and the destructor still removes the file.
        const int fd = m_fd;
        m_fd = -1;
        QString why;
        if (!platform::finishFile(fd, true, &why))
            return failed(why, error);
        m_done = true;
        return true;
    }

private:
    bool failed(const QString& why, QString* error) {
        *error = QStringLiteral("The program %1 cannot be written: %2.").arg(shown(m_exe), why);
        return false;
    }
    QString m_part, m_exe;
    int m_fd = -1;
    bool m_done = false;
};
} // namespace

bool writeSfxProgramAs(const QString& stubPath, const QString& zipPath, const QString& partPath,
                       const QString& exePath, const SfxOptions& options, QString* error,
                       const std::function<bool()>& stop) {
    QString unused;
    if (!error)
        error = &unused;
    auto failWith = [&](const QString& text) {
        *error = text;
        return false;
    };
    const QString cancelled = QStringLiteral("The conversion was cancelled.");
    auto stopped = [&] { return stop && stop(); };

    QByteArray icon;
    QString iconError;
    if (!options.iconPath.isEmpty() && !readSfxIconImage(options.iconPath, &icon, &iconError))
        return failWith(iconError);

    // The stub, checked to be a bare program, its icon replaced in place.
    const FileRead stubRead = readRegularFile(stubPath, kMaxStubFile);
    if (stubRead.status == FileReadStatus::TooLarge)
        return failWith(
            QStringLiteral("The self-extractor stub %1 is not a stub.").arg(shown(stubPath)));
    if (!stubRead.ok())
        return failWith(QStringLiteral("The self-extractor stub %1 cannot be read: %2.")
                            .arg(shown(stubPath), stubRead.reason));
    const QByteArray& stubBytes = stubRead.bytes;
    std::vector<uint8_t> stub(stubBytes.begin(), stubBytes.end());
    std::string problem;
    uint64_t imageEnd = 0;
    sfx::MemorySource stubSource(stub);
    // The image must reach exactly to the end of the file. A program with something appended, such
    // as a self-extractor made earlier, ends its image too soon and is refused.
    if (!sfx::peImageEnd(stubSource, &imageEnd, &problem) || imageEnd != stub.size())
        return failWith(QStringLiteral("The self-extractor stub %1 is not a stub%2")
                            .arg(shown(stubPath), problem.empty()
                                                      ? QStringLiteral(": it carries data already.")
                                                      : QStringLiteral(": ") + fromStd(problem)));
    if (!icon.isEmpty()) {
        size_t at = 0, length = 0;
        if (!sfx::findIconResource(stub, &at, &length, &problem))
            return failWith(fromStd(problem));
        // The length is compared first, since the reads and the copy below count on 744 bytes from
        // `at`.
        if (length != size_t(kImageSize) || sfx::get32(&stub[at]) != uint32_t(kHeaderSize) ||
            sfx::get32(&stub[at + 4]) != uint32_t(kIconSide) || sfx::get16(&stub[at + 14]) != 4)
            return failWith(QStringLiteral("The self-extractor stub's own icon is not a 32x32 "
                                           "image of 16 colours, so it cannot be replaced."));
        std::memcpy(&stub[at], icon.constData(), size_t(kImageSize));
    }

    sfx::SfxConfig config;
    config.caption = options.caption.toStdString();
    config.message = options.message.toStdString();
    config.commandLine = options.commandLine.toStdString();
    config.overwrite = options.overwrite == SfxOverwrite::Always  ? sfx::OverwriteMode::Always
                       : options.overwrite == SfxOverwrite::Never ? sfx::OverwriteMode::Never
                                                                  : sfx::OverwriteMode::Confirm;
    // Encoded before the zip's tail is shifted, because the block's size is part of the shift.
    std::vector<uint8_t> block;
    if (!sfx::encodeConfig(config, &block, &problem))
        return failWith(fromStd(problem));

    // The zip: everything before its central directory is copied as it is, the directory and
    // end records with every offset moved past the stub and the options.
    QFile zip;
    QString zipReason;
    if (!openRegularFile(zip, zipPath, &zipReason))
        return failWith(
            QStringLiteral("The archive %1 cannot be read: %2.").arg(shown(zipPath), zipReason));
    FileSource zipSource(zip);
    sfx::ZipLayout layout;
    if (!sfx::locateZip(zipSource, &layout, &problem))
        return failWith(QStringLiteral("%1 is not a usable zip archive: %2")
                            .arg(shown(zipPath), fromStd(problem)));
    // Only this part is held in memory and changed; the file data before it may be large and is
    // streamed later.
    std::vector<uint8_t> tail(size_t(zipSource.size() - layout.tailStart()));
    if (!zipSource.readAt(layout.tailStart(), tail.data(), tail.size()))
        return failWith(QStringLiteral("The archive %1 cannot be read.").arg(shown(zipPath)));
    // The zip will start after the stub and the block, so each offset grows by their sizes: with a
    // stub of 100000 bytes and a block of 300, an entry at 0 is then found at 100300.
    if (!sfx::shiftZipTail(tail, layout, stub.size() + block.size(), &problem))
        return failWith(fromStd(problem));
    if (stopped())
        return failWith(cancelled);

    // From here on, a return before finish succeeds destroys `out`, which deletes the partial
    // file.
    ProgramFile out(partPath, exePath);
    if (!out.create(QFileInfo::exists(exePath) ? exePath : zipPath, error))
        return false;
    if (!out.write(reinterpret_cast<const char*>(stub.data()), qint64(stub.size()), error) ||
        !out.write(reinterpret_cast<const char*>(block.data()), qint64(block.size()), error))
        return false;
    // Finding the layout and reading the tail moved the position, and the copy needs the zip's
    // first byte.
    if (!zip.seek(0))
        return failWith(QStringLiteral("The archive %1 cannot be read.").arg(shown(zipPath)));
    // Counts the bytes before the tail, which must not be copied in its old form. With 2.5 MiB to
    // go, full reads bring 1 MiB, 1 MiB and the last half; a shorter read just takes another turn.
    qint64 remaining = qint64(layout.tailStart());
    QByteArray chunk;
    while (remaining > 0) {
        if (stopped())
            return failWith(cancelled);
        chunk = zip.read(qMin<qint64>(remaining, 1 << 20));
        // Empty means an error or a file that became shorter; without this test the loop would
        // never end.
        if (chunk.isEmpty())
            return failWith(QStringLiteral("The archive %1 cannot be read.").arg(shown(zipPath)));
        if (!out.write(chunk.constData(), chunk.size(), error))
            return false;
        remaining -= chunk.size();
    }
    if (!out.write(reinterpret_cast<const char*>(tail.data()), qint64(tail.size()), error))
        return false;
    return out.finish(error);
}

// An empty list means no refused names only if `error` is empty too. It is not cleared here, so
// the caller has to pass an empty string, as ConvertSFX does.
QStringList namesTheSelfExtractorRefuses(const QString& zipPath, QString* error) {
    QStringList refused;
    QFile zip;
    QString reason;
    std::string problem;
    sfx::ZipLayout layout;
    std::vector<sfx::ZipEntry> entries;
    if (!openRegularFile(zip, zipPath, &reason)) {
        *error = QStringLiteral("The archive %1 cannot be read: %2.").arg(shown(zipPath), reason);
        return refused;
    }
    FileSource source(zip);
    if (!sfx::locateZip(source, &layout, &problem) ||
        !sfx::readCentralDirectory(source, layout, &entries, &problem)) {
        *error = QStringLiteral("%1 is not a usable zip archive: %2")
                     .arg(shown(zipPath), fromStd(problem));
        return refused;
    }
    for (const sfx::ZipEntry& entry : entries) {
        std::string why;
        if (!sfx::checkEntryName(entry.name, nullptr, &why))
            refused << QStringLiteral("\"%1\" (%2)")
                           .arg(printableText(QByteArrayView(entry.name.data(),
                                                             qsizetype(entry.name.size()))),
                                fromStd(why));
    }
    return refused;
}

// With 23 names the text holds 20 lines and then "and 3 more"; with 20 or fewer, mid returns the
// whole list and no last line is added.
QString listedNames(const QStringList& names) {
    constexpr int kListed = 20;
    QString text = names.mid(0, kListed).join(QStringLiteral("\r\n"));
    if (names.size() > kListed)
        text += QStringLiteral("\r\nand %1 more").arg(names.size() - kListed);
    return text;
}

QString refusedNamesText(const QStringList& refused) {
    return QStringLiteral("Windows does not allow these names, so the self-extractor would refuse "
                          "them on every player's machine:\r\n") +
           listedNames(refused);
}

} // namespace tolvex
