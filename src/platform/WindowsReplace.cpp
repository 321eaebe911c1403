#include "platform/WindowsReplace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/WindowsNames.h"

namespace mirvo {

namespace {

// The partial file: the one new file that has not yet taken its file's
// place. The console control handler runs on a thread of its own; the lock
// keeps it and the run's steps on the partial file apart.
SRWLOCK gPartialLock = SRWLOCK_INIT;
bool gHasPartial = false;
std::array<wchar_t, kMaxNameUnits + 16> gPartialName{};

// With the lock held.
void ForgetPartial() {
    gHasPartial = false;
}

void RemoveHeldPartial() {
    // The run's own handle shares deletion, so the name goes even while the
    // file is open; the file goes when the process's end closes it.
    if (gHasPartial) DeleteFileW(gPartialName.data());
    ForgetPartial();
}

BOOL WINAPI OnConsoleEnding(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT: break;
        default: return FALSE;
    }
    AcquireSRWLockExclusive(&gPartialLock);
    RemoveHeldPartial();
    // The process ends with the lock held, so that no step of the run makes
    // another partial file or puts one in place meanwhile; the status is the
    // one the system's own handler ends with.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// The attributes a file can be given; the others are the file system's.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_TEMPORARY;

// The security descriptors of a replacement, in fixed storage: the file's
// own and the new file's. A descriptor with its owner, group and a long
// access list stays far below these sizes.
alignas(void*) std::array<unsigned char, 65536> gLikeDescriptor;
alignas(void*) std::array<unsigned char, 8192> gMadeDescriptor;

bool ReadDescriptor(HANDLE file, SECURITY_INFORMATION what, std::span<unsigned char> into) {
    DWORD needed = 0;
    return GetKernelObjectSecurity(file, what, into.data(), static_cast<DWORD>(into.size()),
                                   &needed) != 0;
}

// Whether the owner (or the group) of the two descriptors is one.
bool SameSid(PSECURITY_DESCRIPTOR a, PSECURITY_DESCRIPTOR b, bool owner) {
    PSID first = nullptr;
    PSID second = nullptr;
    BOOL defaulted = FALSE;
    const bool read = owner ? GetSecurityDescriptorOwner(a, &first, &defaulted) &&
                                  GetSecurityDescriptorOwner(b, &second, &defaulted)
                            : GetSecurityDescriptorGroup(a, &first, &defaulted) &&
                                  GetSecurityDescriptorGroup(b, &second, &defaulted);
    return read && first != nullptr && second != nullptr && EqualSid(first, second);
}

}  // namespace

HANDLE CreatePartialFile(const wchar_t* name) {
    static const bool handled = SetConsoleCtrlHandler(OnConsoleEnding, TRUE) != 0;
    static_cast<void>(handled);
    // An access list of one entry: the user running the program.
    HANDLE token = nullptr;
    alignas(TOKEN_USER) std::array<unsigned char, sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE>
        user{};
    DWORD length = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return INVALID_HANDLE_VALUE;
    const bool known = GetTokenInformation(token, TokenUser, user.data(),
                                           static_cast<DWORD>(user.size()), &length) != 0;
    CloseHandle(token);
    if (!known) return INVALID_HANDLE_VALUE;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    alignas(ACL)
        std::array<unsigned char, sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE>
            list{};
    auto* acl = reinterpret_cast<ACL*>(list.data());
    SECURITY_DESCRIPTOR descriptor{};
    if (!InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const std::size_t units = std::wcslen(name);
    if (units >= gPartialName.size()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    AcquireSRWLockExclusive(&gPartialLock);
    // Deletion is shared so that the console control handler can remove it
    // while it is open; no one else can open it at all.
    const HANDLE file = CreateFileW(
        name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
        FILE_SHARE_DELETE, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        std::memcpy(gPartialName.data(), name, (units + 1) * sizeof(wchar_t));
        gHasPartial = true;
    }
    ReleaseSRWLockExclusive(&gPartialLock);
    SetLastError(error);
    return file;
}

NotGiven GiveLikeness(HANDLE from, HANDLE to) {
    constexpr SECURITY_INFORMATION kWhat =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (!ReadDescriptor(from, kWhat, gLikeDescriptor) ||
        !ReadDescriptor(to, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                        gMadeDescriptor)) {
        return NotGiven::AccessList;
    }
    const PSECURITY_DESCRIPTOR like = gLikeDescriptor.data();
    const PSECURITY_DESCRIPTOR made = gMadeDescriptor.data();
    // Another owner or group needs a privilege; the new file is the run's
    // own, so only a file of another's is asked for it.
    if (!SameSid(like, made, true) &&
        !SetKernelObjectSecurity(to, OWNER_SECURITY_INFORMATION, like)) {
        return NotGiven::Owner;
    }
    if (!SameSid(like, made, false) &&
        !SetKernelObjectSecurity(to, GROUP_SECURITY_INFORMATION, like)) {
        return NotGiven::Group;
    }
    // The access list as the file has it, entries inherited from the folder
    // included (the new file is in the same folder), protected from
    // inheritance where the file's is.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(like, &control, &revision)) return NotGiven::AccessList;
    const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED) != 0
                                                ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION;
    if (!SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION | protection, like)) {
        return NotGiven::AccessList;
    }
    // The creation time, and every attribute but read-only, which would keep
    // the new file from being written.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) {
        return NotGiven::Attributes;
    }
    FILE_BASIC_INFO given{};
    given.CreationTime = basic.CreationTime;
    given.FileAttributes = basic.FileAttributes & kSettableAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (given.FileAttributes == 0) given.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(to, FileBasicInfo, &given, sizeof given)) {
        return NotGiven::Attributes;
    }
    return NotGiven::Nothing;
}

