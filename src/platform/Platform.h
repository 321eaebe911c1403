// The one seam between the program and the operating system: file calls, the
// standard streams, the existence probe, the program's own path. The POSIX
// implementation is the real one; tests substitute a fake that fails any
// call on demand. Every call answers with its value or an error code, which
// only Reason() reads (on POSIX the errno; on Windows the system's own code
// or an errno); the platform keeps no state of a run.
#pragma once

#include <cerrno>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mirvo {

// A handle of an open file; kNoFile when a channel is not open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// The longest name the system takes, in bytes without its terminating NUL.
// On POSIX Linux's PATH_MAX less one: a longer name is refused with
// ENAMETOOLONG, as the system would refuse it, without a call. Windows counts
// 32,767 UTF-16 units, which take at most 3 bytes each in UTF-8 (a character
// of 4 bytes takes 2 units); its platform counts the units itself.
#ifdef _WIN32
inline constexpr std::size_t kMaxPath = 3 * 32767;
#else
inline constexpr std::size_t kMaxPath = 4095;
#endif

// An open: the handle, or kNoFile and its error code.
struct Opened {
    FileHandle file = kNoFile;
    int error = 0;
};

// A read: the count delivered (0 at the end of the file), or the error code.
struct ReadCount {
    std::size_t count = 0;
    int error = 0;
};

// A moment as the file system records it: seconds and nanoseconds since the
// system's own epoch, handed back to it unchanged.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    auto operator<=>(const FileTime&) const = default;
};

enum class EntryKind { Regular, Directory, Other };

// What replacing a file needs to know of it.
struct FileFacts {
    int error = 0;  // 0, or why the file could not be looked at
    EntryKind kind = EntryKind::Other;
    bool isLink = false;       // the name itself is a symbolic link
    std::uint64_t links = 0;   // the number of names the file has
    std::uint64_t device = 0;  // with inode, which file it is
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits, with set-id and sticky bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    FileTime accessed;
    FileTime modified;
    FileTime changed;  // when the file or its facts last changed

    bool SameFile(const FileFacts& other) const {
        return device == other.device && inode == other.inode;
    }
};

// What the existence probe found under a name. Missing: nothing of that
// name. NotAFile: a directory (error EISDIR). Unreadable: something that cannot be opened
// for reading now; error is the system's reason.
enum class ProbeAnswer { Readable, Missing, NotAFile, Unreadable };
struct Probe {
    ProbeAnswer answer = ProbeAnswer::Missing;
    int error = 0;
};

// Whether two files are one. Same: one file (device and inode, by any
// spelling, hard link or symlink) that is not a character device, so that a
// FIFO, a pipe or a socket given twice is one file, while /dev/null to
// /dev/null is not. Unknown: the identity of an open file could not be read.
enum class Sameness { Different, Same, Unknown };

// Told the names in a directory, one call each.
class DirectoryVisitor {
   public:
    virtual void Entry(std::string_view name) = 0;

   protected:
    ~DirectoryVisitor() = default;
};

class Platform {
   public:
    virtual ~Platform() = default;

    // Opens an existing file for reading only; never creates or truncates.
    virtual Opened OpenForReading(std::string_view name) = 0;
    // Creates the file, or empties an existing one, for writing.
    virtual Opened CreateOrEmpty(std::string_view name) = 0;
    // The same, but a file it creates gets the permission bits of model
    // (through the umask) when model is a regular file, as a copy does; with
    // any other model, kNoFile included, the usual default. An existing file
    // keeps its own.
    virtual Opened CreateOrEmptyLike(std::string_view name, FileHandle model) = 0;

