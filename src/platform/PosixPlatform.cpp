#include "platform/PosixPlatform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirvo {

PosixPlatform::PosixPlatform(const char* argv0) {
    const ssize_t n = readlink("/proc/self/exe", programPath_.data(), programPath_.size() - 1);
    if (n > 0) {
        programPathLength_ = static_cast<std::size_t>(n);
    } else if (argv0 != nullptr) {
        programPathLength_ = std::min(std::strlen(argv0), programPath_.size() - 1);
        std::memcpy(programPath_.data(), argv0, programPathLength_);
    }
}

FileHandle PosixPlatform::RawOpenForReading(const char* name, int& error) {
    int fd;
    do {
        fd = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) error = errno;
    return fd < 0 ? kNoFile : fd;
}

FileHandle PosixPlatform::RawCreateOrEmpty(const char* name, int& error) {
    int fd;
    do {
        fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) error = errno;
    return fd < 0 ? kNoFile : fd;
}

long PosixPlatform::RawRead(FileHandle file, std::span<std::uint8_t> buffer, int& error) {
    ssize_t n;
    do {
        n = read(file, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) error = errno;
    return static_cast<long>(n);
}

// A short write is continued until every byte is stored or the system gives
// a reason; a write that stores nothing without one counts as a full disk.
bool PosixPlatform::RawWriteAll(FileHandle file, std::span<const std::uint8_t> bytes,
                                int& error) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(file, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PosixPlatform::RawClose(FileHandle file, int& error) {
    // After EINTR the descriptor is released on Linux; closing again could
    // close a descriptor opened since.
    if (close(file) == 0 || errno == EINTR) return true;
    error = errno;
    return false;
}

bool PosixPlatform::IsCharacterDevice(FileHandle file) {
    struct stat st {};
    return fstat(file, &st) == 0 && S_ISCHR(st.st_mode);
}

bool PosixPlatform::RawIsSameFile(FileHandle file, const char* name) {
    struct stat open {};
    struct stat named {};
    if (fstat(file, &open) != 0 || stat(name, &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool PosixPlatform::RawCanOpenForReading(const char* name) {
    struct stat st {};
    if (stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISFIFO(st.st_mode)) return faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) == 0;
    // O_NONBLOCK keeps a device that waits for a carrier or a peer from
    // blocking the probe; the handle is closed again at once.
    const int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool PosixPlatform::WriteStandardOutput(std::string_view bytes) {
    int error = 0;
    return RawWriteAll(STDOUT_FILENO,
                       {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                       error);
}

bool PosixPlatform::WriteStandardError(std::string_view bytes) {
    int error = 0;
    return RawWriteAll(STDERR_FILENO,
                       {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                       error);
}

std::string_view PosixPlatform::ProgramPath() {
    return {programPath_.data(), programPathLength_};
}

}  // namespace mirvo
