// The self-extractor: reads the options and the zip archive appended to its own file, asks what
// the options say, extracts into the chosen folder and runs the command afterwards.
//
//   NAME.exe            the message box (when set), then the extraction window
//   NAME.exe /auto DIR  extracts into DIR with no window; exit 0 only when all was extracted,
//                       else each failure on standard error

#include "resource.h"

#include "../core/entrypath.h"
#include "../core/extraction.h"
#include "../core/sfxconfig.h"

// windows.h comes first: the other Win32 headers build on it.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

using namespace tolvex;

namespace {

using sfx::OverwriteAnswer;

HINSTANCE g_instance;

// Asks for the length first, then converts into a string of that size. The empty case returns
// early because the API treats a length of 0 as an error. As the length is passed explicitly, no
// terminator is counted or needed.
std::wstring widen(const std::string& text) {
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n);
    return out;
}

// The reverse of `widen`, with the same two calls and the same early return for empty text.
std::string narrow(const std::wstring& text) {
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Collects digits from the lowest up, each put in front of the last: 42 gives "2", then "42". The
// test at the bottom of the loop makes 0 come out as "0" instead of nothing.
std::wstring decimal(uint64_t value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + value % 10));
        value /= 10;
    } while (value);
    return digits;
}

// Takes the code as an argument, so callers must fetch it before another API call can overwrite
// it. The system's text loses its line break and full stop because callers put it inside
// parentheses or add their own stop; with no text for the code the result reads like "error 5".
std::string systemError(DWORD code) {
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? buffer : L"";
    // The buffer was allocated by FormatMessageW and has to go back through LocalFree, which
    // accepts null if the call failed.
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : narrow(text);
}

// Owns the handle it is given and closes it at the end. The size is read once; if that fails it is
// 0, and then any read of one byte or more is refused.
class FileSource : public sfx::ByteSource {
public:
    explicit FileSource(HANDLE file) : m_file(file) {
        LARGE_INTEGER size;
        m_size = GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
    }
    ~FileSource() override { CloseHandle(m_file); }
    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, void* buffer, size_t count) override {
        // The offset is tested first so that the subtraction cannot wrap.
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* p = static_cast<char*>(buffer);
        while (count) {
            // The position travels with each request, split into two 32-bit halves, so a read does
            // not depend on where an earlier one left the file pointer.
            OVERLAPPED at{};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            // ReadFile takes a 32-bit count, so large requests are cut into pieces of at most 256
            // MB.
            const DWORD want = DWORD(count > 0x10000000 ? 0x10000000 : count);
            DWORD got = 0;
            // A successful read of 0 bytes means the end of the file; without this test the loop
            // would never finish.
            if (!ReadFile(m_file, p, want, &got, &at) || got == 0)
                return false;
            p += got;
            offset += got;
            count -= got;
        }
        return true;
    }

private:
    HANDLE m_file;
    uint64_t m_size = 0;
};

// A temporary file being written; it knows its own name, which is made up when it is created.
class FileSink : public sfx::ByteSink {
public:
    FileSink(HANDLE file, std::wstring path) : m_file(file), m_path(std::move(path)) {}
    ~FileSink() override { close(); }
    bool write(const void* data, size_t count) override {
        const auto* p = static_cast<const char*>(data);
        while (count) {
            DWORD done = 0;
            // A write may take fewer bytes than asked, hence the loop; one that takes none counts
            // as a failure, so the loop cannot spin.
            if (!WriteFile(m_file, p, DWORD(count), &done, nullptr) || done == 0)
                return false;
            p += done;
            count -= done;
        }
        return true;
    }
    // Closes at most once, as the handle is then marked invalid. commitFile can thus read the
    // result itself, and the destructor's later call does nothing.
    bool close() {
        if (m_file == INVALID_HANDLE_VALUE)
            return true;
        const bool ok = CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        return ok;
    }
    HANDLE handle() const { return m_file; }
    const std::wstring& path() const { return m_path; }

private:
    HANDLE m_file;
    std::wstring m_path;
};

