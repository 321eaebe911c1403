// The one seam between the program and the operating system: file calls,
// standard output, the program's own path. The POSIX implementation is the
// real one; tests substitute a fake that fails any call on demand.
//
// The public file calls record every failure in Pending(), naming the file
// concerned; implementations supply only the raw calls and their errno.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/PendingIoError.h"

namespace mirvo {

// A handle of an open file; kNoFile when a channel is not open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

class Platform {
public:
    virtual ~Platform() = default;

    // Opens an existing file for reading only; never creates or truncates.
    FileHandle OpenForReading(std::string_view name);
    // Creates the file, or empties an existing one, for writing.
    FileHandle CreateOrEmpty(std::string_view name);
    // One read of up to buffer.size() bytes: the count delivered, 0 at the
    // end of the file, -1 on failure (a handle that is not open fails too).
    long ReadBlock(FileHandle file, std::span<std::uint8_t> buffer);
    // True only when every byte reached the file; what the system accepted
    // before a failure stays in it.
    bool WriteBlock(FileHandle file, std::span<const std::uint8_t> bytes);
    bool Close(FileHandle file);

    virtual bool IsCharacterDevice(FileHandle file) = 0;
    // Whether name leads to the open file itself (same device and inode), by
    // any spelling, hard link or symlink. A name that does not exist does not.
    bool IsSameFile(FileHandle file, std::string_view name);
    // The existence probe: whether name could be opened for reading now. A
    // directory answers false; a FIFO is judged by its access rights without
    // being opened, so that no writer's data is lost. Records nothing.
    bool CanOpenForReading(std::string_view name);

    // Standard output; false when the bytes could not all be written.
    virtual bool WriteStandardOutput(std::string_view bytes) = 0;
    virtual bool WriteStandardError(std::string_view bytes) = 0;
    // The path of the running program's file; empty when none is known.
    virtual std::string_view ProgramPath() = 0;

    PendingIoError& Pending() { return pending_; }

    // Names reach the system NUL-terminated; a longer name than this is not
    // one the run ever forms.
    static constexpr std::size_t kMaxName = 255;

protected:
    virtual FileHandle RawOpenForReading(const char* name, int& error) = 0;
    virtual FileHandle RawCreateOrEmpty(const char* name, int& error) = 0;
    virtual long RawRead(FileHandle file, std::span<std::uint8_t> buffer, int& error) = 0;
    virtual bool RawWriteAll(FileHandle file, std::span<const std::uint8_t> bytes,
                             int& error) = 0;
    virtual bool RawClose(FileHandle file, int& error) = 0;
    virtual bool RawIsSameFile(FileHandle file, const char* name) = 0;
    virtual bool RawCanOpenForReading(const char* name) = 0;

private:
    // The name behind each open handle, so that a failing read, write or close
    // can say which file it concerned. A run holds at most two files open.
    struct OpenName {
        FileHandle file = kNoFile;
        std::size_t length = 0;
        std::array<char, kMaxName> bytes{};
    };
    void Remember(FileHandle file, std::string_view name);
    void Forget(FileHandle file);
    std::string_view NameOf(FileHandle file) const;

    PendingIoError pending_;
    std::array<OpenName, 4> open_{};
};

// A name as a NUL-terminated copy in fixed storage.
class SystemName {
public:
    explicit SystemName(std::string_view name);
    const char* CStr() const { return bytes_.data(); }

private:
    std::array<char, Platform::kMaxName + 1> bytes_{};
};

}  // namespace mirvo
