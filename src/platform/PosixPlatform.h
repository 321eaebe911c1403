// The real platform: POSIX file calls, descriptors 0, 1 and 2, /proc/self/exe.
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
    ReadCount Read(FileHandle file, std::span<std::uint8_t> buffer) override;
    int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) override;
    int Close(FileHandle file) override;

    bool IsCharacterDevice(FileHandle file) override;
    bool IsSameRegularFile(FileHandle file, std::string_view name) override;
    bool IsSameRegularFile(FileHandle a, FileHandle b) override;

    FileHandle StandardInput() override;
    FileHandle StandardOutput() override;
    bool LeadsToStandardInput(std::string_view name) override;
    bool LeadsToStandardOutput(std::string_view name) override;

    bool CanOpenForReading(std::string_view name) override;
    int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) override;

    bool WriteStandardOutput(std::string_view bytes) override;
    bool WriteStandardError(std::string_view bytes) override;
    std::string_view ProgramPath() override;
    std::string_view Reason(int error) override;

private:
    std::array<char, kMaxPath + 1> programPath_{};
    std::size_t programPathLength_ = 0;
};

}  // namespace mirvo