// The destination folder; entries go to a temporary file beside their place first, so a
// damaged entry never replaces a good file.
class FolderTarget : public sfx::ExtractTarget {
public:
    explicit FolderTarget(std::wstring folder) : m_folder(std::move(folder)) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Mixes the clock counter with the process id so that two runs into the same folder are
        // unlikely to try the same tags.
        m_tagState = uint64_t(now.QuadPart) ^ uint64_t(GetCurrentProcessId()) << 32;
    }

    // The longest path used for a file is its temporary's.
    bool canHold(const std::string& path, std::string* reason) override {
        if (full(path).size() + kTemporarySuffixLength <= sfx::kMaxWindowsPath)
            return true;
        *reason = "its path in the destination is longer than Windows allows (32,767 "
                  "characters)";
        return false;
    }
    bool fileExists(const std::string& path) override {
        // True for whatever has this name, a folder as well as a file.
        return GetFileAttributesW(full(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Creates each level in turn, parents first: "a/b" creates "a" and then "a/b". An empty path
    // stands for the destination folder itself.
    bool makeDirectories(const std::string& path, std::string* error) override {
        for (size_t i = 0; i <= path.size(); ++i) {
            if (i < path.size() && path[i] != '/')
                continue;
            const std::wstring dir = full(path.substr(0, i));
            if (!CreateDirectoryW(dir.c_str(), nullptr)) {
                // Saved at once, because the attribute query on the next line may replace the last
                // error.
                const DWORD code = GetLastError();
                const DWORD attributes = GetFileAttributesW(dir.c_str());
                // A level that exists is fine only if it is a folder; a file of the same name ends
                // the walk with an error.
                if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
                    !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    *error = "the folder " + path.substr(0, i) + " cannot be created (" +
                             systemError(code) + ")";
                    return false;
                }
            }
        }
        return true;
    }
    // The temporary gets a name of its own, "PATH.tvx-" and eight hex digits, created only
    // where nothing of that name exists: no file in the destination (one kept by the overwrite
    // mode, or another entry's) is ever replaced or moved away by it.
    std::unique_ptr<sfx::ByteSink> beginFile(const std::string& path, std::string* error) override {
        const std::wstring base = full(path) + kTemporaryMark;
        DWORD code = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 64; ++attempt) {
            // The temporary lies in the same folder as its final place, so commitFile only has to
            // rename it and never copies across drives.
            std::wstring temporary = base + nextTag();
            // CREATE_NEW makes the check and the creation one step, and the share mode of 0 keeps
            // others from opening the file while it is being written.
            HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return std::make_unique<FileSink>(file, std::move(temporary));
            code = GetLastError();
            // A folder of that name answers "access denied".
            const bool taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
                               (code == ERROR_ACCESS_DENIED &&
                                GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES);
            if (!taken)
                break;
        }
        *error = "it cannot be written (" + systemError(code) + ")";
        return nullptr;
    }
    bool commitFile(std::unique_ptr<sfx::ByteSink> file, const std::string& path,
                    const sfx::ZipEntry& entry, std::string* error) override {
        // Valid only because beginFile hands out nothing but FileSink objects; a sink from
        // elsewhere must not be passed in.
        auto* sink = static_cast<FileSink*>(file.get());
        FILETIME local, written;
        // The archive holds local time, so it is converted to UTC before it is set, and this has
        // to happen while the handle is open. A date that cannot be converted is skipped and does
        // not fail the file.
        if (DosDateTimeToFileTime(entry.dosDate, entry.dosTime, &local) &&
            LocalFileTimeToFileTime(&local, &written))
            SetFileTime(sink->handle(), nullptr, nullptr, &written);
        // The close comes first, since a file opened without sharing cannot be renamed while the
        // handle is open. Its result is tested too, so a file that did not close properly does not
        // replace the existing one.
        if (!sink->close() ||
            !MoveFileExW(sink->path().c_str(), full(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            *error = "it cannot be written (" + systemError(GetLastError()) + ")";
            // The error text above is made before this call, which could change the last error.
            // Deleting here leaves no temporary behind when the move fails.
            DeleteFileW(sink->path().c_str());
            return false;
        }
        return true;
    }
    void discardFile(std::unique_ptr<sfx::ByteSink> file, const std::string&) override {
        auto* sink = static_cast<FileSink*>(file.get());
        // The file was opened without sharing, so it has to be closed before it can be deleted.
        sink->close();
        DeleteFileW(sink->path().c_str());
    }

private:
    // Adds a backslash only where the folder does not end in one: "C:\" and "a/b" give "C:\a\b",
    // and "C:\out" gives "C:\out\a\b". An empty path returns the folder unchanged.
    std::wstring full(const std::string& path) const {
        std::wstring out = m_folder;
        if (!path.empty()) {
            if (out.empty() || out.back() != L'\\')
                out += L'\\';
            for (wchar_t c : widen(path))
                out += c == L'/' ? L'\\' : c;
        }
        return out;
    }
    // Eight hex digits that differ from one call to the next and between runs; the exclusive
    // create, not these, makes the name unique.
    std::wstring nextTag() {
        // Unsigned arithmetic that wraps at 64 bits by design; the tag is taken from the upper
        // half of the new state.
        m_tagState = m_tagState * 6364136223846793005u + 1442695040888963407u;
        uint32_t bits = uint32_t(m_tagState >> 32);
        std::wstring tag(kTagDigits, L'0');
        // Fills the tag from the right, four bits per digit, so bits of 0x1F give "0000001f" with
        // the leading zeros kept.
        for (size_t i = kTagDigits; i-- > 0; bits >>= 4)
            tag[i] = L"0123456789abcdef"[bits & 15];
        return tag;
    }

    // A temporary's name: the file's, the mark and a tag of eight hex digits.
    static constexpr wchar_t kTemporaryMark[] = L".tvx-";
    static constexpr size_t kTagDigits = 8;
    // sizeof counts the terminator, so the mark is 6 - 1 = 5 characters and the suffix 5 + 8 = 13.
    // canHold and nextTag share kTagDigits, which keeps the length check true if the tag changes.
    static constexpr size_t kTemporarySuffixLength =
        sizeof kTemporaryMark / sizeof(wchar_t) - 1 + kTagDigits;
    std::wstring m_folder;
    uint64_t m_tagState = 0;
};

// The archive appended to this program: its options, where its zip lies, its entries.
struct Payload {
    // Stays open for the whole run: the layout and the entries hold only positions, and the data
    // is read through this source during extraction.
    std::unique_ptr<FileSource> source;
    sfx::SfxConfig config;
    sfx::ZipLayout layout;
    std::vector<sfx::ZipEntry> entries;
};

// Fills `payload` from the program's own file, front to back for the options and from the end for
// the zip. A false return may leave it partly filled, and callers then use only the error.
bool openPayload(Payload* payload, std::string* error) {
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    // A path that does not fit is cut and reported as the full buffer size, so that case counts as
    // a failure too.
    if (n == 0 || n >= path.size()) {
        *error = "The program cannot find its own file.";
        return false;
    }
    // Shares reading only, so the file cannot be opened for writing by others while its offsets
    // are in use.
    HANDLE file = CreateFileW(path.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "The program cannot read its own file (" + systemError(GetLastError()) + ").";
        return false;
    }
    payload->source = std::make_unique<FileSource>(file);
    uint64_t imageEnd = 0;
    if (!sfx::peImageEnd(*payload->source, &imageEnd, error))
        return false;
    // The file ends where its sections do, so this is a bare stub with nothing appended.
    if (imageEnd == payload->source->size()) {
        *error = "This program holds no archive to extract.";
        return false;
    }
    // Each step needs what the one before it filled in, and the chain stops at the first failure
    // with that step's error. The overlap check comes last and still before any window, so such an
    // archive is refused without asking the user anything.
    return sfx::decodeConfig(*payload->source, imageEnd, &payload->config, error) &&
           sfx::locateZip(*payload->source, &payload->layout, error) &&
           sfx::readCentralDirectory(*payload->source, payload->layout, &payload->entries, error) &&
           sfx::checkEntriesApart(*payload->source, payload->layout, payload->entries, error);
}

// Resolves a relative folder against the current directory once, so the later steps share one
// path. If the system cannot resolve it the text is returned as typed, and createDestination then
// reports whether it is usable.
std::wstring absoluteFolder(const std::wstring& folder) {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetFullPathNameW(folder.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size())
        return folder;
    std::wstring out(buffer.data(), n);
    // A drive's root keeps its backslash; any other folder loses it.
    while (out.size() > 3 && out.back() == L'\\')
        out.pop_back();
    return out;
}

bool createDestination(const std::wstring& folder, std::string* error) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        *error = "The destination " + narrow(folder) + " is a file, not a folder.";
        return false;
    }
    // Creates missing parent folders as well and expects a full path, which is why both callers go
    // through absoluteFolder first. The result is the error code itself, so GetLastError is not
    // asked.
    const int code = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // "Already exists" is accepted because the folder can appear between the query above and this
    // call.
    if (code != ERROR_SUCCESS && code != ERROR_ALREADY_EXISTS) {
        *error = "The folder " + narrow(folder) + " cannot be created (" +
                 systemError(DWORD(code)) + ").";
        return false;
    }
    return true;
}

