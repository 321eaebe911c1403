#include "platform/PosixPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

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
// The name first: an outfile not made yet leads nowhere, and the
// descriptor need not be looked at.
bool LeadsToDescriptor(std::string_view name, int fd) {
    struct stat open {};
    struct stat named {};
    return StatName(name, named) && fstat(fd, &open) == 0 && SameFile(open, named);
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

PosixPlatform::PosixPlatform(const char* argv0, AttributeCalls& attributes)
    : argv0_(argv0), attributes_(attributes) {
    // In order, so that each stand-in comes from descriptors above the
    // standard ones already held.
    standardInputClosed_ = HoldIfClosed(STDIN_FILENO);
    HoldIfClosed(STDOUT_FILENO);
    HoldIfClosed(STDERR_FILENO);
}

Opened PosixPlatform::OpenForReading(std::string_view name) {
    return Open(name, O_RDONLY);
}

Opened PosixPlatform::OpenRegularForReading(std::string_view name) {
    if (probedTable_ >= 0 &&
        name == std::string_view(probedTableName_.data(), probedTableNameLength_)) {
        const int kept = std::exchange(probedTable_, -1);
        // Opened without waiting after a stat found a regular file; what
        // is open must be one still.
        struct stat st {};
        if (fstat(kept, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(kept);
            return {kNoFile, kNotRegularFile};
        }
        return {kept, 0, static_cast<std::uint64_t>(st.st_size)};
    }
    LetGoOfProbedTable();
    // Looked at first, so that a FIFO or a device is never opened; opened
    // without waiting, so that one put in its place since is not waited on.
    struct stat st {};
    const SystemName path(name);
    if (!path.Fits()) return {kNoFile, ENAMETOOLONG};
    if (stat(path.CStr(), &st) != 0) return {kNoFile, errno};
    if (S_ISDIR(st.st_mode)) return {kNoFile, EISDIR};
    if (!S_ISREG(st.st_mode)) return {kNoFile, kNotRegularFile};
    const Opened opened = Open(name, O_RDONLY | O_NONBLOCK);
    if (opened.file == kNoFile) return opened;
    if (fstat(opened.file, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(opened.file);
        return {kNoFile, kNotRegularFile};
    }
    return {opened.file, 0, static_cast<std::uint64_t>(st.st_size)};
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
    // b first: the run passes outfile second, and an outfile not made yet
    // is no other file, whatever a is.
    return StatName(b, second) && StatName(a, first) ? Compare(first, second) : Sameness::Different;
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

Probe PosixPlatform::ProbeTable(std::string_view name) {
    LetGoOfProbedTable();
    const SystemName path(name);
    struct stat st {};
    if (!path.Fits() || stat(path.CStr(), &st) != 0) {
        const int error = path.Fits() ? errno : ENAMETOOLONG;
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) return {};
        return {ProbeAnswer::Unreadable, error};
    }
    if (S_ISDIR(st.st_mode)) return {ProbeAnswer::NotAFile, EISDIR};
    if (!S_ISREG(st.st_mode)) return {ProbeAnswer::Unreadable, kNotRegularFile};
    // Without waiting, should a FIFO or a device have taken the name since
    // the stat; OpenRegularForReading tells what is open before a read.
    const int fd = open(path.CStr(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {ProbeAnswer::Unreadable, errno};
    probedTable_ = fd;
    probedTableNameLength_ = name.size();
    std::copy_n(name.data(), name.size(), probedTableName_.data());
    return {ProbeAnswer::Readable, 0};
}

void PosixPlatform::LetGoOfProbedTable() {
    if (probedTable_ < 0) return;
    close(std::exchange(probedTable_, -1));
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
    if (!programPathKnown_) {
        programPathKnown_ = true;
        const ssize_t n = readlink("/proc/self/exe", programPath_.data(), programPath_.size() - 1);
        if (n > 0) {
            programPathLength_ = static_cast<std::size_t>(n);
        } else if (argv0_ != nullptr) {
            programPathLength_ = std::min(std::strlen(argv0_), programPath_.size() - 1);
            std::memcpy(programPath_.data(), argv0_, programPathLength_);
        }
    }
    return {programPath_.data(), programPathLength_};
}

bool PosixPlatform::StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::uint64_t PosixPlatform::Milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

std::uint64_t PosixPlatform::SizeOf(FileHandle file) {
    struct stat st {};
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string_view PosixPlatform::UserTableDirectory() {
    if (userTablesKnown_) return {userTables_.data(), userTablesLength_};
    userTablesKnown_ = true;
    // The base directory of configuration as the XDG rules give it: a
    // relative $XDG_CONFIG_HOME is ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const bool fromConfig = config != nullptr && config[0] == '/';
    const char* base = fromConfig ? config : home;
    if (base == nullptr || base[0] == '\0') return {};
    const std::string_view parts[] = {base, fromConfig ? "" : "/.config", "/mirvo/"};
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        if (part.size() > userTables_.size() - 1 - length) return {};
        std::memcpy(userTables_.data() + length, part.data(), part.size());
        length += part.size();
    }
    userTablesLength_ = length;
    return {userTables_.data(), userTablesLength_};
}

std::string_view PosixPlatform::Reason(int error) {
    if (error == kNotRegularFile) return "not a regular file";
    return std::strerror(error);
}

// ---- Replacing a file by its translation ----

namespace {

FileFacts FactsOf(const struct stat& st) {
    FileFacts facts;
    facts.kind = S_ISREG(st.st_mode)   ? EntryKind::Regular
                 : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                       : EntryKind::Other;
    facts.isLink = S_ISLNK(st.st_mode);
    facts.links = st.st_nlink;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
    facts.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    facts.changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    return facts;
}

// The replacements not yet in place, for the signal handlers: the one being
// written and those waiting for their sync and rename. A signal that ends
// the process removes each first, from the directory it is in, so that only
// SIGKILL (or a crash) can leave one behind, under a name that says what it
// is. A slot is in use while its directory is not -1; its name is written
// before its directory is set, and the directory cleared before the slot is
// used again.
constexpr std::size_t kReplacementSlots = 256;
constexpr std::size_t kReplacementNameBytes = 255;
char gReplacements[kReplacementSlots][kReplacementNameBytes + 1];
volatile std::sig_atomic_t gReplacementDirectories[kReplacementSlots];
// Slots below this may be in use.
volatile std::sig_atomic_t gReplacementsUsed = 0;

// SIGXFSZ is not among them: it is ignored, so that a file over the
// file-size limit is a failed write of that file and the run goes on.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                  SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void RemoveReplacementAndEnd(int signal) {
    for (std::sig_atomic_t i = 0; i < gReplacementsUsed; ++i) {
        const int directory = gReplacementDirectories[i];
        if (directory >= 0) unlinkat(directory, gReplacements[i], 0);
    }
    std::signal(signal, SIG_DFL);
    // Delivered once the handler returns, with the default action: the
    // process ends as the signal asked.
    raise(signal);
}

// A signal ignored when the run began (nohup) stays ignored.
void CatchEndingSignals() {
    for (const int signal : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction catcher {};
        catcher.sa_handler = RemoveReplacementAndEnd;
        sigemptyset(&catcher.sa_mask);
        sigaction(signal, &catcher, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

// The replacement entry of directory is in place or gone.
// The slots are taken in turn, and replacements go in place in the order
// they were made: each search starts where the last one ended, so that it
// mostly looks at one slot.
std::size_t gNextFree = 0;
std::size_t gNextForgotten = 0;
std::size_t gReplacementLengths[kReplacementSlots];

void Forget(int directory, std::string_view entry) {
    const auto used = static_cast<std::size_t>(gReplacementsUsed);
    for (std::size_t n = 0; n < used; ++n) {
        const std::size_t i = (gNextForgotten + n) % used;
        if (gReplacementDirectories[i] == directory && gReplacementLengths[i] == entry.size() &&
            std::memcmp(gReplacements[i], entry.data(), entry.size()) == 0) {
            gReplacementDirectories[i] = -1;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            gNextForgotten = (i + 1) % kReplacementSlots;
            return;
        }
    }
}

// Takes a free slot for the replacement entry of directory; false when every
// slot is taken or the name has no room, and then nothing may be made.
bool Remember(int directory, std::string_view entry) {
    if (entry.size() > kReplacementNameBytes) return false;
    std::size_t slot = kReplacementSlots;
    for (std::size_t n = 0; n < kReplacementSlots; ++n) {
        const std::size_t i = (gNextFree + n) % kReplacementSlots;
        if (i >= static_cast<std::size_t>(gReplacementsUsed) || gReplacementDirectories[i] < 0) {
            slot = i;
            break;
        }
    }
    if (slot == kReplacementSlots) return false;
    if (slot >= static_cast<std::size_t>(gReplacementsUsed)) {
        for (auto i = static_cast<std::size_t>(gReplacementsUsed); i <= slot; ++i) {
            gReplacementDirectories[i] = -1;
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gReplacementsUsed = static_cast<std::sig_atomic_t>(slot + 1);
    }
    std::memcpy(gReplacements[slot], entry.data(), entry.size());
    gReplacements[slot][entry.size()] = '\0';
    gReplacementLengths[slot] = entry.size();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gReplacementDirectories[slot] = directory;
    gNextFree = (slot + 1) % kReplacementSlots;
    return true;
}

// Which of a file's facts an extended attribute of that name carries.
Unkept ClassOf(std::string_view name) {
    return name.starts_with("system.") ? Unkept::AccessList : Unkept::Attributes;
}

bool IsSecurityLabel(std::string_view name) {
    return name.starts_with("security.");
}

// The attribute the system drops at a write to the file.
constexpr std::string_view kCapabilities = "security.capability";

bool Lists(std::string_view names, std::string_view name) {
    while (!names.empty()) {
        const std::size_t end = names.find('\0');
        if (names.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        names.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

Result<FileFacts> PosixPlatform::LookAt(std::string_view name) {
    const SystemName path(name);
    if (!path.Fits()) return {{}, ENAMETOOLONG};
    struct stat st {};
    if (lstat(path.CStr(), &st) != 0) return {{}, errno};
    const bool link = S_ISLNK(st.st_mode);
    if (link && stat(path.CStr(), &st) != 0) return {{}, errno};
    FileFacts facts = FactsOf(st);
    facts.isLink = link;
    return {facts, 0};
}

Opened PosixPlatform::OpenDirectory(std::string_view directory) {
    return NoteHandsDown(Open(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY));
}

Opened PosixPlatform::NoteHandsDown(Opened opened) {
    if (opened.file == kNoFile || static_cast<std::size_t>(opened.file) >= handsDown_.size()) {
        return opened;
    }
    // Whether a file made here gets attributes of the directory's own (its
    // default access control list), which a replacement then sheds; a new
    // file gets no other on Linux but security labels.
    const ssize_t n = fgetxattr(opened.file, "system.posix_acl_default", nullptr, 0);
    handsDown_[static_cast<std::size_t>(opened.file)] =
        n > 0 || (n < 0 && errno != ENODATA && errno != ENOTSUP);
    return opened;
}

bool PosixPlatform::OpensByParts() {
    return true;
}

Opened PosixPlatform::OpenRoot() {
    return NoteHandsDown(Open("/", O_RDONLY | O_DIRECTORY));
}

Opened PosixPlatform::OpenSubdirectory(FileHandle directory, std::string_view entry) {
    const SystemName name(entry);
    if (!name.Fits()) return {kNoFile, ENAMETOOLONG};
    int fd;
    do {
        fd = openat(directory, name.CStr(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {kNoFile, errno};
    return NoteHandsDown({fd, 0});
}

Result<FileFacts> PosixPlatform::LookAtEntry(FileHandle directory, std::string_view entry) {
    const SystemName name(entry);
    if (!name.Fits()) return {{}, ENAMETOOLONG};
    struct stat st {};
    if (fstatat(directory, name.CStr(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {{}, errno};
    return {FactsOf(st), 0};
}

Result<std::string_view> PosixPlatform::ReadLink(FileHandle directory, std::string_view entry,
                                                 std::span<char> into) {
    const SystemName name(entry);
    if (!name.Fits()) return {{}, ENAMETOOLONG};
    const ssize_t n = readlinkat(directory, name.CStr(), into.data(), into.size());
    if (n < 0) return {{}, errno};
    // A target that fills the buffer may have been cut.
    if (static_cast<std::size_t>(n) >= into.size()) return {{}, ENAMETOOLONG};
    return {{into.data(), static_cast<std::size_t>(n)}, 0};
}

Result<OpenFile> PosixPlatform::OpenToReplace(FileHandle directory, std::string_view entry) {
    const SystemName name(entry);
    if (!name.Fits()) return {{}, ENAMETOOLONG};
    // A FIFO or a device put in its place since it was looked at neither
    // blocks the open nor gets read: the caller compares the facts.
    int fd;
    do {
        fd = openat(directory, name.CStr(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {{}, errno};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return {{}, error};
    }
    return {{fd, FactsOf(st)}, 0};
}

Result<OpenFile> PosixPlatform::CreateReplacement(FileHandle directory, std::string_view entry) {
    const SystemName name(entry);
    if (!name.Fits()) return {{}, ENAMETOOLONG};
    if (!replacing_) {
        CatchEndingSignals();
        replacing_ = true;
    }
    replacementHandsDown_ = directory < 0 ||
                            static_cast<std::size_t>(directory) >= handsDown_.size() ||
                            handsDown_[static_cast<std::size_t>(directory)];
    if (!Remember(directory, entry))
        return {{}, entry.size() > kReplacementNameBytes ? ENAMETOOLONG : ENOBUFS};
    // For its creator alone, whatever the creation mask, and a default
    // access control list of the directory gives no one else any access
    // through these bits; the file's own access is given once the owner is.
    int fd;
    do {
        fd = openat(directory, name.CStr(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        Forget(directory, entry);
        return {{}, error};
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        static_cast<void>(RemoveFile(directory, entry));
        return {{}, error};
    }
    return {{fd, FactsOf(st)}, 0};
}

Result<Unkept> PosixPlatform::KeepAccess(FileHandle from, const FileFacts& like, FileHandle to,
                                         const FileFacts& made) {
    // Only a privileged process gives a file away; anyone may give it a
    // group of their own.
    if ((made.owner != like.owner || made.group != like.group) &&
        fchown(to, like.owner, like.group) != 0) {
        return {made.owner != like.owner ? Unkept::Owner : Unkept::Group, errno};
    }
    capabilityLength_ = 0;
    const Result<std::size_t> fromList = attributes_.List(from, fromNames_);
    if (fromList.error != 0) return {Unkept::Attributes, fromList.error};
    const std::string_view fromNames(fromNames_.data(), fromList.value);
    for (std::string_view names = fromNames; !names.empty();) {
        const std::size_t end = std::min(names.find('\0'), names.size());
        const SystemName attribute(names.substr(0, end));
        const std::string_view shown = names.substr(0, end);
        names.remove_prefix(std::min(end + 1, names.size()));
        const ssize_t n = attributes_.Get(from, attribute.CStr(), value_);
        if (n < 0 && errno == ENODATA) continue;  // removed since it was listed
        if (n < 0) return {ClassOf(shown), errno};
        // The system drops the capabilities at the first write: they go on
        // after the data (KeepAfterData).
        if (shown == kCapabilities) {
            if (static_cast<std::size_t>(n) > capability_.size())
                return {Unkept::Attributes, E2BIG};
            std::memcpy(capability_.data(), value_.data(), static_cast<std::size_t>(n));
            capabilityLength_ = static_cast<std::size_t>(n);
            continue;
        }
        if (attributes_.Set(to, attribute.CStr(), {value_.data(), static_cast<std::size_t>(n)}) !=
                0 &&
            !IsSecurityLabel(shown)) {
            return {ClassOf(shown), errno};
        }
    }
    // Made in a directory that hands nothing down, the replacement has no
    // attribute to shed.
    const Result<std::size_t> toList =
        replacementHandsDown_ ? attributes_.List(to, toNames_) : Result<std::size_t>{0, 0};
    if (toList.error != 0) return {Unkept::Attributes, toList.error};
    for (std::string_view names(toNames_.data(), toList.value); !names.empty();) {
        const std::size_t end = std::min(names.find('\0'), names.size());
        const std::string_view shown = names.substr(0, end);
        const SystemName attribute(shown);
        names.remove_prefix(std::min(end + 1, names.size()));
        if (IsSecurityLabel(shown) || Lists(fromNames, shown)) continue;
        if (attributes_.Remove(to, attribute.CStr()) != 0 && errno != ENODATA) {
            return {ClassOf(shown), errno};
        }
    }
    // After the owner: a change of owner clears the set-id bits, and they
    // are given only once the file is written, which clears them too.
    const std::uint32_t mode = like.mode & 01777;
    if (mode != made.mode && fchmod(to, mode) != 0) return {Unkept::Mode, errno};
    return {Unkept::Nothing, 0};
}

int PosixPlatform::SetMode(FileHandle file, std::uint32_t mode) {
    return fchmod(file, mode) == 0 ? 0 : errno;
}

bool PosixPlatform::KeepsAfterData(const FileFacts& like) {
    return (like.mode & 06000) != 0 || capabilityLength_ > 0;
}

Result<Unkept> PosixPlatform::KeepAfterData(FileHandle file, const FileFacts& like) {
    if (capabilityLength_ > 0 &&
        attributes_.Set(file, kCapabilities.data(), {capability_.data(), capabilityLength_}) != 0) {
        return {Unkept::Attributes, errno};
    }
    if ((like.mode & 06000) != 0 && fchmod(file, like.mode) != 0) return {Unkept::Mode, errno};
    return {Unkept::Nothing, 0};
}

int PosixPlatform::CopyTimes(FileHandle directory, std::string_view entry, const FileFacts& like) {
    const SystemName name(entry);
    if (!name.Fits()) return ENAMETOOLONG;
    const struct timespec times[2] = {
        {static_cast<time_t>(like.accessed.seconds), static_cast<long>(like.accessed.nanoseconds)},
        {static_cast<time_t>(like.modified.seconds), static_cast<long>(like.modified.nanoseconds)},
    };
    return utimensat(directory, name.CStr(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int PosixPlatform::MoveOver(FileHandle directory, std::string_view from, std::string_view to) {
    const SystemName source(from);
    const SystemName target(to);
    if (!source.Fits() || !target.Fits()) return ENAMETOOLONG;
    if (renameat(directory, source.CStr(), directory, target.CStr()) != 0) return errno;
    Forget(directory, from);
    return 0;
}

int PosixPlatform::RemoveFile(FileHandle directory, std::string_view entry) {
    const SystemName name(entry);
    if (!name.Fits()) return ENAMETOOLONG;
    const int result = unlinkat(directory, name.CStr(), 0) == 0 ? 0 : errno;
    Forget(directory, entry);
    return result;
}

Result<std::size_t> AttributeCalls::List(int file, std::span<char> names) {
    const ssize_t n = flistxattr(file, names.data(), names.size());
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    // None where the file system keeps none.
    if (errno == ENOTSUP) return {0, 0};
    return {0, errno};
}

ssize_t AttributeCalls::Get(int file, const char* name, std::span<char> value) {
    return fgetxattr(file, name, value.data(), value.size());
}

int AttributeCalls::Set(int file, const char* name, std::span<const char> value) {
    return fsetxattr(file, name, value.data(), value.size(), 0);
}

int AttributeCalls::Remove(int file, const char* name) {
    return fremovexattr(file, name);
}

Result<std::uint64_t> PosixPlatform::RandomNumber() {
    // Taken from the system a batch at a time: each number is its own
    // random bytes, so that one name seen tells nothing of the next.
    if (randomLeft_ == 0) {
        ssize_t n;
        do {
            n = getrandom(random_.data(), sizeof random_, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return {0, errno};
        if (static_cast<std::size_t>(n) != sizeof random_) return {0, EIO};
        randomLeft_ = random_.size();
    }
    return {random_[--randomLeft_], 0};
}

std::uint32_t PosixPlatform::User() {
    return geteuid();
}

std::size_t PosixPlatform::ReplacementsAtOnce() {
    return kReplacementSlots;
}

namespace {

// The closed entry of directory, opened again to be synced: 0 or the error.
int OpenToSync(FileHandle directory, std::string_view entry, int& fd) {
    const SystemName name(entry);
    if (!name.Fits()) return ENAMETOOLONG;
    do {
        fd = openat(directory, name.CStr(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

}  // namespace

void PosixPlatform::BeginSync(FileHandle directory, std::string_view entry) {
    int fd = -1;
    if (OpenToSync(directory, entry, fd) != 0) return;
    // Where the call is refused, SyncEntry writes all the same.
    static_cast<void>(sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
    close(fd);
}

int PosixPlatform::SyncEntry(FileHandle directory, std::string_view entry) {
    int fd = -1;
    if (const int error = OpenToSync(directory, entry, fd); error != 0) return error;
    const int error = fdatasync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

Platform::Durability PosixPlatform::DurabilityOf(FileHandle directory) {
    // The file systems whose journal commits in order and flushes the
    // disk's cache first: a commit for one file carries the metadata of
    // every file changed before it, and the flush their written data.
    constexpr unsigned long kExt4 = 0xEF53;
    constexpr unsigned long kXfs = 0x58465342;
    // Those in memory.
    constexpr unsigned long kTmpfs = 0x01021994;
    constexpr unsigned long kRamfs = 0x858458F6;
    struct statfs system {};
    if (fstatfs(directory, &system) != 0) return Durability::EachFile;
    switch (static_cast<unsigned long>(system.f_type)) {
        case kExt4:
        case kXfs: return Durability::OneForAll;
        case kTmpfs:
        case kRamfs: return Durability::None;
        default: break;
    }
    return Durability::EachFile;
}

int PosixPlatform::WaitWritten(FileHandle directory, std::string_view entry) {
    int fd = -1;
    if (const int error = OpenToSync(directory, entry, fd); error != 0) return error;
    const int error = sync_file_range(fd, 0, 0,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                          SYNC_FILE_RANGE_WAIT_AFTER) == 0
                          ? 0
                          : errno;
    close(fd);
    // Where the call is refused, a data sync of its own.
    if (error == ENOSYS || error == EINVAL) return SyncEntry(directory, entry);
    return error;
}

int PosixPlatform::SyncDirectory(FileHandle directory) {
    // A file system that cannot sync a directory keeps its entries by other
    // means.
    if (fsync(directory) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno;
}

std::size_t PosixPlatform::DescriptorRoom() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMaxHeldDirectories + 16;
    }
    // The standard streams are open already.
    return limit.rlim_cur > 3 ? static_cast<std::size_t>(limit.rlim_cur) - 3 : 0;
}

Foreseen PosixPlatform::ForeseeReplacing(FileHandle directory, const OpenFile& file) {
    struct statvfs mount {};
    if (fstatvfs(file.file, &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) {
        return Foreseen::ReadOnlyMount;
    }
    int flags = 0;
    if (ioctl(file.file, FS_IOC_GETFLAGS, &flags) == 0) {
        if ((flags & FS_IMMUTABLE_FL) != 0) return Foreseen::Immutable;
        if ((flags & FS_APPEND_FL) != 0) return Foreseen::AppendOnly;
    }
    if (faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return errno == EROFS ? Foreseen::ReadOnlyMount : Foreseen::DirectoryUnwritable;
    }
    // Only a privileged process gives a file away, or a group not its own.
    if (geteuid() == 0) return Foreseen::Nothing;
    if (file.facts.owner != geteuid()) return Foreseen::Owner;
    if (file.facts.group == getegid()) return Foreseen::Nothing;
    // More groups than these are rare; with more, the check tells nothing.
    gid_t groups[512];
    const int count = getgroups(512, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == file.facts.group) return Foreseen::Nothing;
    }
    return Foreseen::Group;
}

}  // namespace mirvo
