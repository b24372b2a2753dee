// The Windows side of the platform seam (core/platform.h).
#include "core/platform.h"

#include <QDir>
#include <QFileInfo>

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>

namespace tolvex::platform {

namespace {

// The system's text for a Win32 error code, without its full stop and line end, as
// systemErrorText gives the C library's.
QString windowsErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed()
                          : QStringLiteral("Windows error %1").arg(code);
    LocalFree(buffer);
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

bool isSharingViolation(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The path for the wide Win32 calls: "\" between parts, and the "\\?\" form for one longer than
// the old limit, which the calls then take whole.
std::wstring nativePath(const QString& path) {
    QString native = QDir::toNativeSeparators(path);
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\?\\"))) {
        const QString absolute =
            QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        if (absolute.startsWith(QLatin1String("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2);
        else if (absolute.size() >= 2 && absolute[1] == u':')
            native = QStringLiteral("\\\\?\\") + absolute;
    }
    return native.toStdWString();
}

// Whether `part` (one part of a path) names a device whatever follows a dot: CON, PRN, AUX,
// NUL, COM0 to COM9, LPT0 to LPT9 (also with a superscript 1, 2 or 3), CONIN$ and CONOUT$.
// Windows drops blanks and dots at the end before it looks.
bool isDeviceName(const QString& part) {
    QString base = part.section(u'.', 0, 0);
    if (const qsizetype colon = base.indexOf(u':'); colon >= 0)
        base.truncate(colon);
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") ||
        base == QLatin1String("AUX") || base == QLatin1String("NUL") ||
        base == QLatin1String("CONIN$") || base == QLatin1String("CONOUT$"))
        return true;
    if (base.size() != 4 ||
        !(base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar last = base[3];
    return (last >= u'0' && last <= u'9') || last == QChar(0xB9) || last == QChar(0xB2) ||
           last == QChar(0xB3);
}

// Whether `path` leads to a device rather than a file: a part that is a device name, or the
// device namespace ("\\.\", "\\?\" but for a drive or a share).
bool namesDevice(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\.\\")))
        return true;
    QString rest = native;
    if (native.startsWith(QLatin1String("\\\\?\\"))) {
        rest = native.mid(4);
        const bool drive = rest.size() >= 2 && rest[0].isLetter() && rest[1] == u':';
        if (!drive && !rest.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive))
            return true;
    }
    const QStringList parts = rest.split(u'\\', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The drive ("C:") is no device.
        if (i == 0 && parts[i].size() == 2 && parts[i][1] == u':')
            continue;
        if (isDeviceName(parts[i]))
            return true;
    }
    return false;
}

// What the handle is open on.
EntryKind kindOfHandle(HANDLE handle) {
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return EntryKind::Other;
    return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::Directory
                                                            : EntryKind::File;
}

// The kind of what `attributes` describe at `path`, following a link to what it leads to.
EntryKind kindOf(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const HANDLE handle =
            CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return EntryKind::Missing; // a link that leads nowhere
        const EntryKind kind = kindOfHandle(handle);
        CloseHandle(handle);
        return kind;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::Directory : EntryKind::File;
}

// UTF-16 units as bytes, a lone surrogate as the three bytes UTF-8 would give it if it could.
QByteArray wtf8(const QString& name) {
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            out += QStringView(name).mid(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            out += char(0xE0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        } else {
            out += QStringView(name).mid(i, 1).toUtf8();
        }
    }
    return out;
}

bool hasLoneSurrogate(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (name[i].isSurrogate())
            return true;
    }
    return false;
}

// The user running us, and the owner the system gives the files we make (an elevated
// administrator's files belong to the Administrators group).
struct TokenSids {
    std::unique_ptr<char[]> user, owner;
    PSID userSid() const {
        return user ? reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid : nullptr;
    }
    PSID ownerSid() const {
        return owner ? reinterpret_cast<TOKEN_OWNER*>(owner.get())->Owner : nullptr;
    }
};

std::unique_ptr<char[]> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0)
        return nullptr;
    auto buffer = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token, kind, buffer.get(), size, &size))
        return nullptr;
    return buffer;
}

TokenSids currentSids() {
    TokenSids sids;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sids;
    sids.user = tokenInformation(token, TokenUser);
    sids.owner = tokenInformation(token, TokenOwner);
    CloseHandle(token);
    return sids;
}