// Lists at most 15 problems so the message box stays on the screen; with 20 of them the last line
// says "... and 5 more."
std::wstring describeProblems(const sfx::ExtractReport& report) {
    std::wstring text = L"These files were not extracted:\n";
    const size_t shown = report.problems.size() < 15 ? report.problems.size() : 15;
    for (size_t i = 0; i < shown; ++i)
        text += L"\n" + widen(report.problems[i]);
    if (shown < report.problems.size())
        text += L"\n... and " + decimal(report.problems.size() - shown) + L" more.";
    return text;
}

// ---- unattended ----

// Lines for whoever started an unattended run: on its console, or wherever it sent our
// standard error (a pipe, a file). The stub is a window program with no console of its own;
// with no console to attach to and no standard error given, nothing is shown.
void printToStandardError(const std::string& lines) {
    // Tried before the handle is read. It fails when the parent has no console, and a redirected
    // standard error is then still used.
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS);
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    // Opens the console directly only if no standard error was given, so a pipe or file chosen by
    // the caller is not bypassed.
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && attached)
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(out, &mode)) { // a console takes UTF-16; pipes and files get UTF-8
        const std::wstring text = widen(lines);
        WriteConsoleW(out, text.data(), DWORD(text.size()), &done, nullptr);
    } else {
        WriteFile(out, lines.data(), DWORD(lines.size()), &done, nullptr);
    }
}

