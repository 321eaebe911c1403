#include "platform/WindowsPlatform.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace mirvo {

namespace {

constexpr FileHandle kStandardInputSlot = 0;
constexpr FileHandle kStandardOutputSlot = 1;
constexpr FileHandle kFirstFileSlot = 2;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A UTF-8 name as the NUL-terminated UTF-16 string the wide calls take, in
// fixed storage. A name of more than kMaxPath bytes is refused as on POSIX;
// one that is not UTF-8 names no file.
class WideName {
public:
    explicit WideName(std::string_view name) {
        if (name.size() > kMaxPath) {
            error_ = ENAMETOOLONG;
            return;
        }
        // UTF-16 never takes more units than UTF-8 takes bytes.
        const int units = name.empty() ? 0
                                        : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                              name.data(), static_cast<int>(name.size()),
                                                              units_.data(), static_cast<int>(kMaxPath));
        if (units == 0 && !name.empty()) {
            error_ = EILSEQ;
            return;
        }
        units_[static_cast<std::size_t>(units)] = L'\0';
    }
    int Error() const { return error_; }
    const wchar_t* CStr() const { return units_.data(); }

private:
    int error_ = 0;
    std::array<wchar_t, kMaxPath + 1> units_;
};

HANDLE OpenName(const WideName& name, DWORD access, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name.CStr(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool IsDirectory(const WideName& name) {
    const DWORD attributes = GetFileAttributesW(name.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file's identity: the volume and the file's index on it, the same for
// every name of the file (other letter case, forward slashes, hard links).
struct Identity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool isRegular = false;
    bool operator==(const Identity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

bool IdentityOf(HANDLE handle, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    identity.volume = info.dwVolumeSerialNumber;
    identity.indexHigh = info.nFileIndexHigh;
    identity.indexLow = info.nFileIndexLow;
    identity.isRegular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}

// The identity of the file a name leads to, asked for without any access
// to its contents; a directory opens too (backup semantics) and says so.
bool IdentityOfName(std::string_view name, Identity& identity) {
    const WideName wide(name);
    if (wide.Error() != 0) return false;
    const HANDLE handle = OpenName(wide, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentityOf(handle, identity);
    CloseHandle(handle);
    return known;
}

bool LeadsToHandle(std::string_view name, HANDLE handle) {
    Identity open;
    Identity named;
    return IdentityOf(handle, open) && IdentityOfName(name, named) && open == named;
}

int WriteAllTo(HANDLE handle, const std::uint8_t* at, std::size_t left) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
    while (left > 0) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, at, ask, &written, nullptr)) {
            return WindowsPlatform::OfSystemError(GetLastError());
        }
        // A write that stores nothing without a reason counts as a full disk.
        if (written == 0) return ENOSPC;
        at += written;
        left -= written;
    }
    return 0;
}

// Message text to a console: UTF-8 shown as the characters it encodes,
// whatever the console's code page. Cut into pieces at character starts.
bool WriteToConsole(HANDLE console, std::string_view bytes) {
    constexpr std::size_t kPiece = 2048;
    std::array<wchar_t, kPiece> units{};
    while (!bytes.empty()) {
        std::size_t take = std::min(bytes.size(), kPiece);
        while (take < bytes.size() && take > 1 &&
               (static_cast<unsigned char>(bytes[take]) & 0xC0) == 0x80) {
            --take;
        }
        const int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(take),
                                              units.data(), static_cast<int>(units.size()));
        DWORD written = 0;
        if (count <= 0 ||
            !WriteConsoleW(console, units.data(), static_cast<DWORD>(count), &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(take);
    }
    return true;
}

bool WriteMessage(DWORD which, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        return WriteToConsole(handle, bytes);
    }
    return WriteAllTo(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) == 0;
}

}  // namespace

WindowsPlatform::WindowsPlatform() {
    std::array<wchar_t, kMaxCommandLine + 1> path{};
    const DWORD units = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (units == 0 || units >= path.size()) return;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(units),
                                          programPath_.data(),
                                          static_cast<int>(programPath_.size() - 1), nullptr,
                                          nullptr);
    programPathLength_ = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

std::size_t WindowsPlatform::CommandWords(std::span<std::string_view> words) {
    return commandLine_.Split(GetCommandLineW(), words);
}

void* WindowsPlatform::HandleOf(FileHandle file) const {
    if (file == kStandardInputSlot) return GetStdHandle(STD_INPUT_HANDLE);
    if (file == kStandardOutputSlot) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (file < kFirstFileSlot || static_cast<std::size_t>(file) >= handles_.size()) return nullptr;
    return handles_[static_cast<std::size_t>(file)];
}

Opened WindowsPlatform::Keep(void* handle) {
    for (std::size_t slot = kFirstFileSlot; slot < handles_.size(); ++slot) {
        if (handles_[slot] == nullptr) {
            handles_[slot] = handle;
            return {static_cast<FileHandle>(slot), 0};
        }
    }
    CloseHandle(handle);
    return {kNoFile, EMFILE};
}

namespace {

// Why an open of name failed, read right after it: the system's code, but
// for a directory, which the system refuses as access denied.
int OpenError(const WideName& name) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsDirectory(name)) return EISDIR;
    return WindowsPlatform::OfSystemError(error);
}

}  // namespace