// The attributes of a plain file at `path` (not a folder, link or device); none otherwise.
bool plainFileAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, data))
        return false;
    return !(data->dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

quint64 fileTimeValue(const FILETIME& time) {
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A handle of the C runtime for `handle`, which it owns from then on; -1 (and the handle closed)
// when there is none.
int runtimeDescriptor(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

// The access list of the regular file `path`, as a security descriptor to give another file.
struct AccessList {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    bool isProtected = false;
    ~AccessList() { LocalFree(descriptor); }
    bool read(const std::wstring& path) {
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
            return false;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (GetSecurityDescriptorControl(descriptor, &control, &revision))
            isProtected = control & SE_DACL_PROTECTED;
        return true;
    }
};

} // namespace

int openRegularFile(const QString& path, FileReadStatus& status, QString* reason, qint64* size,
                    bool /*blocking: a disk file never blocks*/) {
    auto fail = [&status, reason](FileReadStatus failure, const QString& why) {
        status = failure;
        if (reason)
            *reason = why;
        return -1;
    };
    if (path.isEmpty())
        return fail(FileReadStatus::Missing, QStringLiteral("it does not exist"));
    // A device is never opened: opening one may already do something (a serial port, a
    // console), and reading it may not end.
    if (namesDevice(path))
        return fail(FileReadStatus::NotRegular, QStringLiteral("it is not a regular file"));
    const std::wstring native = nativePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
            code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH)
            return fail(FileReadStatus::Missing, QStringLiteral("it does not exist"));
        return fail(FileReadStatus::Unreadable, windowsErrorText(code));
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return fail(FileReadStatus::NotRegular, QStringLiteral("it is a folder"));
    // Others may go on writing or removing the file, as on POSIX.
    const HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return fail(FileReadStatus::Missing, QStringLiteral("it does not exist"));
        if (isSharingViolation(code))
            return fail(
                FileReadStatus::Unreadable,
                QStringLiteral("another program has it open (%1)").arg(windowsErrorText(code)));
        return fail(FileReadStatus::Unreadable, windowsErrorText(code));
    }
    // The handle's own type decides: a pipe or a device swapped in after the look above is not
    // read.
    const EntryKind kind = kindOfHandle(handle);
    if (kind != EntryKind::File) {
        CloseHandle(handle);
        return fail(FileReadStatus::NotRegular, kind == EntryKind::Directory
                                                    ? QStringLiteral("it is a folder")
                                                    : QStringLiteral("it is not a regular file"));
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle, &length)) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        return fail(FileReadStatus::Unreadable, windowsErrorText(code));
    }
    const int fd = runtimeDescriptor(handle, _O_RDONLY);
    if (fd < 0)
        return fail(FileReadStatus::Unreadable, systemErrorText(errno));
    if (size)
        *size = length.QuadPart;
    status = FileReadStatus::Ok;
    return fd;
}

qint64 readSome(int fd, char* data, qint64 count, QString* reason) {
    const int got = _read(fd, data, unsigned(qMin<qint64>(count, INT_MAX)));
    if (got < 0 && reason)
        *reason = systemErrorText(errno);
    return got;
}

void closeFile(int fd) {
    _close(fd);
}

EntryKind entryKind(const QString& path) {
    if (path.isEmpty() || namesDevice(path))
        return path.isEmpty() ? EntryKind::Missing : EntryKind::Other;
    const std::wstring native = nativePath(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::Missing;
    return kindOf(native, attributes);
}

bool listFolder(const QString& dir,
                const std::function<void(const QString& name, EntryKind kind, bool nameable,
                                         const QByteArray& raw)>& found) {
    std::wstring nativeFolder = nativePath(dir);
    if (!nativeFolder.empty() && nativeFolder.back() != L'\\')
        nativeFolder.push_back(L'\\');
    const std::wstring search = nativeFolder + L'*';
    WIN32_FIND_DATAW data{};
    const HANDLE handle =
        FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND; // a drive's root with nothing on it
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const EntryKind kind = kindOf(nativeFolder + data.cFileName, data.dwFileAttributes);
        // The system names such a file, but no archive or list file can: it is kept out as a
        // name that is not UTF-8 is on POSIX.
        if (hasLoneSurrogate(name)) {
            const QByteArray raw = wtf8(name);
            found(QString::fromUtf8(raw), kind, false, raw);
        } else {
            found(name, kind, true, QByteArray());
        }
    } while (FindNextFileW(handle, &data));
    FindClose(handle);
    return true;
}

QByteArray libraryPath(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8();
}

bool setCurrentDirectory(const QString& dir) {
    if (!QDir::setCurrent(dir))
        return false;
    const QString native = QDir::toNativeSeparators(QDir::currentPath());
    if (native.size() >= 2 && native[1] == u':') {
        const wchar_t name[] = {L'=', wchar_t(native[0].toUpper().unicode()), L':', L'\0'};
        SetEnvironmentVariableW(name, reinterpret_cast<const wchar_t*>(native.utf16()));
    }
    return true;
}

qint64 processId() {
    return GetCurrentProcessId();
}

bool isOwnRegularFile(const QString& path) {
    if (namesDevice(path))
        return false;
    const std::wstring native = nativePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!plainFileAttributes(native, &data))
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const TokenSids sids = currentSids();
    const bool own = owner && ((sids.userSid() && EqualSid(owner, sids.userSid())) ||
                               (sids.ownerSid() && EqualSid(owner, sids.ownerSid())));
    LocalFree(descriptor);
    return own;
}