// Overrides nothing, so an unattended run gets the base observer's behaviour.
class SilentObserver : public sfx::ExtractObserver {};

// Returns the exit code: 1 if the folder cannot be made or the report is not complete, else 0. The
// `true` given to the policy marks the run as one without a user to ask; `extract` passes false.
int runUnattended(Payload& payload, const std::wstring& folder) {
    const std::wstring destination = absoluteFolder(folder);
    std::string error;
    if (!createDestination(destination, &error)) {
        printToStandardError(error + "\r\n");
        return 1;
    }
    FolderTarget target(destination);
    sfx::OverwritePolicy policy(payload.config.overwrite, true);
    SilentObserver observer;
    const auto report =
        sfx::extractAll(*payload.source, payload.layout, payload.entries, target, policy, observer);
    if (!report.problems.empty()) {
        std::string lines;
        for (const std::string& problem : report.problems)
            lines += problem + "\r\n";
        printToStandardError(lines);
    }
    return report.complete() ? 0 : 1;
}

// ---- the extraction window ----

struct Window {
    Payload* payload = nullptr;
    HWND dialog = nullptr;
    bool extracting = false;
    // Set by the dialog procedure and read by the observer's progress. It is not reset, since the
    // dialog ends after an extraction and cannot start a second one.
    bool cancelRequested = false;
    int permille = 0;
};

