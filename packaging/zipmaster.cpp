#include "packaging/zipmaster.h"

#include "core/filebytes.h"
#include "core/pathresolver.h"
#include "core/platform.h"
#include "core/stopsignal.h"
#include "packaging/deflateworkers.h"
#include "packaging/pakwriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <zip.h>

#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

namespace tolvex {

QStringList defaultStoreSuffixes() {
    return {"gif", "png", "z",   "zip", "zoo", "arc", "lzh",  "arj", "taz",
            "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
}

QString archiveEntryName(const QString& spec, bool withDirs) {
    QString path = spec;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u':'))
        return QString();
    const std::optional<QStringList> kept = pathPartsWithin(path);
    if (!kept || kept->isEmpty())
        return QString();
    return withDirs ? kept->join(u'/') : kept->last();
}

void ZipMaster::report(ProgressType type, const QString& fileName, qint64 size) const {
    if (OnProgress)
        OnProgress(type, fileName, size);
}

namespace {

// Bytes are reported in steps of this size, and at the end of each file.
constexpr qint64 kReportStep = 64 * 1024;

// The libzip callback of a data source: the commands every source here answers alike, the rest
// by the source's own `answer`.
template <class Source>
zip_int64_t sourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<Source*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return self->open();
    case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        self->close();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        delete self;
        return 0;
    default:
        return self->answer(command, data, length);
    }
}