Opened WindowsPlatform::OpenForReading(std::string_view name) {
    const WideName wide(name);
    if (wide.Error() != 0) return {kNoFile, wide.Error()};
    const HANDLE handle = OpenName(wide, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return {kNoFile, OpenError(wide)};
    return Keep(handle);
}

Opened WindowsPlatform::CreateOrEmpty(std::string_view name) {
    const WideName wide(name);
    if (wide.Error() != 0) return {kNoFile, wide.Error()};
    // Opened as it is and then emptied, unlike CREATE_ALWAYS, an existing
    // file keeps its attributes (hidden, system) and is not refused for them.
    const HANDLE handle = OpenName(wide, GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return {kNoFile, OpenError(wide)};
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
        const int error = OfSystemError(GetLastError());
        CloseHandle(handle);
        return {kNoFile, error};
    }
    return Keep(handle);
}

ReadCount WindowsPlatform::Read(FileHandle file, std::span<std::uint8_t> buffer) {
    const HANDLE handle = HandleOf(file);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {0, EBADF};
    DWORD count = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(handle, buffer.data(), ask, &count, nullptr)) {
        const DWORD error = GetLastError();
        // The writer of a pipe has closed its end: the end of the input.
        if (error == ERROR_BROKEN_PIPE) return {0, 0};
        return {0, OfSystemError(error)};
    }
    return {count, 0};
}

int WindowsPlatform::WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) {
    return WriteAllTo(HandleOf(file), bytes.data(), bytes.size());
}

int WindowsPlatform::Close(FileHandle file) {
    // The standard handles stay open for the messages and the process's end.
    if (file == kStandardInputSlot || file == kStandardOutputSlot) return 0;
    const HANDLE handle = HandleOf(file);
    if (handle == nullptr) return EBADF;
    handles_[static_cast<std::size_t>(file)] = nullptr;
    return CloseHandle(handle) ? 0 : OfSystemError(GetLastError());
}

bool WindowsPlatform::IsCharacterDevice(FileHandle file) {
    const HANDLE handle = HandleOf(file);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR;
}

bool WindowsPlatform::IsSameRegularFile(FileHandle file, std::string_view name) {
    Identity open;
    Identity named;
    return IdentityOf(HandleOf(file), open) && open.isRegular && IdentityOfName(name, named) &&
           open == named;
}

bool WindowsPlatform::IsSameRegularFile(FileHandle a, FileHandle b) {
    Identity first;
    Identity second;
    return IdentityOf(HandleOf(a), first) && first.isRegular && IdentityOf(HandleOf(b), second) &&
           first == second;
}

FileHandle WindowsPlatform::StandardInput() { return kStandardInputSlot; }
FileHandle WindowsPlatform::StandardOutput() { return kStandardOutputSlot; }

