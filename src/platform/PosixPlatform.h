// The real platform: POSIX file calls, descriptors 0, 1 and 2, /proc/self/exe.
//
// A standard descriptor that is closed when the platform is made is held by
// a stand-in of its own for the whole run, so that no file the program opens
// can take its number: a name such as /dev/stdout then never leads to
// infile, and a write to a closed standard output or error fails (EBADF)
// instead of landing in a file. The stand-in is one end of a pipe whose other
// end is closed, opened the wrong way round (standard input for writing,
// standard output and error for reading), so that it is no file any name
// could give and every use of it fails.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Platform.h"

namespace mirvo {

// The extended-attribute calls KeepAccess makes, as the system answers them
// (-1 and errno on failure); a test puts in calls that fail.
class AttributeCalls {
   public:
    virtual ~AttributeCalls() = default;
    // The names, NUL-separated, into names; none where the file system keeps
    // none.
    virtual Result<std::size_t> List(int file, std::span<char> names);
    virtual ssize_t Get(int file, const char* name, std::span<char> value);
    virtual int Set(int file, const char* name, std::span<const char> value);
    virtual int Remove(int file, const char* name);
};

class PosixPlatform final : public Platform {
   public:
    // argv0 is the fallback for the program's path where /proc has none.
    explicit PosixPlatform(const char* argv0) : PosixPlatform(argv0, systemAttributes_) {}
    PosixPlatform(const char* argv0, AttributeCalls& attributes);

    Opened OpenForReading(std::string_view name) override;
    Opened OpenRegularForReading(std::string_view name) override;
    Opened CreateOrEmptyLike(std::string_view name, FileHandle model) override;
    ReadCount Read(FileHandle file, std::span<std::uint8_t> buffer) override;
    int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) override;
    int Close(FileHandle file) override;

    bool IsCharacterDevice(FileHandle file) override;
    Sameness CompareFiles(FileHandle a, FileHandle b) override;
    Sameness CompareWithName(FileHandle file, std::string_view name) override;
    Sameness CompareNames(std::string_view a, std::string_view b) override;

    FileHandle StandardInput() override;
    FileHandle StandardOutput() override;
    bool LeadsToStandardInput(std::string_view name) override;
    bool LeadsToStandardOutput(std::string_view name) override;

