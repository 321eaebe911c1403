// An in-memory platform for unit tests: files are byte vectors, and any call
// can be made to fail on demand, e.g. "the 3rd write fails with ENOSPC after
// storing 100 bytes".
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace mirvo::testing {

enum class Call { OpenForReading, CreateOrEmpty, Read, Write, Close };

// One planned failure. It matches a single call by its exact count, so the next call of that kind
// goes through unless it has an entry of its own.
struct Failure {
    Call call;
    int nth;              // 1 for the first call of that kind
    int error;            // errno to report
    std::size_t stored = 0;  // for writes: bytes stored before the failure
};

class FakePlatform : public Platform {
public:
    // Contents by resolved name. The key alone makes a file exist, so an empty vector is an empty
    // file.
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> devices;      // names that are character devices
    std::set<std::string> directories;  // names that are directories
    std::set<std::string> unreadable;   // names that exist but may not be read
    // Names that are one file: alias -> the file it leads to.
    std::map<std::string, std::string> links;
    std::vector<Failure> failures;
    // Largest count a read delivers (a pipe delivers less than asked).
    std::size_t readLimit = SIZE_MAX;

    std::string out;  // standard output
    std::string err;  // standard error
    std::string programPath;
    // The size asked for in each write, by resolved file name; a write that is made to fail is
    // recorded with its full size too.
    std::map<std::string, std::vector<std::size_t>> writeSizes;
    std::map<Call, int> calls;
    // Successful opens less closes; back at 0 when every handle was closed.
    int openHandles = 0;

    void AddFile(const std::string& name, const std::string& bytes) {
        files[name].assign(bytes.begin(), bytes.end());
    }
    std::string Contents(const std::string& name) const {
        const auto& bytes = files.at(name);
        return {bytes.begin(), bytes.end()};
    }
    // nth counts from the platform's construction, not from this call: after two reads, a failure
    // of read 3 hits the next one.
    void Fail(Call call, int nth, int error, std::size_t stored = 0) {
        failures.push_back({call, nth, error, stored});
    }

    bool IsCharacterDevice(FileHandle file) override { return devices.count(handles_.at(file).name); }
    bool WriteStandardOutput(std::string_view bytes) override {
        out.append(bytes);
        return true;
    }
    bool WriteStandardError(std::string_view bytes) override {
        err.append(bytes);
        return true;
    }
    std::string_view ProgramPath() override { return programPath; }

protected:
    // The planned failure is looked up first, so refused opens are counted as well. Directories
    // and unreadable names are refused before the file lookup and need no entry in files.
    FileHandle RawOpenForReading(const char* name, int& error) override {
        if (Failing(Call::OpenForReading, error)) return kNoFile;
        const std::string file = Resolve(name);
        if (directories.count(file)) return Refuse(EISDIR, error);
        if (unreadable.count(file)) return Refuse(EACCES, error);
        if (!files.count(file)) return Refuse(ENOENT, error);
        return Open(file);
    }
    FileHandle RawCreateOrEmpty(const char* name, int& error) override {
        if (Failing(Call::CreateOrEmpty, error)) return kNoFile;
        const std::string file = Resolve(name);
        if (directories.count(file)) return Refuse(EISDIR, error);
        // Creates the entry or empties the one there. Every refusal comes before this line, so a
        // failed create leaves the old contents as they were.
        files[file].clear();
        return Open(file);
    }
    long RawRead(FileHandle file, std::span<std::uint8_t> buffer, int& error) override {
        if (Failing(Call::Read, error)) return -1;
        Handle& h = handles_.at(file);
        const auto& bytes = files[h.name];
        // The least of the buffer, the bytes left and readLimit. A 300-byte file read through a
        // 128-byte buffer gives 128, 128, 44 and then 0, which is the end; with readLimit 100 it
        // gives 100 three times, then 0.
        const std::size_t n =
            std::min({buffer.size(), bytes.size() - std::min(h.pos, bytes.size()), readLimit});
        std::copy_n(bytes.begin() + static_cast<long>(h.pos), n, buffer.begin());
        h.pos += n;
        return static_cast<long>(n);
    }
    bool RawWriteAll(FileHandle file, std::span<const std::uint8_t> bytes, int& error) override {
        Handle& h = handles_.at(file);
        writeSizes[h.name].push_back(bytes.size());
        std::size_t stored = bytes.size();
        const Failure* failure = Failing(Call::Write, error);
        // Never more than the write itself holds: 300 bytes with stored 100 append 100 and report
        // failure, while 50 bytes append all 50 and still report it.
        if (failure) stored = std::min(stored, failure->stored);
        auto& contents = files[h.name];
        contents.insert(contents.end(), bytes.begin(), bytes.begin() + static_cast<long>(stored));
        return failure == nullptr;
    }
    bool RawClose(FileHandle file, int& error) override {
        // The handle is gone even when the close is made to fail, so openHandles falls either way
        // and a later use of the handle throws from at().
        handles_.erase(file);
        --openHandles;
        return !Failing(Call::Close, error);
    }
    // Both sides are resolved names, the handle's since it was opened, so two aliases of one file
    // compare equal.
    bool RawIsSameFile(FileHandle file, const char* name) override {
        return handles_.at(file).name == Resolve(name) && files.count(Resolve(name));
    }
    bool RawCanOpenForReading(const char* name) override {
        const std::string file = Resolve(name);
        return files.count(file) && !unreadable.count(file) && !directories.count(file);
    }

private:
    struct Handle {
        std::string name;
        std::size_t pos = 0;
    };

    // Follows one link only: an alias that leads to another alias stops there.
    std::string Resolve(const std::string& name) const {
        const auto link = links.find(name);
        return link == links.end() ? name : link->second;
    }
    FileHandle Refuse(int code, int& error) {
        error = code;
        return kNoFile;
    }
    FileHandle Open(const std::string& file) {
        // Numbers start above the standard descriptors 0 to 2 and are not reused, so a stale
        // handle cannot reach a file opened later.
        const FileHandle handle = next_++;
        handles_[handle] = {file, 0};
        ++openHandles;
        return handle;
    }
    // Counts the call whether or not it fails, so each operation must ask exactly once. Sets error
    // only on a match; the pointer leads into failures and holds until that vector changes.
    const Failure* Failing(Call call, int& error) {
        const int nth = ++calls[call];
        for (const Failure& f : failures) {
            if (f.call == call && f.nth == nth) {
                error = f.error;
                return &f;
            }
        }
        return nullptr;
    }

    std::map<FileHandle, Handle> handles_;
    FileHandle next_ = 3;
};

}  // namespace mirvo::testing