bool isStaleTemporary(const QString& path, qint64 pid) {
    if (pid <= 0 || pid > qint64(MAXDWORD) || pid == qint64(GetCurrentProcessId()) ||
        !isOwnRegularFile(path))
        return false;
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (!GetFileAttributesExW(nativePath(path).c_str(), GetFileExInfoStandard, &file))
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process; else not ours to see
    // Windows gives a process id out again soon: the writer is gone when the process of that id
    // has ended, or was started after the file was made.
    DWORD exitCode = 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    bool gone = GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    if (!gone && GetProcessTimes(process, &created, &exited, &kernel, &user))
        gone = fileTimeValue(created) > fileTimeValue(file.ftCreationTime);
    CloseHandle(process);
    return gone;
}

int createExclusive(const QString& path, const QString& modelPath, QString* error) {
    // The model's access list, so that the new file is readable by no one the old one kept out.
    AccessList model;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!modelPath.isEmpty() && plainFileAttributes(nativePath(modelPath), &data) &&
        model.read(nativePath(modelPath)))
        attributes.lpSecurityDescriptor = model.descriptor;
    // CREATE_NEW: never an existing file, never through a link. Others may read it, and our own
    // stop may remove it while it is open.
    const HANDLE handle =
        CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = windowsErrorText(GetLastError());
        return -1;
    }
    const int fd = runtimeDescriptor(handle, _O_WRONLY);
    if (fd < 0 && error)
        *error = systemErrorText(errno);
    return fd;
}

bool writeAll(int fd, const char* data, qint64 size, QString* error) {
    while (size > 0) {
        const int written = _write(fd, data, unsigned(qMin<qint64>(size, 1 << 20)));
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
    if (flush && _commit(fd) != 0) {
        if (error)
            *error = systemErrorText(errno);
        _close(fd);
        return false;
    }
    if (_close(fd) != 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    return true;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    const std::wstring nativeFrom = nativePath(from);
    const std::wstring nativeTo = nativePath(to);
    // What guards the old file guards the new one: its access list, and its read-only
    // attribute, which would otherwise refuse the replacement.
    WIN32_FILE_ATTRIBUTE_DATA old{};
    const bool replacing = plainFileAttributes(nativeTo, &old);
    if (replacing) {
        AccessList guard;
        if (guard.read(nativeTo))
            SetNamedSecurityInfoW(const_cast<wchar_t*>(nativeFrom.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION |
                                      (guard.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION),
                                  nullptr, nullptr, guard.dacl, nullptr);
    }
    const bool readOnly = replacing && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(nativeTo.c_str(), old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    // One rename that either happens whole or not at all, on the disk before it returns.
    if (MoveFileExW(nativeFrom.c_str(), nativeTo.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (readOnly)
            SetFileAttributesW(nativeTo.c_str(),
                               GetFileAttributesW(nativeTo.c_str()) | FILE_ATTRIBUTE_READONLY);
        return true;
    }
    DWORD code = GetLastError();
    if (readOnly)
        SetFileAttributesW(nativeTo.c_str(), old.dwFileAttributes);
    // A target open elsewhere without leave to delete it shows as access denied: asking for that
    // leave alone tells the two apart.
    if (code == ERROR_ACCESS_DENIED && replacing) {
        const HANDLE probe = CreateFileW(nativeTo.c_str(), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE && isSharingViolation(GetLastError()))
            code = ERROR_SHARING_VIOLATION;
        else if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
    }
    if (error) {
        if (isSharingViolation(code))
            *error = QStringLiteral("Cannot replace %1: another program has it open (%2)")
                         .arg(QDir::toNativeSeparators(to), windowsErrorText(code));
        else
            *error = QStringLiteral("Cannot rename %1 to %2: %3")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                              windowsErrorText(code));
    }
    return false;
}

bool moveToTrash(const QString& path) {
    // The shell's delete with undo is the recycle bin; the list of names ends in two NULs.
    std::wstring names =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    names.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = names.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted &&
           GetFileAttributesW(nativePath(path).c_str()) == INVALID_FILE_ATTRIBUTES;
}

QString userTemporaryFolder() {
    // Room for the 260 characters a path may have, and the end.
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1)
        return QString();
    QString dir = QString::fromWCharArray(buffer, int(length));
    // A drive's root keeps its backslash: "C:" alone would be that drive's current folder.
    while (dir.size() > 3 && (dir.endsWith(u'\\') || dir.endsWith(u'/')))
        dir.chop(1);
    return dir;
}

bool isTerminal(FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    // The line-clearing escape needs the console's terminal mode (Windows 10 and later).
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void writeText(FILE* stream, const QString& text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // A console shows the characters themselves whatever its code page.
        std::fflush(stream);
        const wchar_t* data = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, data, DWORD(qMin<qsizetype>(left, 16384)), &written,
                               nullptr) ||
                written == 0)
                return;
            data += written;
            left -= qsizetype(written);
        }
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void writeStandardStreamsAsGiven() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace tolvex::platform
