// rand_s, the system's random source through the C runtime.
#define _CRT_RAND_S
#include "platform/WindowsPlatform.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/WindowsIdentity.h"
#include "platform/WindowsNames.h"
#include "platform/WindowsReplace.h"

namespace mirvo {

namespace {

constexpr FileHandle kStandardInputSlot = 0;
constexpr FileHandle kStandardOutputSlot = 1;
constexpr FileHandle kFirstFileSlot = 2;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Room for the longest name handed to the system, in UTF-16 units with its
// NUL, and for the extended-length prefix that a name may take on the way.
constexpr std::size_t kSystemNameUnits = kMaxNameUnits + 1 + 8;

// A name too long for the system, as the system itself says it.
int NameTooLong() {
    return WindowsPlatform::OfSystemError(ERROR_FILENAME_EXCED_RANGE);
}

// A UTF-8 name as the NUL-terminated UTF-16 string the wide calls take, in
// fixed storage. Its length is counted as the system counts it: a name of
// more than kMaxNameUnits units, or with an entry of more than
// kMaxEntryUnits, is refused with the system's own reason, without a call
// (the system would say that nothing is there, or that the name is
// malformed). One that is not UTF-8 names no file. A name whose absolute
// form is too long for a system without long paths enabled goes to the
// system in its extended-length form; any other name goes as written, so
// that the system treats it as it treats every name (trailing blanks and
// dots, devices).
class WideName {
   public:
    explicit WideName(std::string_view name) {
        const int units = name.empty()
                              ? 0
                              : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                                    static_cast<int>(name.size()), written_.data(),
                                                    static_cast<int>(kMaxNameUnits));
        if (units == 0 && !name.empty()) {
            error_ = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? NameTooLong() : EILSEQ;
            return;
        }
        written_[static_cast<std::size_t>(units)] = L'\0';
        length_ = static_cast<std::size_t>(units);
        if (!ParsePipeName(Written()).isPipe && HasEntryTooLong(Written())) {
            error_ = NameTooLong();
            return;
        }
        if (units > 0 && !IsVerbatimName(Written())) UseLongFormWhereNeeded();
    }
    int Error() const { return error_; }
    const wchar_t* CStr() const { return useLong_ ? long_.data() : written_.data(); }
    // The name as written, before any change of form.
    std::wstring_view Written() const { return {written_.data(), length_}; }

   private:
    void UseLongFormWhereNeeded() {
        const DWORD units = GetFullPathNameW(written_.data(), static_cast<DWORD>(long_.size()),
                                             long_.data(), nullptr);
        if (units == 0 || units < kShortPathUnits) return;
        const std::size_t extended = units >= long_.size() ? 0 : ToExtendedLength(long_, units);
        if (extended == 0 || extended > kMaxNameUnits) {
            error_ = NameTooLong();
            return;
        }
        useLong_ = true;
    }