bool WindowsPlatform::LeadsToStandardInput(std::string_view name) {
    return LeadsToHandle(name, GetStdHandle(STD_INPUT_HANDLE));
}

bool WindowsPlatform::LeadsToStandardOutput(std::string_view name) {
    return LeadsToHandle(name, GetStdHandle(STD_OUTPUT_HANDLE));
}

bool WindowsPlatform::CanOpenForReading(std::string_view name) {
    // Without backup semantics a directory does not open.
    const WideName wide(name);
    if (wide.Error() != 0) return false;
    const HANDLE handle = OpenName(wide, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

int WindowsPlatform::ListDirectory(std::string_view directory, DirectoryVisitor& visitor) {
    // The pattern is the directory, a separator where it has none at its
    // end, and "*".
    std::array<char, kMaxPath + 1> pattern{};
    const bool separated = directory.empty() || directory.back() == '\\' ||
                           directory.back() == '/' || directory.back() == ':';
    const std::size_t length = directory.size() + (separated ? 1 : 2);
    if (length > kMaxPath) return ENAMETOOLONG;
    std::copy_n(directory.data(), directory.size(), pattern.data());
    if (!separated) pattern[directory.size()] = '\\';
    pattern[length - 1] = '*';
    const WideName wide({pattern.data(), length});
    if (wide.Error() != 0) return wide.Error();
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(wide.CStr(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return OfSystemError(GetLastError());
    std::array<char, 3 * MAX_PATH> name{};
    do {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name.data(),
                                              static_cast<int>(name.size()), nullptr, nullptr);
        // The count includes the terminating NUL.
        if (bytes <= 1) continue;
        const std::string_view entry(name.data(), static_cast<std::size_t>(bytes - 1));
        if (entry != "." && entry != "..") visitor.Entry(entry);
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    return code == ERROR_NO_MORE_FILES ? 0 : OfSystemError(code);
}

bool WindowsPlatform::WriteStandardOutput(std::string_view bytes) {
    return WriteMessage(STD_OUTPUT_HANDLE, bytes);
}

bool WindowsPlatform::WriteStandardError(std::string_view bytes) {
    return WriteMessage(STD_ERROR_HANDLE, bytes);
}

std::string_view WindowsPlatform::ProgramPath() {
    return {programPath_.data(), programPathLength_};
}

int WindowsPlatform::OfSystemError(unsigned long code) {
    // A failed call that left no code still failed.
    if (code == 0 || code > static_cast<unsigned long>(INT_MAX)) return EIO;
    return -static_cast<int>(code);
}

std::string_view WindowsPlatform::Reason(int error) {
    if (error >= 0) return std::strerror(error);
    const DWORD code = static_cast<DWORD>(-error);
    // No insert is filled in; the width mask drops the message's own line
    // breaks (a hard %n still comes out as CR LF, made a space below).
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, 0, reasonUnits_.data(), static_cast<DWORD>(reasonUnits_.size()), nullptr);
    const int bytes =
        units == 0 ? 0
                   : WideCharToMultiByte(CP_UTF8, 0, reasonUnits_.data(), static_cast<int>(units),
                                         reason_.data(), static_cast<int>(reason_.size()),
                                         nullptr, nullptr);
    std::size_t length = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (reason_[i] == '\r' || reason_[i] == '\n' || reason_[i] == '\t') reason_[i] = ' ';
    }
    // The text goes inside parentheses at the end of a message: no blanks
    // around it and no full stop of its own.
    while (length > 0 && reason_[length - 1] == ' ') --length;
    if (length > 0 && reason_[length - 1] == '.') --length;
    while (length > 0 && reason_[length - 1] == ' ') --length;
    std::size_t first = 0;
    while (first < length && reason_[first] == ' ') ++first;
    if (first == length) {
        // A code the system has no words for is given by its number.
        const int n = std::snprintf(reason_.data(), reason_.size(), "system error %lu",
                                    static_cast<unsigned long>(code));
        return {reason_.data(), n > 0 ? static_cast<std::size_t>(n) : 0};
    }
    return {reason_.data() + first, length - first};
}

}  // namespace mirvo