Window g_window;

INT_PTR CALLBACK confirmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The text is passed as the dialog's parameter and copied into the control here, before
        // askOverwrite can release it.
        SetDlgItemTextW(dialog, IDC_QUESTION, reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        case IDC_YESALL:
        case IDC_NOALL:
            // The button's id becomes the dialog's result, which askOverwrite turns into an
            // answer.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDCANCEL:
            // Escape arrives as IDCANCEL and declines this one file only; it does not cancel the
            // extraction.
            EndDialog(dialog, IDNO);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The extraction runs on the window's own thread, so messages have to be handled between its
// blocks or the window would freeze and Cancel would go unseen. It takes what is waiting and
// returns without blocking.
void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Lets the dialog handle its keys, such as Tab and Escape; what it does not use is
        // dispatched in the ordinary way.
        if (!IsDialogMessageW(g_window.dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

class WindowObserver : public sfx::ExtractObserver {
public:
    OverwriteAnswer askOverwrite(const std::string& path) override {
        std::wstring shown = widen(path);
        for (auto& c : shown)
            if (c == L'/')
                c = L'\\';
        const std::wstring question = L"The file\n" + shown + L"\nalready exists. Replace it?";
        // The call returns only when the question is closed, so the pointer to the local string
        // stays valid for as long as the dialog needs it.
        switch (DialogBoxParamW(g_instance, MAKEINTRESOURCEW(IDD_CONFIRM), g_window.dialog,
                                confirmProc, reinterpret_cast<LPARAM>(question.c_str()))) {
        case IDYES:
            return OverwriteAnswer::Yes;
        case IDC_YESALL:
            return OverwriteAnswer::YesToAll;
        case IDC_NOALL:
            return OverwriteAnswer::NoToAll;
        // Covers a dialog that could not be opened as well as a plain No, so in doubt the existing
        // file is kept.
        default:
            return OverwriteAnswer::No;
        }
    }
    bool progress(const std::string& name, uint64_t done, uint64_t total) override {
        if (name != m_lastName) {
            m_lastName = name;
            SetDlgItemTextW(g_window.dialog, IDC_STATUS, widen(name).c_str());
        }
        // Multiplies first, as done / total would be 0 until the end: 3 of 8 bytes give 375. A
        // total of 0 counts as finished, which also avoids dividing by zero.
        const int permille = total ? int(done * 1000 / total) : 1000;
        // The bar is redrawn only when its value changes, so a large archive does not cause a
        // repaint for each block. No background erase is asked for because drawProgress paints the
        // whole area itself.
        if (permille != g_window.permille) {
            g_window.permille = permille;
            InvalidateRect(GetDlgItem(g_window.dialog, IDC_PROGRESS), nullptr, FALSE);
        }
        pumpMessages();
        // False stops the extraction; the flag may have been set by the messages just handled, so
        // it is read after them.
        return !g_window.cancelRequested;
    }

private:
    std::string m_lastName;
};

void drawProgress(const DRAWITEMSTRUCT* item) {
    RECT r = item->rcItem;
    FillRect(item->hDC, &r, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -2, -2);
    // Scales what is left inside the frame: a width of 200 at 375 permille gives 75 pixels. At 0
    // nothing is filled.
    r.right = r.left + (r.right - r.left) * g_window.permille / 1000;
    if (r.right > r.left)
        FillRect(item->hDC, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
}

int CALLBACK browseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    // The starting folder can be selected only once the browse dialog exists. TRUE says that
    // `data` points to a path and not to an item list; it is the `current` buffer of
    // browseForFolder, alive until the browse dialog closes.
    if (message == BFFM_INITIALIZED)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

void browseForFolder(HWND dialog) {
    // MAX_PATH is the size SHGetPathFromIDListW works with. Longer folders can still be typed, as
    // `extract` reads the field with a larger buffer.
    wchar_t current[MAX_PATH] = L"";
    GetDlgItemTextW(dialog, IDC_FOLDER, current, MAX_PATH);
    BROWSEINFOW info{};
    info.hwndOwner = dialog;
    info.lpszTitle = L"Choose the folder to extract into.";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(current);
    // The new dialog style needs COM, which wWinMain initialises before it opens the main window.
    // Null means the user cancelled, and the field keeps its text.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen)
        return;
    wchar_t path[MAX_PATH];
    // A chosen item without a file system path leaves the field as it was.
    if (SHGetPathFromIDListW(chosen, path))
        SetDlgItemTextW(dialog, IDC_FOLDER, path);
    // The shell allocated the item list, and the caller has to free it.
    CoTaskMemFree(chosen);
}

// Starts the configured command with the destination as its working directory and does not wait
// for it to end. A failed start is shown to the user but does not change the extraction's result.
void runCommand(HWND owner, const std::string& commandLine, const std::wstring& destination) {
    const auto command = sfx::expandCommandLine(commandLine, narrow(destination));
    // Named variables rather than temporaries, because `info` keeps bare pointers into them until
    // the call is made.
    const std::wstring program = widen(command.program);
    const std::wstring argument = widen(command.argument);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The program may exit straight after this, so the start must be finished before the call
    // returns. The shell's own error window is off because one is shown below.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = argument.empty() ? nullptr : argument.c_str();
    info.lpDirectory = destination.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const std::wstring text = L"The command could not be started:\n" + program + L"\n\n" +
                                  widen(systemError(GetLastError())) + L".";
        MessageBoxW(owner, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    }
}

// Runs one extraction from the field's text to the closing of the dialog. Returning before the
// extraction starts leaves the window open so that the user can correct the folder; once it has
// run the dialog ends, whatever the outcome.
void extract(HWND dialog) {
    Payload& payload = *g_window.payload;
    std::vector<wchar_t> typed(32768);
    GetDlgItemTextW(dialog, IDC_FOLDER, typed.data(), int(typed.size()));
    std::wstring folder = typed.data();
    // Trailing spaces go first, so a field with nothing but spaces counts as empty.
    while (!folder.empty() && folder.back() == L' ')
        folder.pop_back();
    if (folder.empty()) {
        MessageBoxW(dialog, L"Please enter the folder to extract into.", L"Warning",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    const std::wstring destination = absoluteFolder(folder);
    std::string error;
    if (!createDestination(destination, &error)) {
        MessageBoxW(dialog, widen(error).c_str(), L"Error", MB_OK | MB_ICONERROR);
        return;
    }

    // Set before extractAll, which hands control back to mainProc through the progress calls. From
    // here Cancel only raises a flag, and the disabled controls keep the folder from changing
    // midway.
    g_window.extracting = true;
    for (int id : {IDC_FOLDER, IDC_BROWSE, IDOK})
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    FolderTarget target(destination);
    sfx::OverwritePolicy policy(payload.config.overwrite, false);
    WindowObserver observer;
    const auto report =
        sfx::extractAll(*payload.source, payload.layout, payload.entries, target, policy, observer);
    g_window.extracting = false;
    SetDlgItemTextW(dialog, IDC_STATUS, L"");

    // Cancelling is tested first, so problems recorded before it are not listed. The command runs
    // only when nothing was cancelled and there are no problems, and it takes the place of the
    // summary.
    if (report.cancelled) {
        MessageBoxW(dialog, L"The extraction was cancelled.", L"Information",
                    MB_OK | MB_ICONINFORMATION);
    } else if (!report.problems.empty()) {
        MessageBoxW(dialog, describeProblems(report).c_str(), L"Error", MB_OK | MB_ICONERROR);
    } else if (!payload.config.commandLine.empty()) {
        runCommand(dialog, payload.config.commandLine, destination);
    } else {
        std::wstring text =
            decimal(report.extracted) +
            (report.extracted == 1 ? L" file extracted to\n" : L" files extracted to\n") +
            destination + L".";
        if (report.kept)
            text += L"\nExisting files kept: " + decimal(report.kept) + L".";
        MessageBoxW(dialog, text.c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
    }
    // wWinMain turns this result into the exit code, so an incomplete extraction ends like a
    // cancelled one.
    EndDialog(dialog, report.complete() ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK mainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Stored first because the observer and pumpMessages reach the window through it.
        g_window.dialog = dialog;
        SetWindowTextW(dialog, widen(g_window.payload->config.caption).c_str());
        HICON icon = LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_SFX));
        SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        std::vector<wchar_t> current(32768);
        const DWORD n = GetCurrentDirectoryW(DWORD(current.size()), current.data());
        // A longer directory returns the size it would need, which is not below the buffer's, and
        // the field then stays as it is.
        if (n && n < current.size())
            SetDlgItemTextW(dialog, IDC_FOLDER, current.data());
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam == IDC_PROGRESS) {
            drawProgress(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Messages are also handled while `extract` is on the stack, so this test keeps a
            // second extraction from starting inside the first.
            if (!g_window.extracting)
                extract(dialog);
            return TRUE;
        case IDC_BROWSE:
            if (!g_window.extracting)
                browseForFolder(dialog);
            return TRUE;
        case IDCANCEL:
            // The dialog must not end while `extract` still uses it. The flag makes the next
            // progress call return false, and `extract` then closes the window itself.
            if (g_window.extracting)
                g_window.cancelRequested = true;
            else
                EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        if (g_window.extracting)
            g_window.cancelRequested = true;
        else
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The message given before the window; false when the user chose Cancel or No.
bool showOpeningMessage(const sfx::SfxConfig& config) {
    if (config.message.empty())
        return true;
    std::string text = config.message;
    UINT buttons = MB_OK | MB_ICONINFORMATION;
    // The first character selects the buttons and is removed so that it is not shown. The message
    // is not empty at this point, so looking at it is valid.
    if (text[0] == '\x01') {
        buttons = MB_OKCANCEL | MB_ICONINFORMATION;
        text.erase(0, 1);
    } else if (text[0] == '\x02') {
        buttons = MB_YESNO | MB_ICONQUESTION;
        text.erase(0, 1);
    }
    const int answer = MessageBoxW(nullptr, widen(text).c_str(), widen(config.caption).c_str(),
                                   buttons | MB_SETFOREGROUND);
    // Only Cancel and No stop the program. With the plain OK box neither can be returned, so that
    // message just informs.
    return answer != IDCANCEL && answer != IDNO;
}

} // namespace

// Exit codes are 0 when the extraction completed, 1 when it failed or the user declined, and 2 for
// wrong arguments. The payload is opened before anything is asked, so a damaged program says so at
// once.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // DLLs loaded later come from the system folder only, never from the download folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    g_instance = instance;

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The switch is matched without regard to case. If the command line cannot be split, argv is
    // null and the run is treated as one with a window.
    const bool unattended = argv && argc >= 2 && lstrcmpiW(argv[1], L"/auto") == 0;
    if (unattended && argc != 3) {
        const std::wstring self = argv[0];
        // Keeps what follows the last slash or backslash. Without one, find_last_of returns npos,
        // and npos + 1 is 0, so the whole name is used.
        printToStandardError("Usage: " + narrow(self.substr(self.find_last_of(L"\\/") + 1)) +
                             " /auto FOLDER\r\n");
        return 2;
    }

    Payload payload;
    std::string error;
    if (!openPayload(&payload, &error)) {
        if (unattended)
            printToStandardError(error + "\r\n");
        else
            MessageBoxW(nullptr, widen(error).c_str(), L"Error", MB_OK | MB_ICONERROR);
        return 1;
    }
    if (unattended)
        return runUnattended(payload, argv[2]);

    if (!showOpeningMessage(payload.config))
        return 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A pointer to a local variable, valid because the dialog call below does not return before
    // the window has closed.
    g_window.payload = &payload;
    const INT_PTR result =
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainProc, 0);
    CoUninitialize();
    // Anything but IDOK counts as not done, including the -1 given when the dialog cannot be
    // created.
    return result == IDOK ? 0 : 1;
}