// A libzip source over `state`, which it owns from then on; on failure `state` is freed and
// `error` says why.
template <class Source> zip_source_t* createSource(Source* state, zip_error_t* error) {
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function_create(&sourceCallback<Source>, state, error);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

// A libzip data source that reads one file and reports what it reads to the component.
struct FileSource {
    ZipMaster* owner;
    FileToAdd file;
    QFile input;
    qint64 unreported = 0;
    bool endReported = false;
    zip_error_t error;

    zip_int64_t answer(zip_source_cmd_t command, void* data, zip_uint64_t) {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(file.size);
            st->mtime = file.mtime;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    void close() { input.close(); }

    zip_int64_t open() {
        if (owner->cancelRequested())
            return fail(ZIP_ER_CANCELLED);
        // A file swapped for a FIFO or a device since it was found is not read.
        if (!openRegularFile(input, file.path, nullptr, QIODevice::Unbuffered))
            return fail(ZIP_ER_OPEN);
        unreported = 0;
        endReported = false;
        owner->report(ProgressFileStart, file.entryName, file.size);
        return 0;
    }

    zip_int64_t read(char* data, zip_uint64_t length) {
        if (owner->cancelRequested())
            return fail(ZIP_ER_CANCELLED);
        const qint64 got = input.read(data, qint64(qMin<zip_uint64_t>(length, 1u << 30)));
        if (got < 0)
            return fail(ZIP_ER_READ);
        unreported += got;
        // A zero-size file still gets one report, so that its bar fills.
        if (unreported >= kReportStep || (got == 0 && !endReported)) {
            endReported = got == 0;
            owner->report(ProgressBytes, QString(), unreported);
            unreported = 0;
        }
        return got;
    }

    zip_int64_t fail(int code) {
        if (code != ZIP_ER_CANCELLED)
            owner->noteUnreadable(file.path);
        zip_error_set(&error, code, code == ZIP_ER_CANCELLED ? 0 : EIO);
        return -1;
    }
};

// A libzip data source that hands over one file as the workers deflated it, with its method,
// sizes and CRC, so that libzip copies the bytes as they are. It reports progress as the file
// source does: the file's start, then its bytes in the same steps.
struct DeflatedSource {
    DeflatedSource(ZipMaster* owner, const FileToAdd& file, DeflateWorkers* workers, int index,
                   std::uint16_t bitFlags)
        : owner(owner), file(file), workers(workers), index(index), bitFlags(bitFlags) {}

    ZipMaster* owner;
    FileToAdd file;
    DeflateWorkers* workers;
    int index;              // among the files the workers deflate
    std::uint16_t bitFlags; // libzip's flags for the level: deflated at maximum, fast or normal
    DeflateWorkers::Chunk chunk; // being copied to libzip
    size_t offset = 0;
    qint64 seen = 0;     // bytes of the file deflated, as far as the writer knows
    qint64 reported = 0; // of those, reported
    bool ended = false;
    bool endReported = false;
    std::uint32_t crc = 0;
    zip_error_t error{};

    zip_int64_t answer(zip_source_cmd_t command, void* data, zip_uint64_t length) {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(ended ? seen : file.size);
            st->mtime = file.mtime;
            st->comp_method = ZIP_CM_DEFLATE;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
            if (ended) { // libzip asks again once it has copied the bytes
                st->crc = crc;
                st->valid |= ZIP_STAT_CRC;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            if (length < sizeof(zip_file_attributes_t)) {
                zip_error_set(&error, ZIP_ER_INVAL, 0);
                return -1;
            }
            // What libzip's own deflating says of an entry.
            auto* attributes = static_cast<zip_file_attributes_t*>(data);
            attributes->valid |=
                ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
            attributes->version_needed = 20;
            attributes->general_purpose_bit_mask = 0x0006;
            attributes->general_purpose_bit_flags = bitFlags;
            return sizeof(*attributes);
        }
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    void close() {
        // libzip frees its sources only when the archive is closed; the buffer goes back now.
        workers->giveBack(chunk);
        offset = 0;
    }

    zip_int64_t open() {
        if (owner->cancelRequested())
            return fail(ZIP_ER_CANCELLED);
        if (!workers->waitOpened(index))
            return fail(ZIP_ER_OPEN);
        workers->giveBack(chunk);
        offset = 0;
        seen = reported = 0;
        ended = endReported = false;
        owner->report(ProgressFileStart, file.entryName, file.size);
        return 0;
    }

    zip_int64_t read(char* data, zip_uint64_t length) {
        for (;;) {
            if (owner->cancelRequested())
                return fail(ZIP_ER_CANCELLED);
            if (offset < chunk.size) {
                const size_t n = size_t(qMin<zip_uint64_t>(length, chunk.size - offset));
                std::memcpy(data, chunk.data.get() + offset, n);
                offset += n;
                return zip_int64_t(n);
            }
            if (ended) {
                // The rest of the file, also none at all, so that its bar fills.
                if (!endReported) {
                    endReported = true;
                    owner->report(ProgressBytes, QString(), seen - reported);
                    reported = seen;
                }
                return 0;
            }
            const DeflateWorkers::Piece piece = workers->take(index, seen, chunk);
            offset = 0;
            seen = piece.inputDone;
            // The workers may be blocks ahead; a Cancel() from any of these reports ends them.
            while (seen - reported >= kReportStep && !owner->cancelRequested()) {
                owner->report(ProgressBytes, QString(), kReportStep);
                reported += kReportStep;
            }
            switch (piece.state) {
            case DeflateWorkers::State::Done:
                ended = true;
                crc = piece.crc;
                break;
            case DeflateWorkers::State::ReadFailed:
                return fail(ZIP_ER_READ);
            case DeflateWorkers::State::NoMemory:
                return fail(ZIP_ER_MEMORY);
            case DeflateWorkers::State::Cancelled:
                return fail(ZIP_ER_CANCELLED);
            default:
                break;
            }
        }
    }

    zip_int64_t fail(int code) {
        if (code == ZIP_ER_READ || code == ZIP_ER_OPEN)
            owner->noteUnreadable(file.path);
        zip_error_set(&error, code, code == ZIP_ER_CANCELLED || code == ZIP_ER_MEMORY ? 0 : EIO);
        return -1;
    }
};

// libzip's general purpose flags for a deflate level.
std::uint16_t deflateBitFlags(int level) {
    return level < 3 ? 2 << 1 : level > 7 ? 1 << 1 : 0;
}

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

bool isStoredSuffix(const QString& name, const QStringList& suffixes) {
    const QString suffix = QFileInfo(name).suffix();
    return !suffix.isEmpty() && suffixes.contains(suffix, Qt::CaseInsensitive);
}

} // namespace

QList<FileToAdd> ZipMaster::takeFilesToAdd(qint64* totalSize) {
    QStringList specs;
    specs.swap(FSpecArgs);
    SuccessCnt = 0;
    Cancelled = false;
    ErrorMessage.clear();
    m_cancel = false;
    m_unreadable.clear();

    PathResolver resolver;
    QList<FileToAdd> files;
    *totalSize = 0;
    const bool withDirs = AddOptions & AddDirNames;
    for (const QString& spec : specs) {
        QString entryName = archiveEntryName(spec, withDirs);
        if (withDirs && (AddOptions & AddBelowFirstDir))
            entryName = entryName.section(u'/', 1);
        if (entryName.isEmpty())
            continue;
        const QString found = resolver.resolve(RootDir, spec);
        const QFileInfo info(found);
        if (found.isEmpty() || !info.isFile())
            continue;
        files.append(
            {found, entryName, info.size(), time_t(info.lastModified().toSecsSinceEpoch())});
        *totalSize += info.size();
    }
    return files;
}

bool ZipMaster::AddPak() {
    qint64 totalSize = 0;
    const QList<FileToAdd> files = takeFilesToAdd(&totalSize);
    QList<PakMember> members;
    for (const FileToAdd& file : files)
        members.append({file.path, file.entryName, file.size});
    auto finish = [this](bool ok, const QString& error) {
        if (!ok)
            ErrorMessage = error;
        report(ProgressBatchEnd, QString(), 0);
        return ok;
    };
    // Refused before a byte is written: the engine would read such a name past its field.
    const QStringList tooLong = namesAPakCannotHold(members);
    if (!tooLong.isEmpty())
        return finish(false, QStringLiteral("A pak holds names of at most %1 characters; these "
                                            "are longer:\r\n%2")
                                 .arg(kMaxPakNameBytes)
                                 .arg(tooLong.join(QStringLiteral("\r\n"))));
    if (ZipFileName.isEmpty())
        return finish(false, QStringLiteral("No archive name was given."));
    QString error;
    if (!writePak(*this, ZipFileName, members, &error)) {
        Cancelled = m_cancel;
        return finish(false, Cancelled ? QStringLiteral("Packing was cancelled.") : error);
    }
    SuccessCnt = members.size();
    return finish(true, QString());
}

bool ZipMaster::Add() {
    // Find the files first: the count and the total come before any bytes.
    qint64 totalSize = 0;
    const QList<FileToAdd> files = takeFilesToAdd(&totalSize);
    report(ProgressFileCount, QString(), files.size());
    report(ProgressTotalSize, QString(), totalSize);

    auto finish = [this](bool ok, const QString& error) {
        if (!ok)
            ErrorMessage = error;
        report(ProgressBatchEnd, QString(), 0);
        return ok;
    };
    if (files.isEmpty())
        return finish(true, QString());
    if (ZipFileName.isEmpty())
        return finish(false, QStringLiteral("No archive name was given."));

    int openError = 0;
    zip_t* archive =
        zip_open(platform::libraryPath(ZipFileName).constData(), ZIP_CREATE, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return finish(false, QStringLiteral("Cannot open the archive %1: %2")
                                 .arg(QDir::toNativeSeparators(ZipFileName), text));
    }

    // Files to compress are deflated by workers, one per core, while libzip writes the archive
    // in list order; files stored as they are go to libzip directly.
    const int level = qBound(1, AddCompLevel, 9);
    QList<bool> stored;
    QStringList toDeflate;
    for (const FileToAdd& file : files) {
        stored << (AddCompLevel <= 0 || isStoredSuffix(file.entryName, AddStoreSuffixes));
        if (!stored.last())
            toDeflate << file.path;
    }
    std::unique_ptr<DeflateWorkers> workers;
    if (!toDeflate.isEmpty()) {
        const int threads = AddThreads > 0 ? AddThreads : QThread::idealThreadCount();
        QString problem;
        try {
            workers = std::make_unique<DeflateWorkers>(
                toDeflate, level, int(qMin<qsizetype>(threads, toDeflate.size())),
                AddMaxBytesInFlight, m_cancel);
        } catch (const std::system_error& e) {
            problem = QString::fromLocal8Bit(e.what());
        } catch (const std::bad_alloc&) {
            problem = QStringLiteral("Malloc failure"); // libzip's words for the same
        }
        if (!workers) {
            zip_discard(archive);
            return finish(false, QStringLiteral("Cannot start deflating: %1").arg(problem));
        }
    }

    int deflated = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FileToAdd& file = files[i];
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            stored[i] ? createSource(new FileSource{this, file, {}, 0, false, {}}, &error)
                      : createSource(new DeflatedSource(this, file, workers.get(), deflated++,
                                                        deflateBitFlags(level)),
                                     &error);
        if (!source) {
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            zip_discard(archive);
            return finish(false, text);
        }
        zip_error_fini(&error);
        const zip_int64_t index = zip_file_add(archive, file.entryName.toUtf8().constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            const QString text = QString::fromLocal8Bit(zip_strerror(archive));
            zip_discard(archive);
            return finish(false, QStringLiteral("Cannot add %1: %2").arg(file.entryName, text));
        }
        // A deflated file keeps the default method, so that libzip takes it as it comes.
        if (stored[i])
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }

    // The data is read and written here; libzip writes a temporary file beside the archive
    // and renames it over the archive only when everything was written.
    if (zip_close(archive) != 0) {
        Cancelled = m_cancel;
        const QString text = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        if (Cancelled)
            return finish(false, QStringLiteral("Packing was cancelled."));
        if (!m_unreadable.isEmpty())
            return finish(false, QStringLiteral("Cannot read %1; the archive %2 was not written.")
                                     .arg(QDir::toNativeSeparators(m_unreadable),
                                          QDir::toNativeSeparators(ZipFileName)));
        return finish(false, QStringLiteral("Cannot write the archive %1: %2")
                                 .arg(QDir::toNativeSeparators(ZipFileName), text));
    }
    SuccessCnt = files.size();
    return finish(true, QString());
}

bool ZipMaster::ConvertSFX() {
    ErrorMessage.clear();
    Cancelled = false;
    const QFileInfo zipInfo(ZipFileName);
    if (!zipInfo.isFile()) {
        ErrorMessage = QStringLiteral("The archive %1 does not exist.")
                           .arg(QDir::toNativeSeparators(ZipFileName));
        return false;
    }
    // The stub refuses such entries on every player's machine: refused here, before anything is
    // written, with the zip kept.
    QString listError;
    const QStringList refused = namesTheSelfExtractorRefuses(ZipFileName, &listError);
    if (!listError.isEmpty() || !refused.isEmpty()) {
        ErrorMessage = listError.isEmpty() ? refusedNamesText(refused) : listError;
        return false;
    }
    if (SFXPath.isEmpty() || !QFileInfo(SFXPath).isFile()) {
        ErrorMessage = QStringLiteral("The self-extractor stub %1 was not found.")
                           .arg(QDir::toNativeSeparators(SFXPath));
        return false;
    }
    if (!SFXIcon.isEmpty()) {
        const QString problem = checkSfxIcon(SFXIcon);
        if (!problem.isEmpty()) {
            ErrorMessage = problem;
            return false;
        }
    }
    const QString exePath =
        zipInfo.dir().filePath(zipInfo.completeBaseName() + QStringLiteral(".exe"));
    if (QFileInfo(exePath) == zipInfo) {
        ErrorMessage =
            QStringLiteral("The archive %1 already has the name of the program to be made.")
                .arg(QDir::toNativeSeparators(ZipFileName));
        return false;
    }

    SfxOptions options;
    options.caption = SFXCaption;
    options.message = SFXMessage;
    options.commandLine = SFXCommandLine;
    options.overwrite = SFXOverWriteMode;
    options.iconPath = SFXIcon;

    // Build the program under a temporary name so that an existing one stays until the new one
    // is complete.
    const QString partPath = temporarySibling(exePath);
    QString error;
    const auto stop = [this] { return cancelRequested(); };
    if (!writeSfxProgramAs(SFXPath, ZipFileName, partPath, exePath, options, &error, stop)) {
        Cancelled = cancelRequested();
        ErrorMessage =
            error.isEmpty() ? QStringLiteral("The self-extractor could not be written.") : error;
        return false;
    }
    if (QFileInfo::exists(exePath) && !discardFile(exePath)) {
        removeTemporary(partPath);
        ErrorMessage = QStringLiteral("The existing program %1 could not be removed.")
                           .arg(QDir::toNativeSeparators(exePath));
        return false;
    }
    if (!replaceFile(partPath, exePath, &error)) {
        removeTemporary(partPath);
        ErrorMessage = error;
        return false;
    }
    discardFile(ZipFileName); // the program holds everything the zip held
    ZipFileName = exePath;
    return true;
}

bool discardFile(const QString& path) {
    if (platform::moveToTrash(path))
        return true;
    QFile::remove(path);
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
}

namespace {
constexpr char kPartMarker[] = ".part-";

// A tag of this machine in the temporaries' names: a process id says nothing about a run on
// another machine writing into the same shared folder.
QString hostTag() {
    return QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Md5)
            .toHex()
            .left(8));
}