    int error_ = 0;
    std::size_t length_ = 0;
    bool useLong_ = false;
    std::array<wchar_t, kMaxNameUnits + 1> written_;
    std::array<wchar_t, kSystemNameUnits> long_;
};

HANDLE OpenName(const WideName& name, DWORD access, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name.CStr(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool IsDirectory(const WideName& name) {
    const DWORD attributes = GetFileAttributesW(name.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The codes with which the system says that nothing is under a name.
bool MeansMissing(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_DIRECTORY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return true;
        default: return false;
    }
}

// What could be read of the identity of an open file, in storage of its own.
class IdentityReading {
   public:
    // The identity of an open file.
    explicit IdentityReading(HANDLE handle) { Read(handle); }
    // The identity of what a name leads to, asked for without any access to
    // its contents (a directory opens too, with backup semantics). A pipe is
    // known by its name alone: opening it would take a server's instance.
    IdentityReading(const WideName& name, std::span<const std::wstring_view> machineNames) {
        if (name.Error() != 0) return;
        const PipeName pipe = ParsePipeName(name.Written(), machineNames);
        if (pipe.isPipe) {
            exists_ = true;
            identity_.kind = FileKind::Pipe;
            // A pipe on another machine is never one of this machine's.
            if (pipe.isLocal) Keep(pipe.name);
            return;
        }
        const HANDLE handle = OpenName(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        if (handle == INVALID_HANDLE_VALUE) return;
        exists_ = true;
        Read(handle);
        CloseHandle(handle);
    }
    IdentityReading(const IdentityReading&) = delete;
    IdentityReading& operator=(const IdentityReading&) = delete;

    const FileIdentity& Identity() const { return identity_; }
    // For a reading by name: whether the name led to anything.
    bool Exists() const { return exists_; }

   private:
    void Read(HANDLE handle) {
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
        switch (GetFileType(handle)) {
            case FILE_TYPE_DISK: ReadDisk(handle); break;
            case FILE_TYPE_PIPE: ReadPipe(handle); break;
            case FILE_TYPE_CHAR: identity_.kind = FileKind::Character; break;
            default: break;
        }
    }

    void ReadDisk(HANDLE handle) {
        identity_.kind = FileKind::Disk;
        FILE_ID_INFO id{};
        if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
            identity_.hasLongId = true;
            identity_.longVolume = id.VolumeSerialNumber;
            std::copy(std::begin(id.FileId.Identifier), std::end(id.FileId.Identifier),
                      identity_.longId.begin());
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(handle, &info)) {
            identity_.hasShortId = true;
            identity_.shortVolume = info.dwVolumeSerialNumber;
            identity_.shortId =
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        const DWORD units = GetFinalPathNameByHandleW(
            handle, name_.data(), static_cast<DWORD>(name_.size()), FILE_NAME_NORMALIZED);
        if (units > 0 && units < name_.size()) identity_.name = {name_.data(), units};
    }

    void ReadPipe(HANDLE handle) {
        identity_.kind = FileKind::Pipe;
        // FILE_NAME_INFO: a count of bytes, then the name, "\NAME".
        alignas(FILE_NAME_INFO) std::array<unsigned char, sizeof(FILE_NAME_INFO) + 2 * 512> info{};
        if (!GetFileInformationByHandleEx(handle, FileNameInfo, info.data(),
                                          static_cast<DWORD>(info.size()))) {
            return;
        }
        const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(info.data());
        std::wstring_view units(name->FileName, name->FileNameLength / sizeof(wchar_t));
        if (units.starts_with(L'\\')) units.remove_prefix(1);
        Keep(units);
    }

    void Keep(std::wstring_view name) {
        const std::size_t units = std::min(name.size(), name_.size());
        std::copy_n(name.begin(), units, name_.begin());
        identity_.name = {name_.data(), units};
    }

    FileIdentity identity_;
    bool exists_ = false;
    std::array<wchar_t, kSystemNameUnits> name_{};
};

Sameness CompareHandleWithName(HANDLE handle, std::string_view name,
                               std::span<const std::wstring_view> machineNames) {
    const IdentityReading open(handle);
    const IdentityReading named{WideName(name), machineNames};
    if (!named.Exists()) return Sameness::Different;
    return CompareIdentities(open.Identity(), named.Identity());
}

// Whether name leads to the file a standard handle is: when it is, the name
// is written or read through the handle itself. A file whose id is equal but
// whose volume cannot be read is taken as the handle's own: through the
// handle nothing can be lost, while a second handle on the same file would
// write over the first one's bytes.
bool LeadsToHandle(std::string_view name, HANDLE handle,
                   std::span<const std::wstring_view> machineNames) {
    const IdentityReading open(handle);
    const IdentityReading named{WideName(name), machineNames};
    if (!named.Exists()) return false;
    return CompareIdentities(open.Identity(), named.Identity()) == Sameness::Same ||
           SameIdOnUnreadVolume(open.Identity(), named.Identity());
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
    return WriteAllTo(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) ==
           0;
}

}  // namespace

WindowsPlatform::WindowsPlatform() {
    // The names under which a pipe's host is this machine, besides the ones
    // every machine has.
    const COMPUTER_NAME_FORMAT formats[] = {ComputerNameNetBIOS, ComputerNameDnsHostname,
                                            ComputerNameDnsFullyQualified};
    for (const COMPUTER_NAME_FORMAT format : formats) {
        std::array<wchar_t, kMachineNameUnits>& units = machineNameUnits_[machineNameCount_];
        DWORD length = static_cast<DWORD>(units.size());
        if (GetComputerNameExW(format, units.data(), &length) && length > 0) {
            machineNames_[machineNameCount_++] = {units.data(), length};
        }
    }
    FormUserTableDirectory();
    std::array<wchar_t, kMaxCommandLine + 1> path{};
    const DWORD units = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (units == 0 || units >= path.size()) return;
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(units), programPath_.data(),
                            static_cast<int>(programPath_.size() - 1), nullptr, nullptr);
    programPathLength_ = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

// %APPDATA%\mirvo\, in UTF-8.
void WindowsPlatform::FormUserTableDirectory() {
    constexpr std::string_view kBelow = "\\mirvo\\";
    std::array<wchar_t, kMaxCommandLine + 1> appData{};
    const DWORD units =
        GetEnvironmentVariableW(L"APPDATA", appData.data(), static_cast<DWORD>(appData.size()));
    if (units == 0 || units >= appData.size()) return;
    const int bytes = WideCharToMultiByte(
        CP_UTF8, 0, appData.data(), static_cast<int>(units), userTables_.data(),
        static_cast<int>(userTables_.size() - 1 - kBelow.size()), nullptr, nullptr);
    if (bytes <= 0) return;
    std::memcpy(userTables_.data() + bytes, kBelow.data(), kBelow.size());
    userTablesLength_ = static_cast<std::size_t>(bytes) + kBelow.size();
}

bool WindowsPlatform::StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::uint64_t WindowsPlatform::Milliseconds() {
    return GetTickCount64();
}

std::string_view WindowsPlatform::UserTableDirectory() {
    return {userTables_.data(), userTablesLength_};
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

Opened WindowsPlatform::OpenRegularForReading(std::string_view name) {
    const WideName wide(name);
    if (wide.Error() != 0) return {kNoFile, wide.Error()};
    if (ParsePipeName(wide.Written()).isPipe) return {kNoFile, kNotRegularFile};
    if (IsDirectory(wide)) return {kNoFile, EISDIR};
    const HANDLE handle = OpenName(wide, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return {kNoFile, OpenError(wide)};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return {kNoFile, kNotRegularFile};
    }
    return Keep(handle);
}

Opened WindowsPlatform::CreateOrEmpty(std::string_view name) {
    const Result<Unemptied> opened = OpenUnemptied(name);
    if (opened.error != 0) return {kNoFile, opened.error};
    if (const int error = Empty(opened.value.file); error != 0) {
        static_cast<void>(Close(opened.value.file));
        return {kNoFile, error};
    }
    return {opened.value.file, 0};
}

bool WindowsPlatform::ConnectsToServer(std::string_view name) {
    const WideName wide(name);
    return wide.Error() == 0 && ParsePipeName(wide.Written()).isPipe;
}

bool WindowsPlatform::IsAlternateStream(std::string_view name) {
    const WideName wide(name);
    return wide.Error() == 0 && IsStreamName(wide.Written());
}

Result<Unemptied> WindowsPlatform::OpenUnemptied(std::string_view name) {
    const WideName wide(name);
    if (wide.Error() != 0) return {{}, wide.Error()};
    // Opened as it is, unlike CREATE_ALWAYS, an existing file keeps its
    // attributes (hidden, system) and is not refused for them. A pipe's
    // client end is only ever opened, never created.
    const bool pipe = ParsePipeName(wide.Written()).isPipe;
    const HANDLE handle = OpenName(wide, GENERIC_WRITE, pipe ? OPEN_EXISTING : OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return {{}, OpenError(wide)};
    const bool created = !pipe && GetLastError() != ERROR_ALREADY_EXISTS;
    const Opened kept = Keep(handle);
    if (kept.file == kNoFile) return {{}, kept.error};
    return {{kept.file, created}, 0};
}

int WindowsPlatform::Empty(FileHandle file) {
    const HANDLE handle = HandleOf(file);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
    if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        return OfSystemError(GetLastError());
    }
    return 0;
}

Opened WindowsPlatform::CreateOrEmptyLike(std::string_view name, FileHandle) {
    return CreateOrEmpty(name);
}

int WindowsPlatform::Discard(FileHandle file, std::string_view name) {
    const int closed = Close(file);
    const WideName wide(name);
    if (wide.Error() != 0) return wide.Error();
    if (!DeleteFileW(wide.CStr())) return OfSystemError(GetLastError());
    return closed;
}

ReadCount WindowsPlatform::Read(FileHandle file, std::span<std::uint8_t> buffer) {
    const HANDLE handle = HandleOf(file);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {0, EBADF};
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle, buffer.data(), ask, &count, nullptr)) {
            const DWORD error = GetLastError();
            // A pipe's server ends the input by closing its end (broken pipe)
            // or by disconnecting after its last write (not connected).
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return {0, 0};
            // A message longer than the buffer: its first part was read, and
            // the next reads give the rest.
            if (error == ERROR_MORE_DATA) return {count, 0};
            return {0, OfSystemError(error)};
        }
        // An empty message, or a write of no bytes, reaches a pipe's reader
        // as a read of nothing: only the server's ending ends its input.
        if (count > 0 || GetFileType(handle) != FILE_TYPE_PIPE) return {count, 0};
    }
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

Sameness WindowsPlatform::CompareFiles(FileHandle a, FileHandle b) {
    const IdentityReading first(static_cast<HANDLE>(HandleOf(a)));
    const IdentityReading second(static_cast<HANDLE>(HandleOf(b)));
    return CompareIdentities(first.Identity(), second.Identity());
}

Sameness WindowsPlatform::CompareWithName(FileHandle file, std::string_view name) {
    return CompareHandleWithName(static_cast<HANDLE>(HandleOf(file)), name, MachineNames());
}

Sameness WindowsPlatform::CompareNames(std::string_view a, std::string_view b) {
    const IdentityReading first{WideName(a), MachineNames()};
    const IdentityReading second{WideName(b), MachineNames()};
    if (!first.Exists() || !second.Exists()) return Sameness::Different;
    // Opened by name, a file answers every way to its identity that its
    // file system has; one that still answers none is taken as another.
    const Sameness sameness = CompareIdentities(first.Identity(), second.Identity());
    return sameness == Sameness::Same ? Sameness::Same : Sameness::Different;
}

FileHandle WindowsPlatform::StandardInput() {
    return kStandardInputSlot;
}
FileHandle WindowsPlatform::StandardOutput() {
    return kStandardOutputSlot;
}

bool WindowsPlatform::LeadsToStandardInput(std::string_view name) {
    return LeadsToHandle(name, GetStdHandle(STD_INPUT_HANDLE), MachineNames());
}

bool WindowsPlatform::LeadsToStandardOutput(std::string_view name) {
    return LeadsToHandle(name, GetStdHandle(STD_OUTPUT_HANDLE), MachineNames());
}

Probe WindowsPlatform::ProbeForReading(std::string_view name) {
    const WideName wide(name);
    // A name that is not UTF-8 names no file; one too long for the system is
    // refused with its reason.
    if (wide.Error() == EILSEQ) return {};
    if (wide.Error() != 0) return {ProbeAnswer::Unreadable, wide.Error()};
    const PipeName pipe = ParsePipeName(wide.Written(), MachineNames());
    if (pipe.isPipe) return ProbePipe(pipe);
    // Without backup semantics a directory does not open.
    if (IsDirectory(wide)) return {ProbeAnswer::NotAFile, EISDIR};
    const HANDLE handle = OpenName(wide, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (MeansMissing(error)) return {};
        return {ProbeAnswer::Unreadable, OfSystemError(error)};
    }
    CloseHandle(handle);
    return {ProbeAnswer::Readable, 0};
}

Probe WindowsPlatform::ProbeStandardInput() {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return {ProbeAnswer::Unreadable, EBADF};
    return {ProbeAnswer::Readable, 0};
}

Probe WindowsPlatform::ProbePipe(const PipeName& pipe) {
    // Waiting for an instance takes none: \\HOST\pipe\NAME, as the call wants it.
    std::array<wchar_t, kSystemNameUnits + 16> canonical{};
    const std::wstring_view host = pipe.isLocal ? L"." : pipe.host;
    std::size_t at = 0;
    for (const std::wstring_view part :
         {std::wstring_view(L"\\\\"), host, std::wstring_view(L"\\pipe\\"), pipe.name}) {
        if (at + part.size() >= canonical.size()) return {};
        std::copy(part.begin(), part.end(), canonical.begin() + static_cast<std::ptrdiff_t>(at));
        at += part.size();
    }
    canonical[at] = L'\0';
    if (WaitNamedPipeW(canonical.data(), 1)) return {ProbeAnswer::Readable, 0};
    const DWORD error = GetLastError();
    if (MeansMissing(error)) return {};
    // Every instance is taken now: the pipe is there, but cannot be opened.
    if (error == ERROR_SEM_TIMEOUT)
        return {ProbeAnswer::Unreadable, OfSystemError(ERROR_PIPE_BUSY)};
    return {ProbeAnswer::Unreadable, OfSystemError(error)};
}

int WindowsPlatform::ListDirectory(std::string_view directory, DirectoryVisitor& visitor) {
    // The pattern is the directory, a separator where it has none at its
    // end, and "*".
    std::array<char, kMaxPath + 1> pattern{};
    const bool separated = directory.empty() || directory.back() == '\\' ||
                           directory.back() == '/' || directory.back() == ':';
    const std::size_t length = directory.size() + (separated ? 1 : 2);
    if (length > kMaxPath) return NameTooLong();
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
    // The system's words for it ("The process cannot access the file...",
    // under wine "Sharing violation") do not say that another program has it.
    if (code == ERROR_SHARING_VIOLATION) return kFileInUse;
    return -static_cast<int>(code);
}

std::string_view WindowsPlatform::Reason(int error) {
    if (error == kNotRegularFile) return "not a regular file";
    if (error == kFileInUse) return "in use by another program";
    if (error == kFileSetAside) return {setAside_.data(), setAsideLength_};
    if (error >= 0) return std::strerror(error);
    const DWORD code = static_cast<DWORD>(-error);
    // No insert is filled in; the width mask drops the message's own line
    // breaks (a hard %n still comes out as CR LF, made a space below).
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, 0, reasonUnits_.data(), static_cast<DWORD>(reasonUnits_.size()), nullptr);
    const int bytes = units == 0
                          ? 0
                          : WideCharToMultiByte(CP_UTF8, 0, reasonUnits_.data(),
                                                static_cast<int>(units), reason_.data(),
                                                static_cast<int>(reason_.size()), nullptr, nullptr);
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

// ---- Replacing a file by its translation ----
// Windows keeps no POSIX mode: a replacement gets what Windows keeps of a
// file (WindowsReplace.h), and a console control handler removes it.

namespace {

// FILETIME counts 100 ns from 1601; FileTime keeps it as seconds and
// nanoseconds of the same count.
FileTime TimeOf(const FILETIME& t) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return {static_cast<std::int64_t>(ticks / 10000000),
            static_cast<std::int64_t>(ticks % 10000000) * 100};
}

FILETIME FileTimeOf(const FileTime& t) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(t.seconds) * 10000000 +
                                static_cast<std::uint64_t>(t.nanoseconds / 100);
    FILETIME f;
    f.dwLowDateTime = static_cast<DWORD>(ticks);
    f.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return f;
}

// The errno values the in-place run tells apart, else the system's code.
// Every code with which the system says that nothing is under a name (a
// pattern that matched nothing is an invalid name) is ENOENT.
int ReplaceError(DWORD error) {
    if (MeansMissing(error)) return error == ERROR_DIRECTORY ? ENOTDIR : ENOENT;
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        default: return WindowsPlatform::OfSystemError(error);
    }
}

// 0, or the error.
int FactsOf(HANDLE handle, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return ReplaceError(GetLastError());
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.kind = GetFileType(handle) != FILE_TYPE_DISK ? EntryKind::Other
                 : directory                           ? EntryKind::Directory
                                                       : EntryKind::Regular;
    facts.links = info.nNumberOfLinks;
    facts.device = info.dwVolumeSerialNumber;
    facts.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.accessed = TimeOf(info.ftLastAccessTime);
    facts.modified = TimeOf(info.ftLastWriteTime);
    facts.changed = facts.modified;
    facts.isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return 0;
}

// The final path of what handle is open on, as UTF-8 into bytes; 0 or the
// error.
int FinalPath(HANDLE handle, std::span<wchar_t> units, std::span<char> bytes,
              std::string_view& path) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, units.data(), static_cast<DWORD>(units.size()), 0);
    if (length == 0) return ReplaceError(GetLastError());
    if (length >= units.size()) return ENAMETOOLONG;
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, units.data(), static_cast<int>(length), bytes.data(),
                            static_cast<int>(bytes.size() - 1), nullptr, nullptr);
    if (count <= 0) return ENAMETOOLONG;
    path = {bytes.data(), static_cast<std::size_t>(count)};
    return 0;
}

}  // namespace

