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

Opened Open(std::string_view name, int flags) {
    const SystemName path(name);
    if (!path.Fits()) return {kNoFile, ENAMETOOLONG};
    int fd;
    do {
        fd = open(path.CStr(), flags | O_NOCTTY | O_CLOEXEC, 0666);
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

bool PosixPlatform::IsSameRegularFile(FileHandle file, std::string_view name) {
    struct stat open {};
    struct stat named {};
    return fstat(file, &open) == 0 && S_ISREG(open.st_mode) && StatName(name, named) &&
           SameFile(open, named);
}

bool PosixPlatform::IsSameRegularFile(FileHandle a, FileHandle b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && S_ISREG(first.st_mode) && fstat(b, &second) == 0 &&
           SameFile(first, second);
}

FileHandle PosixPlatform::StandardInput() { return STDIN_FILENO; }
FileHandle PosixPlatform::StandardOutput() { return STDOUT_FILENO; }

bool PosixPlatform::LeadsToStandardInput(std::string_view name) {
    return LeadsToDescriptor(name, STDIN_FILENO);
}

bool PosixPlatform::LeadsToStandardOutput(std::string_view name) {
    return LeadsToDescriptor(name, STDOUT_FILENO);
}

bool PosixPlatform::CanOpenForReading(std::string_view name) {
    const SystemName path(name);
    struct stat st {};
    if (!path.Fits() || stat(path.CStr(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISFIFO(st.st_mode)) return faccessat(AT_FDCWD, path.CStr(), R_OK, AT_EACCESS) == 0;
    // O_NONBLOCK keeps a device that waits for a carrier or a peer from
    // blocking the probe; the handle is closed again at once.
    const int fd = open(path.CStr(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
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