// Removes what killed runs (kill -9, a file-size limit, a second signal) left in the folder of
// `path`, whatever archive they were writing: regular files, not links, named exactly as
// temporarySibling names them on this machine (or as libzip names its own temporary of one),
// owned by the user, whose process is gone.
void removeStaleTemporaries(const QString& path) {
    const QDir dir = QFileInfo(path).dir();
    // Ours, and the one libzip makes beside it while it writes: "NAME.XXXXXX" (mkstemp), on
    // Windows "NAME.%08x".
#ifdef Q_OS_WIN
    constexpr char kAddsOwn[] = "\\.[0-9a-f]{8}";
#else
    constexpr char kAddsOwn[] = "\\.[A-Za-z0-9]{6}";
#endif
    static const QRegularExpression pattern(
        QStringLiteral("\\A.+%1(\\d+)-%2-[0-9a-f]{8}(?:%3)?\\z")
            .arg(QRegularExpression::escape(QLatin1String(kPartMarker)), hostTag(),
                 QLatin1String(kAddsOwn)));
    // No name filter: its wildcards would read "[" or "?" in the archive's own name.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        const QString file = dir.filePath(name);
        if (ok && platform::isStaleTemporary(file, pid))
            QFile::remove(file);
    }
}
} // namespace

QString temporarySibling(const QString& path) {
    removeStaleTemporaries(path);
    const QString prefix = QStringLiteral("%1%2%3-%4-")
                               .arg(path, QLatin1String(kPartMarker))
                               .arg(platform::processId())
                               .arg(hostTag());
    for (;;) {
        const QString candidate =
            prefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                              QLatin1Char('0'));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            noteOwnTemporary(candidate);
            return candidate;
        }
    }
}

void removeTemporary(const QString& path) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
    forgetOwnTemporary(path);
}

int createTemporaryFile(const QString& temporary, const QString& modelPath, QString* error) {
    return platform::createExclusive(temporary, modelPath, error);
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    if (!platform::replaceFile(from, to, error))
        return false;
    forgetOwnTemporary(from);
    return true;
}

} // namespace tolvex