Result<FileFacts> WindowsPlatform::LookAt(std::string_view name) {
    FileFacts facts;
    const WideName wide(name);
    if (wide.Error() != 0) return {facts, wide.Error()};
    const DWORD attributes = GetFileAttributesW(wide.CStr());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {facts, ReplaceError(GetLastError())};
    const HANDLE handle = OpenName(wide, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return {facts, ReplaceError(GetLastError())};
    const int error = FactsOf(handle, facts);
    CloseHandle(handle);
    facts.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return {facts, error};
}

Opened WindowsPlatform::OpenDirectory(std::string_view directory) {
    // A directory named with a separator at its end is the same without it,
    // but for a drive's root (C:\), which is the root only with it.
    std::string_view name = directory.empty() ? std::string_view(".") : directory;
    while (name.size() > 1 && (name.back() == '\\' || name.back() == '/') &&
           name[name.size() - 2] != ':') {
        name.remove_suffix(1);
    }
    const WideName wide(name);
    if (wide.Error() != 0) return {kNoFile, wide.Error()};
    // The pipes' namespace is no directory to make files in, and opening a
    // name in it would take a server's instance.
    if (IsPipeNamespace(wide.Written())) return {kNoFile, kNotRegularFile};
    // Held without sharing deletion, the directory can be neither renamed
    // nor removed, nor can any directory above it, while the run works in it.
    const HANDLE handle = CreateFileW(wide.CStr(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {kNoFile, ReplaceError(GetLastError())};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        return {kNoFile, ENOTDIR};
    }
    return Keep(handle);
}

int WindowsPlatform::EntryName(FileHandle directory, std::string_view entry,
                               std::string_view& name) {
    const HANDLE handle = HandleOf(directory);
    if (handle == nullptr) return EBADF;
    // The name goes to the system verbatim, after the folder's final path:
    // the dots and blanks at its end go first, as from any other name.
    while (!entry.empty() && (entry.back() == '.' || entry.back() == ' ')) entry.remove_suffix(1);
    if (entry.empty()) return ENOENT;
    std::string_view path;
    if (const int error = FinalPath(handle, directoryUnits_, entryName_, path); error != 0) {
        return error;
    }
    std::size_t length = path.size();
    const bool separated = length > 0 && path.back() == '\\';
    if (length + (separated ? 0 : 1) + entry.size() > kMaxPath) return ENAMETOOLONG;
    if (!separated) entryName_[length++] = '\\';
    std::copy(entry.begin(), entry.end(), entryName_.begin() + static_cast<long>(length));
    name = {entryName_.data(), length + entry.size()};
    return 0;
}

Result<FileFacts> WindowsPlatform::LookAtEntry(FileHandle directory, std::string_view entry) {
    FileFacts facts;
    // A device is in every folder, under no name of its own there.
    if (const WideName device(entry); device.Error() == 0 && IsDeviceName(device.Written())) {
        return {facts, 0};
    }
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return {{}, error};
    const WideName wide(name);
    if (wide.Error() != 0) return {facts, wide.Error()};
    const HANDLE handle =
        OpenName(wide, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return {facts, ReplaceError(GetLastError())};
    const int error = FactsOf(handle, facts);
    CloseHandle(handle);
    return {facts, error};
}

Result<std::string_view> WindowsPlatform::ReadLink(FileHandle directory, std::string_view entry,
                                                   std::span<char> into) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return {{}, error};
    const WideName wide(name);
    if (wide.Error() != 0) return {{}, wide.Error()};
    const HANDLE handle = OpenName(wide, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return {{}, ReplaceError(GetLastError())};
    std::array<wchar_t, kSystemNameUnits> units{};
    std::string_view target;
    const int error = FinalPath(handle, units, into, target);
    CloseHandle(handle);
    return {target, error};
}

Result<OpenFile> WindowsPlatform::OpenToReplace(FileHandle directory, std::string_view entry) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return {{}, error};
    const WideName wide(name);
    if (wide.Error() != 0) return {{}, wide.Error()};
    const HANDLE handle = OpenName(wide, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return {{}, OpenError(wide)};
    OpenFile opened;
    if (const int error = FactsOf(handle, opened.facts); error != 0) {
        CloseHandle(handle);
        return {{}, error};
    }
    const Opened kept = Keep(handle);
    if (kept.file == kNoFile) return {{}, kept.error};
    opened.file = kept.file;
    return {opened, 0};
}

Result<OpenFile> WindowsPlatform::CreateReplacement(FileHandle directory, std::string_view entry) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return {{}, error};
    const WideName wide(name);
    if (wide.Error() != 0) return {{}, wide.Error()};
    const HANDLE handle = CreatePartialFile(wide.CStr());
    if (handle == INVALID_HANDLE_VALUE) return {{}, ReplaceError(GetLastError())};
    OpenFile made;
    FactsOf(handle, made.facts);
    const Opened kept = Keep(handle);
    if (kept.file == kNoFile) return {{}, kept.error};
    made.file = kept.file;
    return {made, 0};
}

Result<Unkept> WindowsPlatform::KeepAccess(FileHandle from, const FileFacts&, FileHandle to,
                                           const FileFacts&) {
    const NotGiven notGiven =
        GiveLikeness(static_cast<HANDLE>(HandleOf(from)), static_cast<HANDLE>(HandleOf(to)));
    switch (notGiven) {
        case NotGiven::Nothing: return {Unkept::Nothing, 0};
        case NotGiven::Owner: return {Unkept::Owner, OfSystemError(GetLastError())};
        case NotGiven::Group: return {Unkept::Group, OfSystemError(GetLastError())};
        case NotGiven::AccessList: return {Unkept::AccessList, OfSystemError(GetLastError())};
        case NotGiven::Attributes: break;
    }
    return {Unkept::Attributes, OfSystemError(GetLastError())};
}

int WindowsPlatform::SetMode(FileHandle, std::uint32_t) {
    return 0;
}

int WindowsPlatform::CopyTimes(FileHandle directory, std::string_view entry,
                               const FileFacts& like) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return error;
    const WideName wide(name);
    if (wide.Error() != 0) return wide.Error();
    const HANDLE handle = OpenName(wide, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return ReplaceError(GetLastError());
    const FILETIME accessed = FileTimeOf(like.accessed);
    const FILETIME modified = FileTimeOf(like.modified);
    const bool set = SetFileTime(handle, nullptr, &accessed, &modified) != 0;
    const int error = set ? 0 : ReplaceError(GetLastError());
    CloseHandle(handle);
    return error;
}

int WindowsPlatform::MoveOver(FileHandle directory, std::string_view from, std::string_view to) {
    std::string_view name;
    if (const int error = EntryName(directory, from, name); error != 0) return error;
    const WideName source(name);
    if (const int error = EntryName(directory, to, name); error != 0) return error;
    const WideName target(name);
    if (source.Error() != 0) return source.Error();
    if (target.Error() != 0) return target.Error();
    const Placed placed = PutInPlace(source.CStr(), target.CStr());
    if (placed.error == 0) return 0;
    if (!placed.away) return ReplaceError(placed.error);
    KeepSetAside(placed.error, placed.aside, from);
    return kFileSetAside;
}

void WindowsPlatform::KeepSetAside(unsigned long error, const wchar_t* aside,
                                   std::string_view replacement) {
    // The entries' names alone: both are in the folder of the file.
    const std::string_view why = Reason(ReplaceError(error));
    std::size_t length = 0;
    const auto put = [&](std::string_view text) {
        const std::size_t room = setAside_.size() - length;
        const std::size_t n = std::min(text.size(), room);
        std::copy_n(text.data(), n, setAside_.data() + length);
        length += n;
    };
    put(why);
    if (aside != nullptr) {
        const wchar_t* entry = aside + std::wstring_view(aside).find_last_of(L"\\/") + 1;
        std::array<char, 3 * kMaxEntryUnits + 1> name{};
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, entry, -1, name.data(),
                                              static_cast<int>(name.size()), nullptr, nullptr);
        put("; the file is now ");
        put({name.data(), bytes > 1 ? static_cast<std::size_t>(bytes - 1) : 0});
        put(" and its translation ");
    } else {
        put("; its translation is ");
    }
    put(replacement);
    put(", in its folder");
    setAsideLength_ = length;
}

int WindowsPlatform::RemoveFile(FileHandle directory, std::string_view entry) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return error;
    const WideName wide(name);
    if (wide.Error() != 0) return wide.Error();
    const DWORD error = RemoveNamed(wide.CStr());
    return error == 0 ? 0 : ReplaceError(error);
}

int WindowsPlatform::SyncEntry(FileHandle directory, std::string_view entry) {
    std::string_view name;
    if (const int error = EntryName(directory, entry, name); error != 0) return error;
    const WideName wide(name);
    if (wide.Error() != 0) return wide.Error();
    // FlushFileBuffers takes a handle that may write.
    const HANDLE handle =
        OpenName(wide, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return ReplaceError(GetLastError());
    const bool flushed = FlushFileBuffers(handle) != 0;
    const int error = flushed ? 0 : ReplaceError(GetLastError());
    CloseHandle(handle);
    return error;
}

Result<std::uint64_t> WindowsPlatform::RandomNumber() {
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) return {0, EIO};
    return {(static_cast<std::uint64_t>(high) << 32) | low, 0};
}

std::uint32_t WindowsPlatform::User() {
    return 0;
}

}  // namespace mirvo
