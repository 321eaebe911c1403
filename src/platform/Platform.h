// The one seam between the program and the operating system: file calls, the
// standard streams, the existence probe, the program's own path. The POSIX
// implementation is the real one; tests substitute a fake that fails any
// call on demand. Every call answers with its value or an error code, which
// only Reason() reads (on POSIX the errno; on Windows the system's own code
// or an errno); the platform keeps no state of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mirvo {

// A handle of an open file; kNoFile when a channel is not open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// The longest name the system takes, without its terminating NUL (Linux's
// PATH_MAX less one). A longer name is refused with ENAMETOOLONG, as the
// system would refuse it, without a call.
inline constexpr std::size_t kMaxPath = 4095;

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
    // One read of up to buffer.size() bytes.
    virtual ReadCount Read(FileHandle file, std::span<std::uint8_t> buffer) = 0;
    // Writes every byte, continuing short writes; 0, or the error code of the
    // failure. What the system accepted before a failure stays in the file.
    virtual int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) = 0;
    // 0, or the error code.
    virtual int Close(FileHandle file) = 0;

    virtual bool IsCharacterDevice(FileHandle file) = 0;
    // Whether name leads to the open file (same device and inode, by any
    // spelling, hard link or symlink) and that file is a regular file. A name
    // that does not exist does not.
    virtual bool IsSameRegularFile(FileHandle file, std::string_view name) = 0;
    virtual bool IsSameRegularFile(FileHandle a, FileHandle b) = 0;

    // The standard streams as file handles, and whether a name leads to the
    // very file one of them is (/dev/stdin, /dev/fd/1, the file standard
    // output is redirected to): such a name is read or written through the
    // descriptor itself, never reopened.
    virtual FileHandle StandardInput() = 0;
    virtual FileHandle StandardOutput() = 0;
    virtual bool LeadsToStandardInput(std::string_view name) = 0;
    virtual bool LeadsToStandardOutput(std::string_view name) = 0;

    // The existence probe: whether name could be opened for reading now. A
    // directory answers false; a FIFO is judged by its access rights without
    // being opened, so that no writer's data is lost.
    virtual bool CanOpenForReading(std::string_view name) = 0;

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
};

}  // namespace mirvo
