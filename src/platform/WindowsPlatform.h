// The real platform on Windows: the wide file calls, the standard handles,
// GetModuleFileNameW. Names are UTF-8 inside the program and UTF-16 at the
// system; a FileHandle is a slot of a small table of HANDLEs. An error is
// either the system's own code (GetLastError), whose words FormatMessageW
// gives, or an errno for a failure the platform finds itself (a name too
// long or not UTF-8, a directory, a write that stores nothing).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "platform/WindowsCommandLine.h"
#include "platform/WindowsNames.h"

namespace mirvo {

class WindowsPlatform final : public Platform {
   public:
    WindowsPlatform();

    // The words after the program's name on this process's command line,
    // split as the C runtime splits them, as UTF-8; see CommandLineWords.
    std::size_t CommandWords(std::span<std::string_view> words);

    Opened OpenForReading(std::string_view name) override;
    // A named pipe is refused by its name, unopened.
    Opened OpenRegularForReading(std::string_view name) override;
    // Windows files have no permission bits to copy: a new file gets the
    // access its directory hands down, as every copy on Windows does.
    Opened CreateOrEmptyLike(std::string_view name, FileHandle model) override;
    // A named pipe, \\HOST\pipe\NAME.
    bool ConnectsToServer(std::string_view name) override;
    // NAME:STREAM, as IsStreamName tells it.
    bool IsAlternateStream(std::string_view name) override;
    Result<Unemptied> OpenUnemptied(std::string_view name) override;
    int Empty(FileHandle file) override;
    int Discard(FileHandle file, std::string_view name) override;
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

    // A named pipe is never opened here: that would take the one instance
    // its server may be waiting with.
    Probe ProbeForReading(std::string_view name) override;
    // Unreadable (EBADF) when the process has no standard input.
    Probe ProbeStandardInput() override;
    int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) override;

    bool WriteStandardOutput(std::string_view bytes) override;
    bool WriteStandardError(std::string_view bytes) override;
    std::string_view ProgramPath() override;
    std::string_view UserTableDirectory() override;
    bool StandardErrorIsTerminal() override;
    std::uint64_t Milliseconds() override;
    // The system's message for its own codes, on one line without its full
    // stop; strerror for the platform's errno values. The text stays valid
    // until the next call.
    std::string_view Reason(int error) override;

    Result<FileFacts> LookAt(std::string_view name) override;

    // A directory is held open by its handle; an entry in it is named by
    // the directory's final path, as the system tells it from the handle,
    // and the entry's name. Windows records no owner a run could keep, and
    // a link's target is read as the final path of what it leads to.
    Opened OpenDirectory(std::string_view directory) override;
    Result<FileFacts> LookAtEntry(FileHandle directory, std::string_view entry) override;
    Result<std::string_view> ReadLink(FileHandle directory, std::string_view entry,
                                      std::span<char> into) override;
    Result<OpenFile> OpenToReplace(FileHandle directory, std::string_view entry) override;
    Result<OpenFile> CreateReplacement(FileHandle directory, std::string_view entry) override;
    Result<Unkept> KeepAccess(FileHandle from, const FileFacts& like, FileHandle to,
                              const FileFacts& made) override;
    int SetMode(FileHandle file, std::uint32_t mode) override;
    // The replacement's data is flushed (FlushFileBuffers) before it takes
    // the file's place; one waits at a time.
    int SyncEntry(FileHandle directory, std::string_view entry) override;
    int CopyTimes(FileHandle directory, std::string_view entry, const FileFacts& like) override;
    int MoveOver(FileHandle directory, std::string_view from, std::string_view to) override;
    int RemoveFile(FileHandle directory, std::string_view entry) override;
    Result<std::uint64_t> RandomNumber() override;
    std::uint32_t User() override;

    // The error value of a code from GetLastError: kept apart from the errno
    // values as its negative, EIO for no code at all.
    static int OfSystemError(unsigned long code);

    // The number of files open by name at once: a run holds at most the
    // table, infile and outfile, and a few more for the identity tests.
    static constexpr std::size_t kMaxOpenFiles = 16;

   private:
    void FormUserTableDirectory();
    static Probe ProbePipe(const PipeName& pipe);
    std::span<const std::wstring_view> MachineNames() const {
        return {machineNames_.data(), machineNameCount_};
    }
    // The slots' HANDLEs as opaque pointers, so that this header needs no
    // <windows.h>; slots 0 and 1 stand for standard input and output.
    void* HandleOf(FileHandle file) const;
    Opened Keep(void* handle);
    // The name of entry in directory, as UTF-8 in entryName_; 0 or the
    // error.
    int EntryName(FileHandle directory, std::string_view entry, std::string_view& name);
    Opened CreateOrEmpty(std::string_view name);
    // What Reason(kFileSetAside) says: why the replacement failed, and the
    // names the file and its replacement are under.
    void KeepSetAside(unsigned long error, const wchar_t* aside, std::string_view replacement);

    std::array<void*, kMaxOpenFiles> handles_{};
    std::array<char, kMaxPath + 1> programPath_{};
    std::array<char, kMaxPath + 1> userTables_{};
    std::size_t userTablesLength_ = 0;
    std::size_t programPathLength_ = 0;
    CommandLineWords commandLine_;
    // This computer's names: NetBIOS, DNS host and fully qualified.
    static constexpr std::size_t kMachineNameUnits = 256;
    std::array<std::array<wchar_t, kMachineNameUnits>, 3> machineNameUnits_{};
    std::array<std::wstring_view, 3> machineNames_{};
    std::size_t machineNameCount_ = 0;
    // Room for the longest system message, and for it as UTF-8.
    std::array<wchar_t, 512> reasonUnits_{};
    std::array<char, 3 * 512> reason_{};
    std::array<wchar_t, kMaxPath + 1> directoryUnits_{};
    std::array<char, kMaxPath + 1> entryName_{};
    std::array<char, 3 * 512 + 2 * 3 * kMaxEntryUnits + 64> setAside_{};
    std::size_t setAsideLength_ = 0;
};

}  // namespace mirvo
