// The POSIX side of the platform seam (core/platform.h).
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tolvex::platform {

namespace {

// Why a file of this type is not read.
QString notRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("it is a folder")
                         : QStringLiteral("it is not a regular file");
}

EntryKind kindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    return S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
}

} // namespace

int openRegularFile(const QString& path, FileReadStatus& status, QString* reason, qint64* size,
                    bool blocking) {
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&status, reason](FileReadStatus failure, const QString& why) {
        status = failure;
        if (reason)
            *reason = why;
        return -1;
    };
    struct stat before {};
    if (path.isEmpty() || ::stat(native.constData(), &before) != 0)
        return errno == ENOENT || errno == ENOTDIR || path.isEmpty()
                   ? fail(FileReadStatus::Missing, QStringLiteral("it does not exist"))
                   : fail(FileReadStatus::Unreadable, systemErrorText(errno));
    if (!S_ISREG(before.st_mode))
        return fail(FileReadStatus::NotRegular, notRegularReason(before.st_mode));
    // Non-blocking, so that a FIFO swapped in after the check cannot hold the open; no
    // controlling terminal from a device either. The descriptor's own type decides.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable,
                    systemErrorText(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const mode_t type = opened.st_mode;
        ::close(fd);
        return fail(FileReadStatus::NotRegular, notRegularReason(type));
    }
    if (blocking) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (size)
        *size = opened.st_size;
    status = FileReadStatus::Ok;
    return fd;
}

qint64 readSome(int fd, char* data, qint64 count, QString* reason) {
    ssize_t got;
    do
        got = ::read(fd, data, size_t(count));
    while (got < 0 && errno == EINTR);
    if (got < 0 && reason)
        *reason = systemErrorText(errno);
    return got;
}

void closeFile(int fd) {
    ::close(fd);
}

EntryKind entryKind(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return EntryKind::Missing;
    return kindOf(st);
}

bool listFolder(const QString& dir,
                const std::function<void(const QString& name, EntryKind kind, bool nameable,
                                         const QByteArray& raw)>& found) {
    DIR* handle = ::opendir(QFile::encodeName(dir).constData());
    if (!handle)
        return false;
    while (const dirent* entry = ::readdir(handle)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_DIR:
            kind = EntryKind::Directory;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // A link counts as what it points to; one that leads nowhere is still an entry.
            struct stat st;
            if (::fstatat(::dirfd(handle), name, &st, 0) == 0)
                kind = kindOf(st);
            break;
        }
        default:
            break;
        }
        // A name Qt cannot carry (not valid UTF-8) cannot be opened through the decoded text.
        const QString decoded = QFile::decodeName(name);
        if (QFile::encodeName(decoded) != QByteArrayView(name))
            found(decoded, kind, false, QByteArray(name));
        else
            found(decoded, kind, true, QByteArray());
    }
    ::closedir(handle);
    return true;
}

QByteArray libraryPath(const QString& path) {
    return QFile::encodeName(path);
}

bool setCurrentDirectory(const QString& dir) {
    return QDir::setCurrent(dir);
}

qint64 processId() {
    return ::getpid();
}

bool isOwnRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

bool isStaleTemporary(const QString& path, qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid() ||
        !isOwnRegularFile(path))
        return false;
    // Only a process that is gone: one that lives (or belongs to someone we may not signal) may
    // still be writing.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int createExclusive(const QString& path, const QString& modelPath, QString* error) {
    mode_t mode = 0666; // a new file's, less the umask
    struct stat model {};
    const bool modelled = !modelPath.isEmpty() &&
                          ::stat(QFile::encodeName(modelPath).constData(), &model) == 0 &&
                          S_ISREG(model.st_mode);
    if (modelled)
        mode = model.st_mode & 0777;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error)
            *error = systemErrorText(errno);
        return -1;
    }
    if (modelled) {
        // The umask only ever took bits away; now the model's exactly, owner first, as a change
        // of owner clears the set-id bits. Only root may give a file away (EPERM: it stays ours).
        if (model.st_uid != ::geteuid() || model.st_gid != ::getegid()) [[maybe_unused]]
            const int given = ::fchown(fd, model.st_uid, model.st_gid);
        ::fchmod(fd, mode);
    }
    return fd;
}

bool writeAll(int fd, const char* data, qint64 size, QString* error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 20)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (error)
                *error = systemErrorText(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool finishFile(int fd, bool flush, QString* error) {
    if (flush && ::fsync(fd) != 0 && errno != EINVAL) {
        if (error)
            *error = systemErrorText(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    return true;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    // The new file takes the old one's mode (and owner, where we may give it away), so that a
    // replaced archive is no more open than it was; a link's target decides, as it holds what
    // the user protected.
    const QByteArray nativeFrom = QFile::encodeName(from);
    struct stat old {};
    if (::stat(QFile::encodeName(to).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        struct stat now {};
        if (::lstat(nativeFrom.constData(), &now) == 0 && S_ISREG(now.st_mode)) {
            // Only root may give a file away (EPERM otherwise: it stays ours, with the old mode).
            if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) [[maybe_unused]]
                const int given = ::lchown(nativeFrom.constData(), old.st_uid, old.st_gid);
            // After the owner: a change of owner clears the set-id bits.
            ::chmod(nativeFrom.constData(), old.st_mode & 07777);
        }
    }
    std::error_code code;
    std::filesystem::rename(nativeFrom.toStdString(), QFile::encodeName(to).toStdString(), code);
    if (code) {
        if (error)
            *error = QStringLiteral("Cannot rename %1 to %2: %3")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                              QString::fromLocal8Bit(code.message().c_str()));
        return false;
    }
    return true;
}

bool moveToTrash(const QString& path) {
    // The trash lives in the user's data directory, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(path);
}

QString userTemporaryFolder() {
    QString dir = qEnvironmentVariable("TMPDIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
        dir.chop(1);
    return dir;
}

bool isTerminal(FILE* stream) {
    return ::isatty(::fileno(stream));
}

void writeText(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void writeStandardStreamsAsGiven() {}

} // namespace tolvex::platform
