// The real platform: POSIX file calls, file descriptor 1, /proc/self/exe.
#pragma once

#include <array>
#include <cstddef>

#include "platform/Platform.h"

namespace mirvo {

class PosixPlatform final : public Platform {
public:
    // argv0 is the fallback for the program's path where /proc has none.
    explicit PosixPlatform(const char* argv0);

    bool IsCharacterDevice(FileHandle file) override;
    bool WriteStandardOutput(std::string_view bytes) override;
    bool WriteStandardError(std::string_view bytes) override;
    std::string_view ProgramPath() override;

protected:
    FileHandle RawOpenForReading(const char* name, int& error) override;
    FileHandle RawCreateOrEmpty(const char* name, int& error) override;
    long RawRead(FileHandle file, std::span<std::uint8_t> buffer, int& error) override;
    bool RawWriteAll(FileHandle file, std::span<const std::uint8_t> bytes, int& error) override;
    bool RawClose(FileHandle file, int& error) override;
    bool RawIsSameFile(FileHandle file, const char* name) override;
    bool RawCanOpenForReading(const char* name) override;

private:
    std::array<char, 4096> programPath_{};
    std::size_t programPathLength_ = 0;
};

}  // namespace mirvo
