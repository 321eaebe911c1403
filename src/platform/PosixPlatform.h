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

#include <array>
#include <cstddef>

#include "platform/Platform.h"

namespace mirvo {

class PosixPlatform final : public Platform {
   public:
    // argv0 is the fallback for the program's path where /proc has none.
    explicit PosixPlatform(const char* argv0);

    Opened OpenForReading(std::string_view name) override;
    Opened CreateOrEmpty(std::string_view name) override;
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
    Probe ProbeStandardInput() override;
    int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) override;

    bool WriteStandardOutput(std::string_view bytes) override;
    bool WriteStandardError(std::string_view bytes) override;
    std::string_view ProgramPath() override;
    std::string_view Reason(int error) override;

    FileFacts LookAt(std::string_view name) override;
    std::string_view FollowLinks(std::string_view name, std::span<char> target,
                                 int& error) override;
    Opened OpenToReplace(std::string_view name, FileFacts& facts) override;
    Opened CreateReplacement(std::string_view name, const FileFacts& like,
                             FileFacts& made) override;
    int CopyTimes(std::string_view name, const FileFacts& like) override;
    int MoveOver(std::string_view from, std::string_view to) override;
    int RemoveFile(std::string_view name) override;
    std::uint32_t ProcessNumber() override;
    FileTime Now() override;

   private:
    std::array<char, kMaxPath + 1> programPath_{};
    std::size_t programPathLength_ = 0;
    // Set once the first replacement is made: the permission bits of a new
    // file are then exactly those asked for.
    bool replacing_ = false;
    // Asked once, at the first replacement.
    std::uint32_t user_ = 0;
    std::uint32_t group_ = 0;
    std::uint32_t process_ = 0;
    bool standardInputClosed_ = false;
};

}  // namespace mirvo