namespace {

// The names PutInPlace works with: the file's name as it is on disk, and the
// backup name beside the replacement.
std::array<wchar_t, kMaxNameUnits + 16> gOnDiskName{};
std::array<wchar_t, kMaxNameUnits + 16> gBackupName{};

// Which file a name leads to now, without following a link at its end.
struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

bool ReadId(const wchar_t* name, FileId& id) {
    const HANDLE file = CreateFileW(
        name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return read;
}

bool Holds(const wchar_t* name, const FileId& id) {
    FileId found;
    return ReadId(name, found) && found == id;
}

// The name of the file replaced as its folder has it: the name given may
// differ in letter case, or be the short name of a long one, and the file
// that takes its place gets the name the call is given. The name on disk is
// taken only when it leads to the very file: in a folder whose names differ
// in case only, a search by name may find another.
const wchar_t* OnDiskName(const wchar_t* replaced, const FileId& id) {
    const std::wstring_view name(replaced);
    const std::size_t entry = name.find_last_of(L"\\/") + 1;
    if (name.find_first_of(L"*?", entry) != std::wstring_view::npos) return replaced;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(replaced, &found);
    if (search == INVALID_HANDLE_VALUE) return replaced;
    FindClose(search);
    const std::wstring_view onDisk(found.cFileName);
    if (onDisk == name.substr(entry) || entry + onDisk.size() + 1 > gOnDiskName.size()) {
        return replaced;
    }
    std::copy_n(name.begin(), entry, gOnDiskName.begin());
    std::copy(onDisk.begin(), onDisk.end(), gOnDiskName.begin() + static_cast<long>(entry));
    gOnDiskName[entry + onDisk.size()] = L'\0';
    return Holds(gOnDiskName.data(), id) ? gOnDiskName.data() : replaced;
}

// A name beside the replacement that nothing has: its own with its last
// character changed, so that it fits wherever the replacement's name fits.
const wchar_t* BackupName(const wchar_t* replacement) {
    const std::size_t units = std::wcslen(replacement);
    if (units == 0 || units + 1 > gBackupName.size()) return nullptr;
    std::copy_n(replacement, units + 1, gBackupName.begin());
    for (const wchar_t last : std::wstring_view(L"~!#$%&")) {
        if (last == replacement[units - 1]) continue;
        gBackupName[units - 1] = last;
        if (GetFileAttributesW(gBackupName.data()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND) {
            return gBackupName.data();
        }
    }
    return nullptr;
}

// After a failed call: the file back under its own name, wherever the call
// left it, with its attributes.
Placed Recover(DWORD error, const wchar_t* replaced, const wchar_t* backup, const FileId& id,
               DWORD attributes) {
    const DWORD kept = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (Holds(backup, id)) {
        if (MoveFileExW(backup, replaced, 0)) {
            SetFileAttributesW(replaced, kept);
            return {error, false, nullptr};
        }
        SetFileAttributesW(backup, kept);
        ForgetPartial();
        return {error, true, backup};
    }
    if (Holds(replaced, id)) {
        SetFileAttributesW(replaced, kept);
        return {error, false, nullptr};
    }
    ForgetPartial();
    return {error, true, nullptr};
}

}  // namespace

Placed PutInPlace(const wchar_t* replacement, const wchar_t* replaced, ReplaceCall replace) {
    const DWORD attributes = GetFileAttributesW(replaced);
    if (attributes == INVALID_FILE_ATTRIBUTES) return {GetLastError()};
    FileId id;
    if (!ReadId(replaced, id)) return {GetLastError()};
    const wchar_t* target = OnDiskName(replaced, id);
    const wchar_t* backup = BackupName(replacement);
    if (backup == nullptr) return {ERROR_FILE_EXISTS};
    const DWORD kept = attributes & kSettableAttributes;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    AcquireSRWLockExclusive(&gPartialLock);
    Placed placed;
    // A read-only file cannot be replaced: it is made writable for the
    // moment and read-only again, whatever happens.
    const DWORD writable = kept & ~FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetFileAttributesW(target, writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable)) {
        placed.error = GetLastError();
    } else if (!replace(target, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)) {
        placed = Recover(GetLastError(), target, backup, id, kept);
    } else {
        ForgetPartial();
        // The old bytes, under the backup name, writable since the file was.
        DeleteFileW(backup);
        // ReplaceFileW keeps the file's attributes on Windows; not everywhere.
        if (!SetFileAttributesW(target, kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept)) {
            placed.error = GetLastError();
        }
    }
    ReleaseSRWLockExclusive(&gPartialLock);
    return placed;
}

DWORD RemoveNamed(const wchar_t* name) {
    AcquireSRWLockExclusive(&gPartialLock);
    const DWORD error = DeleteFileW(name) ? 0 : GetLastError();
    if (gHasPartial && std::wcscmp(name, gPartialName.data()) == 0) ForgetPartial();
    ReleaseSRWLockExclusive(&gPartialLock);
    return error;
}

void RemovePartialFileNow() {
    AcquireSRWLockExclusive(&gPartialLock);
    RemoveHeldPartial();
    ReleaseSRWLockExclusive(&gPartialLock);
}

}  // namespace mirvo