    Probe ProbeForReading(std::string_view name) override;
    // One stat and one open: the file opened to probe it is kept, and
    // OpenRegularForReading of the same name next takes it, so that the
    // table loaded is the very file found.
    Probe ProbeTable(std::string_view name) override;
    Probe ProbeStandardInput() override;
    int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) override;

    bool WriteStandardOutput(std::string_view bytes) override;
    bool WriteStandardError(std::string_view bytes) override;
    std::string_view ProgramPath() override;
    std::string_view UserTableDirectory() override;
    bool StandardErrorIsTerminal() override;
    std::uint64_t Milliseconds() override;
    std::uint64_t SizeOf(FileHandle file) override;
    std::string_view Reason(int error) override;

    Result<FileFacts> LookAt(std::string_view name) override;

    Opened OpenDirectory(std::string_view directory) override;
    Result<FileFacts> LookAtEntry(FileHandle directory, std::string_view entry) override;
    Result<std::string_view> ReadLink(FileHandle directory, std::string_view entry,
                                      std::span<char> into) override;
    Result<OpenFile> OpenToReplace(FileHandle directory, std::string_view entry) override;
    Result<OpenFile> CreateReplacement(FileHandle directory, std::string_view entry) override;
    // Extended attributes are copied as flistxattr and fgetxattr give them,
    // the access control list (system.posix_acl_access) among them; one the
    // new file has and the file lacks (a list inherited from the directory's
    // default) is removed. A security label (security.*) the system sets
    // itself and refuses to change is left as it sets it.
    Result<Unkept> KeepAccess(FileHandle from, const FileFacts& like, FileHandle to,
                              const FileFacts& made) override;
    int SetMode(FileHandle file, std::uint32_t mode) override;
    // The set-id bits, and the capabilities (security.capability) the last
    // KeepAccess found.
    bool KeepsAfterData(const FileFacts& like) override;
    Result<Unkept> KeepAfterData(FileHandle file, const FileFacts& like) override;
    int CopyTimes(FileHandle directory, std::string_view entry, const FileFacts& like) override;
    int MoveOver(FileHandle directory, std::string_view from, std::string_view to) override;
    int RemoveFile(FileHandle directory, std::string_view entry) override;
    Result<std::uint64_t> RandomNumber() override;
    std::uint32_t User() override;

    bool OpensByParts() override;
    Opened OpenRoot() override;
    Opened OpenSubdirectory(FileHandle directory, std::string_view entry) override;

    // Up to 256 replacements wait. The data of each is sent to the disk
    // (sync_file_range), then made durable before they take their places:
    // on ext4 and XFS each written out and waited for (sync_file_range),
    // then one fdatasync, whose journal commit flushes the disk's cache and
    // covers the sizes of all; elsewhere an fdatasync each. The directory is
    // synced by fsync.
    std::size_t ReplacementsAtOnce() override;
    void BeginSync(FileHandle directory, std::string_view entry) override;
    int SyncEntry(FileHandle directory, std::string_view entry) override;
    Durability DurabilityOf(FileHandle directory) override;
    int WaitWritten(FileHandle directory, std::string_view entry) override;
    int SyncDirectory(FileHandle directory) override;
    // The soft limit of RLIMIT_NOFILE, less the standard streams.
    std::size_t DescriptorRoom() override;
    // A read-only mount, an immutable or append-only file (chattr), a
    // directory the user may not write to, an owner or group that only a
    // privileged process could give.
    Foreseen ForeseeReplacing(FileHandle directory, const OpenFile& file) override;

   private:
    Opened NoteHandsDown(Opened opened);
    // Closes the table file ProbeTable kept, if any.
    void LetGoOfProbedTable();

    // What the constructor sets comes first, so that it touches no more
    // than the first page or two of the object; the buffers behind are left
    // uninitialised, so that a run touches only what the system writes.
    //
    // The program's path is looked up when it is first asked for: a run
    // that finds its table in the current directory never needs it.
    const char* argv0_;
    bool programPathKnown_ = false;
    std::size_t programPathLength_ = 0;
    // The user's directory of tables, formed when first asked for.
    bool userTablesKnown_ = false;
    std::size_t userTablesLength_ = 0;
    // Set once the first replacement is made, when the signals that end
    // the process are caught.
    bool replacing_ = false;
    bool standardInputClosed_ = false;
    // The table file ProbeTable opened and kept, and its name.
    int probedTable_ = -1;
    std::size_t probedTableNameLength_ = 0;
    // By directory descriptor, as OpenDirectory found it: whether a file
    // made there gets attributes from it; and so for the last replacement
    // made.
    std::array<bool, 1024> handsDown_{};
    bool replacementHandsDown_ = true;
    // Random numbers for the replacements' names, used from the end.
    std::size_t randomLeft_ = 0;
    std::array<std::uint64_t, 16> random_;
    // Only the path's own bytes are ever read.
    std::array<char, kMaxPath + 1> programPath_;
    std::array<char, kMaxPath + 1> userTables_;
    std::array<char, kMaxPath + 1> probedTableName_;
    // The names of a file's extended attributes, of its replacement's, and
    // one value: each at most what the system hands out (64 KiB).
    static constexpr std::size_t kAttributeBytes = 65536;
    std::array<char, kAttributeBytes> fromNames_;
    std::array<char, kAttributeBytes> toNames_;
    std::array<char, kAttributeBytes> value_;
    AttributeCalls& attributes_;
    static inline AttributeCalls systemAttributes_;
    // The capabilities of the file the last KeepAccess looked at; at most a
    // few dozen bytes in every format the system knows.
    std::size_t capabilityLength_ = 0;
    std::array<char, 256> capability_;
};

}  // namespace mirvo
