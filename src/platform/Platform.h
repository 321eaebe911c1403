// The one seam between the program and the operating system: file calls, the
// standard streams, the existence probe, the program's own path. The POSIX
// implementation is the real one; tests substitute a fake that fails any
// call on demand. Every call answers with its value or an error code, which
// only Reason() reads (on POSIX the errno; on Windows the system's own code
// or an errno): no failure is kept on the side. What an implementation does
// keep is its own: the program's path, what it knows of the directories it
// opened, the table file it probed until that is opened (POSIX), the random
// numbers for replacements' names, whether the signals that end the process
// are caught, the handles it gave out (Windows), and room for names and
// attribute lists.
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

// How many directories a run over many files may hold open at once, and the
// bytes their names take together. A descriptor each: far below the usual
// limit of 1024. Windows has room for few handles at once.
#ifdef _WIN32
inline constexpr std::size_t kMaxHeldDirectories = 4;
inline constexpr std::size_t kHeldDirectoryNameBytes = kMaxPath + 1;
#else
inline constexpr std::size_t kMaxHeldDirectories = 256;
inline constexpr std::size_t kHeldDirectoryNameBytes = 64 * 1024;
#endif

// The answer of a call that gives something: its value, or the error code
// (then value is left as it was made).
template <class Value>
struct [[nodiscard]] Result {
    Value value{};
    int error = 0;
};

// The error code of a call that takes only a regular file, given anything
// else; Reason() words it. No system uses it as an errno.
inline constexpr int kNotRegularFile = 100001;

// The error code of a call on a file that another program holds open
// without sharing it (Windows); Reason() says it is in use.
inline constexpr int kFileInUse = 100002;

// The error code of MoveOver when the file could not be put back under its
// own name after a failed replacement (Windows, where a replacement takes
// steps): the replacement, its translation, then stays under its own name,
// and Reason() says why the replacement failed and where both files are.
inline constexpr int kFileSetAside = 100003;

// The size of an open file that is not known.
inline constexpr std::uint64_t kSizeNotKnown = ~std::uint64_t{0};

// An open: the handle, or kNoFile and its error code. Where the open looked
// at the file it opened, size is the size it found.
struct Opened {
    FileHandle file = kNoFile;
    int error = 0;
    std::uint64_t size = kSizeNotKnown;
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
    EntryKind kind = EntryKind::Other;
    bool isLink = false;       // the name itself is a symbolic link
    std::uint64_t links = 0;   // the number of names the file has
    std::uint64_t device = 0;  // with inode, which file it is
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits, with set-id and sticky bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t size = 0;  // bytes
    FileTime accessed;
    FileTime modified;
    // When the file's contents or facts last changed (its status change
    // time; on Windows the modification time).
    FileTime changed;

    bool SameFile(const FileFacts& other) const {
        return device == other.device && inode == other.inode;
    }
};

// A file opened for writing but not emptied, and whether it was made so.
struct Unemptied {
    FileHandle file = kNoFile;
    bool created = false;
};

// An open file and the facts of the very file that is open.
struct OpenFile {
    FileHandle file = kNoFile;
    FileFacts facts;
};

// What a replacement could not be given of the file it is to replace.
enum class Unkept { Nothing, Owner, Group, AccessList, Attributes, Mode };

// What would keep a file from being replaced, seen before anything is
// written.
enum class Foreseen {
    Nothing,
    DirectoryUnwritable,  // no new entry may be made in its directory
    ReadOnlyMount,        // its file system is mounted read-only
    Immutable,            // the file may not be changed, renamed or removed
    AppendOnly,           // the file may only grow
    Owner,                // its owner could not be kept
    Group,                // its group could not be kept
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
    // The same for a file that must be a regular one (a table): anything
    // else is refused with kNotRegularFile, a FIFO or a device without being
    // opened, so that the call never waits. Where it can, it tells the size
    // of the file it opened.
    virtual Opened OpenRegularForReading(std::string_view name) = 0;
    // Creates the file, or empties an existing one, for writing. A file it
    // creates gets the permission bits of model (through the umask) when
    // model is a regular file, as a copy does; with any other model, kNoFile
    // included, the usual default. An existing file keeps its own.
    virtual Opened CreateOrEmptyLike(std::string_view name, FileHandle model) = 0;