    // ---- An infile whose bytes a server sends once ----
    // A Windows named pipe gives its bytes to the one client that connects:
    // what can fail about outfile is tried before such an infile is opened,
    // which connects to it. No name is such an infile on POSIX, where the
    // other two calls are never made.
    virtual bool ConnectsToServer(std::string_view name) {
        static_cast<void>(name);
        return false;
    }
    // Opens name for writing, creating it when it is not there, without
    // emptying it; created tells which.
    struct OpenedUnemptied {
        Opened opened;
        bool created = false;
    };
    virtual OpenedUnemptied OpenUnemptied(std::string_view name) {
        static_cast<void>(name);
        return {{kNoFile, ENOSYS}, false};
    }
    // Empties a file that OpenUnemptied opened; 0, or the error code.
    virtual int Empty(FileHandle file) {
        static_cast<void>(file);
        return ENOSYS;
    }
    // Closes a file that OpenUnemptied created, name, and removes it.
    virtual int Discard(FileHandle file, std::string_view name) {
        static_cast<void>(file);
        static_cast<void>(name);
        return ENOSYS;
    }
    // One read of up to buffer.size() bytes.
    virtual ReadCount Read(FileHandle file, std::span<std::uint8_t> buffer) = 0;
    // Writes every byte, continuing short writes; 0, or the error code of the
    // failure. What the system accepted before a failure stays in the file.
    virtual int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) = 0;
    // 0, or the error code.
    virtual int Close(FileHandle file) = 0;

    virtual bool IsCharacterDevice(FileHandle file) = 0;
    // Whether two open files, an open file and a name, or two names are one
    // file. A name that does not exist is Different. CompareNames opens
    // nothing (opening a FIFO would wait for a writer) and answers only
    // Same or Different.
    virtual Sameness CompareFiles(FileHandle a, FileHandle b) = 0;
    virtual Sameness CompareWithName(FileHandle file, std::string_view name) = 0;
    virtual Sameness CompareNames(std::string_view a, std::string_view b) = 0;

    // The standard streams as file handles, and whether a name leads to the
    // very file one of them is (/dev/stdin, /dev/fd/1, the file standard
    // output is redirected to): such a name is read or written through the
    // descriptor itself, never reopened.
    virtual FileHandle StandardInput() = 0;
    virtual FileHandle StandardOutput() = 0;
    virtual bool LeadsToStandardInput(std::string_view name) = 0;
    virtual bool LeadsToStandardOutput(std::string_view name) = 0;

    // The existence probe: whether name could be opened for reading now. A
    // FIFO is judged by its access rights without being opened, so that no
    // writer's data is lost.
    virtual Probe ProbeForReading(std::string_view name) = 0;
    // The same for standard input as it is: Unreadable when it was closed
    // when the program started (EBADF), is open for writing only (EBADF) or
    // is a directory (EISDIR).
    virtual Probe ProbeStandardInput() = 0;

    // Tells visitor the name of every entry of directory (the current
    // directory when empty), in the system's order, without "." and "..".
    // 0, or the error code when the directory cannot be read.
    virtual int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) = 0;

    // The message channels; false when the bytes could not all be written.
    virtual bool WriteStandardOutput(std::string_view bytes) = 0;
    virtual bool WriteStandardError(std::string_view bytes) = 0;
    // The path of the running program's file; empty when none is known.
    virtual std::string_view ProgramPath() = 0;

    // The system's own words for an error that a call above answered with,
    // as one line without its line end.
    virtual std::string_view Reason(int error) = 0;

    // ---- Replacing a file by its translation ----

    // Looks at name without opening it; a symbolic link is followed, and
    // isLink tells that name is one.
    virtual FileFacts LookAt(std::string_view name) = 0;
    // The name of the file that name leads to through all its symbolic
    // links, written into target (kMaxPath + 1 bytes); empty when it cannot
    // be found, with the error in error.
    virtual std::string_view FollowLinks(std::string_view name, std::span<char> target,
                                         int& error) = 0;
    // Opens the regular file name for reading, following no link and never
    // waiting; facts are those of the open file.
    virtual Opened OpenToReplace(std::string_view name, FileFacts& facts) = 0;
    // Creates name for writing; EEXIST when the name is taken. The new file
    // gets like's permission bits, and its owner and group where the system
    // allows; until it is removed or has replaced another, it is readable by
    // no one who could not read like, and a signal that ends the process
    // removes it first. made gets the facts of the new file.
    virtual Opened CreateReplacement(std::string_view name, const FileFacts& like,
                                     FileFacts& made) = 0;
    // Gives the closed file name like's access and modification times.
    virtual int CopyTimes(std::string_view name, const FileFacts& like) = 0;
    // Puts the file from in the place of the file to, in one step.
    virtual int MoveOver(std::string_view from, std::string_view to) = 0;
    virtual int RemoveFile(std::string_view name) = 0;
    // A number that tells this process from the others running now.
    virtual std::uint32_t ProcessNumber() = 0;
    // The present moment, as the file system's change times count it: a
    // change made before now is recorded at this moment or earlier.
    virtual FileTime Now() = 0;
};

}  // namespace mirvo
