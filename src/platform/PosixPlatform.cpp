#include "platform/PosixPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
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

Opened PosixPlatform::OpenForReading(std::string_view name) {
    return Open(name, O_RDONLY);
}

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

FileHandle PosixPlatform::StandardInput() {
    return STDIN_FILENO;
}
FileHandle PosixPlatform::StandardOutput() {
    return STDOUT_FILENO;
}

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

std::string_view PosixPlatform::Reason(int error) {
    return std::strerror(error);
}

// ---- Replacing a file by its translation ----

namespace {

FileFacts FactsOf(const struct stat& st) {
    FileFacts facts;
    facts.kind = S_ISREG(st.st_mode)   ? EntryKind::Regular
                 : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                       : EntryKind::Other;
    facts.links = st.st_nlink;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
    facts.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    facts.changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    return facts;
}

// The replacement being written, for the signal handlers: a signal that ends
// the process removes it first, so that only SIGKILL (or a crash) can leave
// it behind, under a name that says what it is.
char gReplacement[kMaxPath + 1];
volatile std::sig_atomic_t gHasReplacement = 0;

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                  SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void RemoveReplacementAndEnd(int signal) {
    if (gHasReplacement != 0) unlink(gReplacement);
    std::signal(signal, SIG_DFL);
    // Delivered once the handler returns, with the default action: the
    // process ends as the signal asked.
    raise(signal);
}

// A signal ignored when the run began (nohup, a test's SIGXFSZ) stays
// ignored.
void CatchEndingSignals() {
    for (const int signal : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction catcher {};
        catcher.sa_handler = RemoveReplacementAndEnd;
        sigemptyset(&catcher.sa_mask);
        sigaction(signal, &catcher, nullptr);
    }
}

void Forget() {
    gHasReplacement = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Remember(const SystemName& path, std::string_view name) {
    Forget();
    std::memcpy(gReplacement, path.CStr(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gHasReplacement = 1;
}

// The permission bits of a replacement whose group could not be made like's:
// its group gets no more than everyone else.
std::uint32_t ModeFor(const FileFacts& like, bool groupKept) {
    if (groupKept) return like.mode;
    return (like.mode & ~std::uint32_t{070}) | ((like.mode & 07) << 3);
}

}  // namespace

FileFacts PosixPlatform::LookAt(std::string_view name) {
    const SystemName path(name);
    FileFacts facts;
    if (!path.Fits()) {
        facts.error = ENAMETOOLONG;
        return facts;
    }
    struct stat st {};
    if (lstat(path.CStr(), &st) != 0) {
        facts.error = errno;
        return facts;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && stat(path.CStr(), &st) != 0) {
        facts.error = errno;
        facts.isLink = true;
        return facts;
    }
    facts = FactsOf(st);
    facts.isLink = link;
    return facts;
}

std::string_view PosixPlatform::FollowLinks(std::string_view name, std::span<char> target,
                                            int& error) {
    const SystemName path(name);
    error = 0;
    if (!path.Fits()) {
        error = ENAMETOOLONG;
        return {};
    }
    // realpath writes at most PATH_MAX bytes, its NUL included.
    static_assert(kMaxPath + 1 >= PATH_MAX);
    if (target.size() < PATH_MAX || realpath(path.CStr(), target.data()) == nullptr) {
        error = target.size() < PATH_MAX ? ENAMETOOLONG : errno;
        return {};
    }
    return {target.data(), std::strlen(target.data())};
}

Opened PosixPlatform::OpenToReplace(std::string_view name, FileFacts& facts) {
    // A FIFO or a device put in its place since it was looked at neither
    // blocks the open nor gets read: the caller compares the facts.
    const Opened opened = Open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (opened.file == kNoFile) return opened;
    struct stat st {};
    if (fstat(opened.file, &st) != 0) {
        const int error = errno;
        close(opened.file);
        return {kNoFile, error};
    }
    facts = FactsOf(st);
    return opened;
}

Opened PosixPlatform::CreateReplacement(std::string_view name, const FileFacts& like,
                                        FileFacts& made) {
    const SystemName path(name);
    if (!path.Fits()) return {kNoFile, ENAMETOOLONG};
    if (!replacing_) {
        // Every file from here on is a replacement created with the bits it
        // must have; the creation mask would only take some away.
        umask(0);
        CatchEndingSignals();
        user_ = geteuid();
        group_ = getegid();
        replacing_ = true;
    }
    // Made with its final bits when it will have like's owner and group as
    // made; for its owner alone until they are changed otherwise.
    const bool likelyKept = like.owner == user_ && like.group == group_;
    const mode_t first = likelyKept ? like.mode : like.mode & 0700;
    Remember(path, name);
    int fd;
    do {
        fd = open(path.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  first);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        Forget();
        return {kNoFile, error};
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        RemoveFile(name);
        return {kNoFile, error};
    }
    made = FactsOf(st);
    if (made.owner != like.owner || made.group != like.group) {
        // Only a privileged process gives a file away; anyone may give it a
        // group of their own.
        if (fchown(fd, like.owner, like.group) == 0) {
            made.owner = like.owner;
            made.group = like.group;
        } else if (made.group != like.group &&
                   fchown(fd, static_cast<uid_t>(-1), like.group) == 0) {
            made.group = like.group;
        }
        // A change of owner clears the set-id bits; they are given back
        // below.
        if (fstat(fd, &st) == 0) made.mode = st.st_mode & 07777;
    }
    const std::uint32_t mode = ModeFor(like, made.group == like.group);
    if (made.mode != mode && fchmod(fd, mode) == 0) made.mode = mode;
    return {fd, 0};
}

int PosixPlatform::CopyTimes(std::string_view name, const FileFacts& like) {
    const SystemName path(name);
    if (!path.Fits()) return ENAMETOOLONG;
    const struct timespec times[2] = {
        {static_cast<time_t>(like.accessed.seconds), static_cast<long>(like.accessed.nanoseconds)},
        {static_cast<time_t>(like.modified.seconds), static_cast<long>(like.modified.nanoseconds)},
    };
    return utimensat(AT_FDCWD, path.CStr(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int PosixPlatform::MoveOver(std::string_view from, std::string_view to) {
    const SystemName source(from);
    const SystemName target(to);
    if (!source.Fits() || !target.Fits()) return ENAMETOOLONG;
    if (rename(source.CStr(), target.CStr()) != 0) return errno;
    Forget();
    return 0;
}

int PosixPlatform::RemoveFile(std::string_view name) {
    const SystemName path(name);
    if (!path.Fits()) return ENAMETOOLONG;
    const int result = unlink(path.CStr()) == 0 ? 0 : errno;
    Forget();
    return result;
}

std::uint32_t PosixPlatform::ProcessNumber() {
    if (process_ == 0) process_ = static_cast<std::uint32_t>(getpid());
    return process_;
}

FileTime PosixPlatform::Now() {
    // The fine clock: the file systems stamp changes with a coarser one that
    // runs behind it, or with this one.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, now.tv_nsec};
}

}  // namespace mirvo