    // ---- An infile whose bytes a server sends once ----
    // A Windows named pipe gives its bytes to the one client that connects:
    // what can fail about outfile is tried before such an infile is opened,
    // which connects to it. No name is such an infile on POSIX, where the
    // calls after this one are never made.
    virtual bool ConnectsToServer(std::string_view name) {
        static_cast<void>(name);
        return false;
    }
    // Opens name for writing, creating it when it is not there, without
    // emptying it; created tells which.
    virtual Result<Unemptied> OpenUnemptied(std::string_view name) {
        static_cast<void>(name);
        return {{}, ENOSYS};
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
    // Whether name is a stream of a file beside its own bytes (Windows:
    // FILE:STREAM), from which no outfile is derived. None on POSIX.
    virtual bool IsAlternateStream(std::string_view name) {
        static_cast<void>(name);
        return false;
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
    // The probe for a table: as ProbeForReading, but anything other than a
    // regular file or a directory is Unreadable with kNotRegularFile,
    // without being opened (a device, a FIFO). A table found Readable is
    // loaded next by OpenRegularForReading of the same name; an
    // implementation may keep the file it opened to probe for that open.
    virtual Probe ProbeTable(std::string_view name) {
        const Result<FileFacts> looked = LookAt(name);
        if (looked.error == 0 && looked.value.kind == EntryKind::Other) {
            return {ProbeAnswer::Unreadable, kNotRegularFile};
        }
        return ProbeForReading(name);
    }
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
    // ---- Progress on a terminal ----
    // Whether standard error is a terminal.
    virtual bool StandardErrorIsTerminal() { return false; }
    // A clock that only goes forward, in milliseconds from any start.
    virtual std::uint64_t Milliseconds() { return 0; }
    // The size of an open regular file; 0 for anything else or when unknown.
    virtual std::uint64_t SizeOf(FileHandle /*file*/) { return 0; }

    // The path of the running program's file; empty when none is known.
    virtual std::string_view ProgramPath() = 0;
    // The directory of the user's own tables, ending in its separator: on
    // POSIX $XDG_CONFIG_HOME/mirvo/ where that is an absolute path, else
    // $HOME/.config/mirvo/; on Windows %APPDATA%\mirvo\. Empty when the
    // environment gives none.
    virtual std::string_view UserTableDirectory() { return {}; }

    // The system's own words for an error that a call above answered with,
    // as one line without its line end.
    virtual std::string_view Reason(int error) = 0;

    // Looks at name, following its symbolic links; isLink tells that name
    // itself is one.
    virtual Result<FileFacts> LookAt(std::string_view name) = 0;

    // ---- Replacing a file by its translation ----
    //
    // Every step works in one directory held open, on the name of one entry
    // of it, and follows no symbolic link there: however the path to the
    // directory is changed meanwhile, the file replaced is the file that was
    // read, in the directory it was read from.

    // Opens directory ("" for the current one) to work in; Close lets it go.
    virtual Opened OpenDirectory(std::string_view directory) = 0;
    // Looks at the entry itself: a symbolic link is not followed (isLink).
    virtual Result<FileFacts> LookAtEntry(FileHandle directory, std::string_view entry) = 0;
    // What the symbolic link entry holds, written into into (kMaxPath + 1
    // bytes).
    virtual Result<std::string_view> ReadLink(FileHandle directory, std::string_view entry,
                                              std::span<char> into) = 0;
    // Opens the entry for reading, following no link and never waiting; the
    // facts are those of the file opened.
    virtual Result<OpenFile> OpenToReplace(FileHandle directory, std::string_view entry) = 0;
    // Creates the entry for writing, exclusively (EEXIST when the name is
    // taken) and following no link, readable and writable by its creator
    // alone; a signal that ends the process removes it first.
    virtual Result<OpenFile> CreateReplacement(FileHandle directory, std::string_view entry) = 0;
    // Gives the file to, made as made, the owner and group of like (the file
    // open as from), its access control list and extended attributes (the
    // security labels where the system allows) and its permission bits but
    // the set-id ones. What could not be given, with the reason.
    virtual Result<Unkept> KeepAccess(FileHandle from, const FileFacts& like, FileHandle to,
                                      const FileFacts& made) = 0;
    // Sets every permission bit of file, set-id ones included; 0 or the error.
    virtual int SetMode(FileHandle file, std::uint32_t mode) = 0;
    // Whether the replacement of like (given its access by the last
    // KeepAccess) takes something more once its data is written: what the
    // system drops at a write (the set-id bits; on Linux the file
    // capabilities).
    virtual bool KeepsAfterData(const FileFacts& like) { return (like.mode & 06000) != 0; }
    // Gives file, the replacement reopened after its data was written, what
    // KeepsAfterData told of; what could not be given, with the reason.
    virtual Result<Unkept> KeepAfterData(FileHandle file, const FileFacts& like) {
        const int error = SetMode(file, like.mode);
        return {error == 0 ? Unkept::Nothing : Unkept::Mode, error};
    }
    // Gives the closed entry like's access and modification times.
    virtual int CopyTimes(FileHandle directory, std::string_view entry, const FileFacts& like) = 0;
    // Puts the entry from in the place of the entry to, in one step. On a
    // failure to is as it was, but for kFileSetAside, after which from must
    // stay.
    virtual int MoveOver(FileHandle directory, std::string_view from, std::string_view to) = 0;
    virtual int RemoveFile(FileHandle directory, std::string_view entry) = 0;
    // A number from the system's random source, for names no one can guess.
    virtual Result<std::uint64_t> RandomNumber() = 0;
    // The user the program runs as, as files record their owners.
    virtual std::uint32_t User() = 0;

    // ---- Walking a name a part at a time ----
    //
    // Where the system can, the directories of a name are opened one part at
    // a time, each from the one before it, following no link: a link on the
    // way is read and judged as the last part of a name is.

    // Whether the calls below serve; where they do not, a directory is opened
    // by its whole name (OpenDirectory).
    virtual bool OpensByParts() { return false; }
    // The root directory, from which a name that starts with a separator is
    // walked.
    virtual Opened OpenRoot() { return {kNoFile, ENOSYS}; }
    // Opens the entry of directory as a directory, following no link: ELOOP
    // or ENOTDIR when it is a link (LookAtEntry tells which), ENOTDIR when it
    // is anything else.
    virtual Opened OpenSubdirectory(FileHandle directory, std::string_view entry) {
        static_cast<void>(directory);
        static_cast<void>(entry);
        return {kNoFile, ENOSYS};
    }

    // ---- Making replacements durable ----

    // How many replacements may wait, written and closed, to take their
    // files' places together once their data is durable; each that waits is
    // removed by a signal that ends the process, as the one being written
    // is.
    virtual std::size_t ReplacementsAtOnce() { return 1; }
    // Starts writing the data of the closed file entry out to the disk,
    // without waiting for it, so that a later SyncEntry mostly finds it
    // there.
    virtual void BeginSync(FileHandle directory, std::string_view entry) {
        static_cast<void>(directory);
        static_cast<void>(entry);
    }
    // Makes the data of the closed file entry durable.
    virtual int SyncEntry(FileHandle directory, std::string_view entry) = 0;
    // How the files on the file system of directory are made durable.
    // OneForAll: one SyncEntry also makes durable the data of every file
    // written out before it (WaitWritten) and the sizes of every file
    // written before it (a journal written in order, whose commit flushes
    // the disk's cache: ext4, XFS). EachFile: a SyncEntry each. None: the
    // file system is memory and keeps nothing over a power cut (tmpfs).
    enum class Durability { EachFile, OneForAll, None };
    virtual Durability DurabilityOf(FileHandle directory) {
        static_cast<void>(directory);
        return Durability::EachFile;
    }
    // Writes the data of the closed file entry out to the disk and waits for
    // it, without a flush of the disk's cache or a commit of the file
    // system's journal; 0 or the error of the writing.
    virtual int WaitWritten(FileHandle directory, std::string_view entry) {
        return SyncEntry(directory, entry);
    }
    // Makes the entries of directory durable: the renames made in it.
    virtual int SyncDirectory(FileHandle directory) {
        static_cast<void>(directory);
        return 0;
    }
    // How many more files the run may hold open at once.
    virtual std::size_t DescriptorRoom() { return kMaxHeldDirectories + 16; }
    // What would keep the file open as file (its facts as it is open), in
    // directory, from being replaced, as far as the system tells without
    // anything written.
    virtual Foreseen ForeseeReplacing(FileHandle directory, const OpenFile& file) {
        static_cast<void>(directory);
        static_cast<void>(file);
        return Foreseen::Nothing;
    }
};

}  // namespace mirvo
