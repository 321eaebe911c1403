#include "platform/PosixPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirvo {

namespace {

// A name as the NUL-terminated string the system takes, in fixed storage.
// A name longer than kMaxPath is none the system would accept.
class SystemName {
public:
    explicit SystemName(std::string_view name) : fits_(name.size() <= kMaxPath) {
        if (!fits_) return;
        std::copy_n(name.data(), name.size(), bytes_.data());
        bytes_[name.size()] = '\0';
    }
    bool Fits() const { return fits_; }
    const char* CStr() const { return bytes_.data(); }

private:
    bool fits_;
    std::array<char, kMaxPath + 1> bytes_;
};

// The permission bits a created file gets before the umask when nothing
// else is asked for.
constexpr mode_t kDefaultMode = 0666;

Opened Open(std::string_view name, int flags, mode_t mode = kDefaultMode) {
    const SystemName path(name);
    if (!path.Fits()) return {kNoFile, ENAMETOOLONG};
    int fd;
    do {
        fd = open(path.CStr(), flags | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {kNoFile, errno};
    return {fd, 0};
}

bool StatName(std::string_view name, struct stat& st) {
    const SystemName path(name);
    return path.Fits() && stat(path.CStr(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One file that is no character device: a terminal or /dev/null may be read
// and written at once.
Sameness Compare(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && !S_ISCHR(a.st_mode) ? Sameness::Same : Sameness::Different;
}

// Holds standard descriptor fd with a stand-in when it is closed (see the
// header); true when it was closed.
bool HoldIfClosed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    int ends[2];
    if (pipe(ends) != 0) {
        // Without a pipe, /dev/null opened the wrong way round still keeps
        // the number taken and fails every use.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
        return true;
    }
    const int kept = fd == STDIN_FILENO ? ends[1] : ends[0];
    if (kept != fd) dup2(kept, fd);
    for (const int end : ends) {
        if (end != fd) close(end);
    }
    return true;
}

// Whether name leads to the file open on descriptor fd, whatever its kind: a
// pipe or a socket behind /dev/stdin is found through /proc's link to it.
bool LeadsToDescriptor(std::string_view name, int fd) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && StatName(name, named) && SameFile(open, named);
}

int WriteAllTo(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that stores nothing without a reason counts as a full disk.
        if (n == 0) return ENOSPC;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

PosixPlatform::PosixPlatform(const char* argv0) {
    // In order, so that each stand-in comes from descriptors above the
    // standard ones already held.
    standardInputClosed_ = HoldIfClosed(STDIN_FILENO);
    HoldIfClosed(STDOUT_FILENO);
    HoldIfClosed(STDERR_FILENO);
    const ssize_t n = readlink("/proc/self/exe", programPath_.data(), programPath_.size() - 1);
    if (n > 0) {
        programPathLength_ = static_cast<std::size_t>(n);
    } else if (argv0 != nullptr) {
        programPathLength_ = std::min(std::strlen(argv0), programPath_.size() - 1);
        std::memcpy(programPath_.data(), argv0, programPathLength_);
    }
}

Opened PosixPlatform::OpenForReading(std::string_view name) { return Open(name, O_RDONLY); }

Opened PosixPlatform::CreateOrEmpty(std::string_view name) {
    return Open(name, O_WRONLY | O_CREAT | O_TRUNC);
}

Opened PosixPlatform::CreateOrEmptyLike(std::string_view name, FileHandle model) {
    struct stat st {};
    // Only the permission bits: set-user-ID and the like are not handed on.
    const mode_t mode = model != kNoFile && fstat(model, &st) == 0 && S_ISREG(st.st_mode)
                            ? st.st_mode & 0777
                            : kDefaultMode;
    return Open(name, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

ReadCount PosixPlatform::Read(FileHandle file, std::span<std::uint8_t> buffer) {
    ssize_t n;
    do {
        n = read(file, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return {0, errno};
    return {static_cast<std::size_t>(n), 0};
}

int PosixPlatform::WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) {
    return WriteAllTo(file, bytes.data(), bytes.size());
}

int PosixPlatform::Close(FileHandle file) {
    // After EINTR the descriptor is released on Linux; closing again could
    // close a descriptor opened since.
    if (close(file) == 0 || errno == EINTR) return 0;
    return errno;
}

bool PosixPlatform::IsCharacterDevice(FileHandle file) {
    struct stat st {};
    return fstat(file, &st) == 0 && S_ISCHR(st.st_mode);
}

Sameness PosixPlatform::CompareFiles(FileHandle a, FileHandle b) {
    struct stat first {};
    struct stat second {};
    if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return Sameness::Unknown;
    return Compare(first, second);
}

Sameness PosixPlatform::CompareWithName(FileHandle file, std::string_view name) {
    struct stat open {};
    struct stat named {};
    if (fstat(file, &open) != 0) return Sameness::Unknown;
    return StatName(name, named) ? Compare(open, named) : Sameness::Different;
}

Sameness PosixPlatform::CompareNames(std::string_view a, std::string_view b) {
    struct stat first {};
    struct stat second {};
    return StatName(a, first) && StatName(b, second) ? Compare(first, second) : Sameness::Different;
}

FileHandle PosixPlatform::StandardInput() { return STDIN_FILENO; }
FileHandle PosixPlatform::StandardOutput() { return STDOUT_FILENO; }

bool PosixPlatform::LeadsToStandardInput(std::string_view name) {
    return LeadsToDescriptor(name, STDIN_FILENO);
}

bool PosixPlatform::LeadsToStandardOutput(std::string_view name) {
    return LeadsToDescriptor(name, STDOUT_FILENO);
}

Probe PosixPlatform::ProbeForReading(std::string_view name) {
    const SystemName path(name);
    struct stat st {};
    if (!path.Fits() || stat(path.CStr(), &st) != 0) {
        // Nothing can be under a name the system does not take, nor behind a
        // part of the path that is no directory; any other failure (a
        // directory that may not be searched, a loop of links) hides a file
        // that may be there.
        const int error = path.Fits() ? errno : ENAMETOOLONG;
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) return {};
        return {ProbeAnswer::Unreadable, error};
    }
    if (S_ISDIR(st.st_mode)) return {ProbeAnswer::NotAFile, EISDIR};
    if (S_ISFIFO(st.st_mode)) {
        if (faccessat(AT_FDCWD, path.CStr(), R_OK, AT_EACCESS) == 0) {
            return {ProbeAnswer::Readable, 0};
        }
        return {ProbeAnswer::Unreadable, errno};
    }
    // O_NONBLOCK keeps a device that waits for a carrier or a peer from
    // blocking the probe; the handle is closed again at once.
    const int fd = open(path.CStr(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {ProbeAnswer::Unreadable, errno};
    close(fd);
    return {ProbeAnswer::Readable, 0};
}

Probe PosixPlatform::ProbeStandardInput() {
    if (standardInputClosed_) return {ProbeAnswer::Unreadable, EBADF};
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags == -1) return {ProbeAnswer::Unreadable, errno};
    if ((flags & O_ACCMODE) == O_WRONLY) return {ProbeAnswer::Unreadable, EBADF};
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) return {ProbeAnswer::Unreadable, errno};
    if (S_ISDIR(st.st_mode)) return {ProbeAnswer::Unreadable, EISDIR};
    return {ProbeAnswer::Readable, 0};
}

int PosixPlatform::ListDirectory(std::string_view directory, DirectoryVisitor& visitor) {
    const SystemName path(directory.empty() ? "." : directory);
    if (!path.Fits()) return ENAMETOOLONG;
    DIR* dir = opendir(path.CStr());
    if (dir == nullptr) return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") visitor.Entry(name);
    }
    closedir(dir);
    return error;
}

bool PosixPlatform::WriteStandardOutput(std::string_view bytes) {
    return WriteAllTo(STDOUT_FILENO, bytes.data(), bytes.size()) == 0;
}

bool PosixPlatform::WriteStandardError(std::string_view bytes) {
    return WriteAllTo(STDERR_FILENO, bytes.data(), bytes.size()) == 0;
}

std::string_view PosixPlatform::ProgramPath() {
    return {programPath_.data(), programPathLength_};
}

std::string_view PosixPlatform::Reason(int error) { return std::strerror(error); }

}  // namespace mirvo
