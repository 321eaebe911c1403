// An in-memory platform for unit tests: files are byte vectors, and any call
// can be made to fail on demand, e.g. "the 3rd write fails with ENOSPC after
// storing 100 bytes".
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "table/TableLoader.h"

namespace mirvo::testing {

// OpenForReading also counts the opens of a table and of a file to replace.
enum class Call {
    OpenForReading,
    CreateOrEmpty,
    Read,
    Write,
    Close,
    OpenDirectory,
    ReadLink,
    CreateReplacement,
    KeepAccess,
    SetMode,
    CopyTimes,
    MoveOver,
    RemoveFile,
    RandomNumber,
    OpenSubdirectory,
    SyncEntry,
    WaitWritten,
    SyncDirectory,
    LookAtEntry,
    KeepAfterData
};

struct Failure {
    Call call;
    int nth;                 // 1 for the first call of that kind
    int error;               // errno to report
    std::size_t stored = 0;  // for writes: bytes stored before the failure
};

class FakePlatform : public Platform {
   public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> devices;      // names that are character devices
    std::set<std::string> directories;  // names that are directories
    std::set<std::string> unreadable;   // names that exist but may not be read
    // Files whose identity cannot be read once open (fstat fails).
    std::set<std::string> identityUnknown;
    // Permission bits: those a file was given, and those a new one gets.
    std::map<std::string, unsigned> modes;
    unsigned defaultMode = 0666;
    // The reason standard input cannot be read (closed, write-only); 0 when
    // it can.
    int standardInputError = 0;
    // Message channels that refuse every write (closed, a full disk).
    bool standardOutputFails = false;
    bool standardErrorFails = false;
    // Names that are one file: alias -> the file it leads to. An alias in
    // symlinks is a symbolic link; any other is another hard link.
    std::map<std::string, std::string> links;
    std::set<std::string> symlinks;
    // What replacing a file looks at, by file; a file not listed has its
    // mode from modes, owner and group 1000 and every time 0.
    std::map<std::string, FileFacts> facts;
    // The owners of symbolic links, by name; 1000 when not listed.
    std::map<std::string, std::uint32_t> linkOwners;
    // The user the run is, and the groups it may give a file; user 0 may
    // give a file to anyone.
    std::uint32_t user = 1000;
    std::set<std::uint32_t> groups = {1000};
    // What KeepAccess cannot give (AccessList, Attributes), as a file system
    // that refuses them would.
    Unkept refused = Unkept::Nothing;
    // Called once OpenToReplace has been called, before it opens: a file
    // swapped between the look and the open.
    std::function<void(FakePlatform&)> beforeOpenToReplace;
    // Directory names that cannot be opened, with the reason.
    std::map<std::string, int> unopenableDirectories;
    // The times a new replacement gets.
    FileTime now{1000, 0};
    // Whether directories are opened a part at a time (Platform::OpensByParts),
    // whether one sync covers what was written before it (a journal), and
    // how many replacements wait at once.
    bool byParts = true;
    bool journal = false;
    bool memory = false;
    std::size_t atOnce = 256;
    // The descriptors the run may still open.
    std::size_t descriptorRoom = 1000;
    // What ForeseeReplacing answers, by file.
    std::map<std::string, Foreseen> foreseen;
    // Called once a replacement's data is being synced: a writer at work
    // while a file is translated.
    std::function<void(FakePlatform&)> duringSync;
    // The steps that make a replacement durable and put it in place, in
    // order: "begin NAME", "written NAME", "data NAME", "after NAME" (KeepAfterData),
    // "rename NAME", "dir NAME".
    std::vector<std::string> synced;
    std::vector<Failure> failures;
    // Whether OpenRegularForReading tells the size of the file it opens, as
    // the POSIX platform does.
    bool tellsSizes = false;
    // Largest count a read delivers (a pipe delivers less than asked).
    std::size_t readLimit = SIZE_MAX;
    // Largest counts of the first reads, one each; readLimit for the reads
    // after them.
    std::vector<std::size_t> readSizes;
    // The files standard input and output are; empty for a pipe of their own.
    std::string standardInputFile = "<stdin>";
    std::string standardOutputFile = "<stdout>";

    std::string out;  // the messages on standard output
    std::string err;  // the messages on standard error
    std::string programPath;
    // The directory of the user's own tables; none unless a test gives one.
    std::string userTableDirectory;
    bool standardErrorIsTerminal = false;
    std::uint64_t clock = 0;
    std::uint64_t clockStep = 0;
    std::map<std::string, std::vector<std::size_t>> writeSizes;
    std::map<Call, int> calls;
    // What the run asked of the files, in order: "probe NAME", "table NAME"
    // (ProbeTable), "look NAME", "open NAME", "create NAME", "read NAME",
    // "close NAME", "same A B", "is-in NAME", "is-out NAME", "device NAME",
    // "size NAME".
    std::vector<std::string> asked;
    int openHandles = 0;  // files opened by name and not yet closed

    void AddFile(const std::string& name, const std::string& bytes) {
        files[name].assign(bytes.begin(), bytes.end());
    }
    std::string Contents(const std::string& name) const {
        const auto& bytes = files.at(name);
        return {bytes.begin(), bytes.end()};
    }
    void Fail(Call call, int nth, int error, std::size_t stored = 0) {
        failures.push_back({call, nth, error, stored});
    }

    Opened OpenForReading(std::string_view name) override {
        asked.push_back("open " + std::string(name));
        int error = 0;
        if (Failing(Call::OpenForReading, error)) return {kNoFile, error};
        const std::string file = Resolve(name);
        if (directories.count(file)) return {kNoFile, EISDIR};
        if (unreadable.count(file)) return {kNoFile, EACCES};
        if (!files.count(file)) return {kNoFile, ENOENT};
        return {Open(file), 0};
    }
    Opened OpenRegularForReading(std::string_view name) override {
        const std::string file = Resolve(name);
        if (devices.count(file)) return {kNoFile, kNotRegularFile};
        Opened opened = OpenForReading(name);
        if (opened.file != kNoFile && tellsSizes) opened.size = files.at(file).size();
        return opened;
    }
    Opened CreateOrEmptyLike(std::string_view name, FileHandle model) override {
        asked.push_back("create " + std::string(name));
        int error = 0;
        if (Failing(Call::CreateOrEmpty, error)) return {kNoFile, error};
        const std::string file = Resolve(name);
        if (directories.count(file)) return {kNoFile, EISDIR};
        if (!files.count(file)) {
            const auto from = model == kNoFile ? handles_.end() : handles_.find(model);
            const bool regular = from != handles_.end() && IsRegular(from->second.name);
            modes[file] = regular ? ModeOf(from->second.name) : defaultMode;
        }
        files[file].clear();
        return {Open(file), 0};
    }
    unsigned ModeOf(const std::string& file) const {
        const auto mode = modes.find(file);
        return mode == modes.end() ? 0644 : mode->second;
    }
    ReadCount Read(FileHandle file, std::span<std::uint8_t> buffer) override {
        Handle& h = handles_.at(file);
        asked.push_back("read " + h.name);
        int error = 0;
        if (Failing(Call::Read, error)) return {0, error};
        const auto& bytes = files[h.name];
        const std::size_t nth = static_cast<std::size_t>(calls[Call::Read]);
        const std::size_t limit = nth <= readSizes.size() ? readSizes[nth - 1] : readLimit;
        const std::size_t n =
            std::min({buffer.size(), bytes.size() - std::min(h.pos, bytes.size()), limit});
        std::copy_n(bytes.begin() + static_cast<long>(h.pos), n, buffer.begin());
        h.pos += n;
        return {n, 0};
    }
    int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) override {
        Handle& h = handles_.at(file);
        writeSizes[h.name].push_back(bytes.size());
        std::size_t stored = bytes.size();
        int error = 0;
        const Failure* failure = Failing(Call::Write, error);
        if (failure) stored = std::min(stored, failure->stored);
        auto& contents = files[h.name];
        contents.insert(contents.end(), bytes.begin(), bytes.begin() + static_cast<long>(stored));
        return error;
    }
    int Close(FileHandle file) override {
        // The standard streams were open before the run.
        if (file > 1) --openHandles;
        if (handles_.count(file)) asked.push_back("close " + handles_.at(file).name);
        handles_.erase(file);
        int error = 0;
        Failing(Call::Close, error);
        return error;
    }

    bool IsCharacterDevice(FileHandle file) override {
        asked.push_back("device " + handles_.at(file).name);
        return devices.count(handles_.at(file).name) != 0;
    }
    Sameness CompareFiles(FileHandle a, FileHandle b) override {
        const std::string& first = handles_.at(a).name;
        const std::string& second = handles_.at(b).name;
        asked.push_back("same " + first + " " + second);
        if (identityUnknown.count(first) || identityUnknown.count(second)) return Sameness::Unknown;
        return Compare(first, second);
    }
    Sameness CompareWithName(FileHandle file, std::string_view name) override {
        const std::string& open = handles_.at(file).name;
        asked.push_back("same " + open + " " + std::string(name));
        if (identityUnknown.count(open)) return Sameness::Unknown;
        return Compare(open, Resolve(name));
    }
    Sameness CompareNames(std::string_view a, std::string_view b) override {
        asked.push_back("same " + std::string(a) + " " + std::string(b));
        return Compare(Resolve(a), Resolve(b));
    }

    FileHandle StandardInput() override { return Standard(0, standardInputFile); }
    FileHandle StandardOutput() override { return Standard(1, standardOutputFile); }
    bool LeadsToStandardInput(std::string_view name) override {
        asked.push_back("is-in " + std::string(name));
        return Resolve(name) == standardInputFile;
    }
    bool LeadsToStandardOutput(std::string_view name) override {
        asked.push_back("is-out " + std::string(name));
        return Resolve(name) == standardOutputFile;
    }

    Probe ProbeForReading(std::string_view name) override {
        asked.push_back("probe " + std::string(name));
        return Probed(name);
    }
    Probe ProbeTable(std::string_view name) override {
        asked.push_back("table " + std::string(name));
        const std::string file = Resolve(name);
        if (files.count(file) && devices.count(file)) {
            return {ProbeAnswer::Unreadable, kNotRegularFile};
        }
        return Probed(name);
    }
    Probe Probed(std::string_view name) {
        const std::string file = Resolve(name);
        if (directories.count(file)) return {ProbeAnswer::NotAFile, EISDIR};
        if (unreadable.count(file)) return {ProbeAnswer::Unreadable, EACCES};
        if (!files.count(file)) return {};
        return {ProbeAnswer::Readable, 0};
    }
    Probe ProbeStandardInput() override {
        if (standardInputError != 0) return {ProbeAnswer::Unreadable, standardInputError};
        return {ProbeAnswer::Readable, 0};
    }

    // The entries of a directory: every file, device and directory whose name
    // is the directory's name followed by one more part.
    int ListDirectory(std::string_view directory, DirectoryVisitor& visitor) override {
        const std::string prefix(directory);
        if (!prefix.empty() && !directories.count(prefix) &&
            !directories.count(prefix.substr(0, prefix.size() - 1))) {
            return ENOENT;
        }
        std::set<std::string> names;
        const auto add = [&](const std::string& name) {
            if (name.size() > prefix.size() && name.starts_with(prefix) &&
                name.find('/', prefix.size()) == std::string::npos) {
                names.insert(name.substr(prefix.size()));
            }
        };
        for (const auto& [name, bytes] : files) add(name);
        for (const std::string& name : devices) add(name);
        for (const std::string& name : directories) add(name);
        // Not in name order, as a real directory is not.
        for (auto it = names.rbegin(); it != names.rend(); ++it) visitor.Entry(*it);
        return 0;
    }

    bool WriteStandardOutput(std::string_view bytes) override {
        if (standardOutputFails) return false;
        out.append(bytes);
        return true;
    }
    bool WriteStandardError(std::string_view bytes) override {
        if (standardErrorFails) return false;
        err.append(bytes);
        return true;
    }
    std::string_view ProgramPath() override { return programPath; }
    std::string_view UserTableDirectory() override { return userTableDirectory; }
    bool StandardErrorIsTerminal() override { return standardErrorIsTerminal; }
    // Each look at the clock finds it clockStep milliseconds on.
    std::uint64_t Milliseconds() override { return clock += clockStep; }
    std::uint64_t SizeOf(FileHandle file) override {
        const auto h = handles_.find(file);
        if (h != handles_.end()) asked.push_back("size " + h->second.name);
        return h != handles_.end() && IsRegular(h->second.name) ? files[h->second.name].size() : 0;
    }
    std::string_view Reason(int error) override {
        if (error == kNotRegularFile) return "not a regular file";
        return std::strerror(error);
    }

    Result<FileFacts> LookAt(std::string_view name) override {
        asked.push_back("look " + std::string(name));
        const Result<FileFacts> looked = FactsOfFile(Resolve(name));
        if (looked.error != 0) return looked;
        Result<FileFacts> answer = looked;
        answer.value.isLink = symlinks.count(std::string(name)) != 0;
        return answer;
    }

    // A directory handle is a handle whose name is the directory's, "" for
    // the current one, its entries named by the directory's name and theirs.
    Opened OpenDirectory(std::string_view directory) override {
        int error = 0;
        if (Failing(Call::OpenDirectory, error)) return {kNoFile, error};
        const std::string name(directory);
        const auto refused = unopenableDirectories.find(name);
        if (refused != unopenableDirectories.end()) return {kNoFile, refused->second};
        // "file.txt/": a part of the path that is no directory.
        if (!name.empty() && files.count(name.substr(0, name.size() - 1))) {
            return {kNoFile, ENOTDIR};
        }
        return {Open(name), 0};
    }
    Result<FileFacts> LookAtEntry(FileHandle directory, std::string_view entry) override {
        ++calls[Call::LookAtEntry];
        const std::string name = handles_.at(directory).name + std::string(entry);
        if (symlinks.count(name)) {
            FileFacts link;
            link.isLink = true;
            link.kind = EntryKind::Other;
            link.device = 1;
            link.inode = InodeOf(name);
            link.links = 1;
            const auto owner = linkOwners.find(name);
            link.owner = link.group = owner == linkOwners.end() ? 1000 : owner->second;
            return {link, 0};
        }
        return FactsOfFile(Resolve(name));
    }
    Result<std::string_view> ReadLink(FileHandle directory, std::string_view entry,
                                      std::span<char> into) override {
        int error = 0;
        if (Failing(Call::ReadLink, error)) return {{}, error};
        const std::string name = handles_.at(directory).name + std::string(entry);
        if (!symlinks.count(name)) return {{}, EINVAL};
        const std::string& target = links.at(name);
        std::copy(target.begin(), target.end(), into.begin());
        return {{into.data(), target.size()}, 0};
    }
    Result<OpenFile> OpenToReplace(FileHandle directory, std::string_view entry) override {
        if (beforeOpenToReplace) {
            auto swap = std::move(beforeOpenToReplace);
            beforeOpenToReplace = nullptr;
            swap(*this);
        }
        const std::string name = handles_.at(directory).name + std::string(entry);
        if (symlinks.count(name)) return {{}, ELOOP};
        const Opened o = OpenForReading(name);
        if (o.file == kNoFile) return {{}, o.error};
        return {{o.file, FactsOfFile(Resolve(name)).value}, 0};
    }
    Result<OpenFile> CreateReplacement(FileHandle directory, std::string_view entry) override {
        int error = 0;
        if (Failing(Call::CreateReplacement, error)) return {{}, error};
        const std::string file = handles_.at(directory).name + std::string(entry);
        if (files.count(file) || directories.count(file)) return {{}, EEXIST};
        files[file];
        FileFacts& f = facts[file];
        f = FileFacts{};
        f.mode = 0600;
        f.owner = user;
        f.group = *groups.begin();
        f.accessed = f.modified = f.changed = now;
        inodes_.erase(file);
        return {{Open(file), FactsOfFile(file).value}, 0};
    }
    Result<Unkept> KeepAccess(FileHandle from, const FileFacts& like, FileHandle to,
                              const FileFacts& made) override {
        static_cast<void>(from);
        int error = 0;
        if (Failing(Call::KeepAccess, error)) return {Unkept::Mode, error};
        if (like.owner != made.owner && user != 0) return {Unkept::Owner, EPERM};
        if (like.group != made.group && user != 0 && !groups.count(like.group)) {
            return {Unkept::Group, EPERM};
        }
        if (refused != Unkept::Nothing) return {refused, EOPNOTSUPP};
        FileFacts& f = facts[handles_.at(to).name];
        f.owner = like.owner;
        f.group = like.group;
        f.mode = like.mode & 01777;
        return {Unkept::Nothing, 0};
    }
    int SetMode(FileHandle file, std::uint32_t mode) override {
        int error = 0;
        if (Failing(Call::SetMode, error)) return error;
        facts[handles_.at(file).name].mode = mode;
        return 0;
    }
    int CopyTimes(FileHandle directory, std::string_view entry, const FileFacts& like) override {
        int error = 0;
        if (Failing(Call::CopyTimes, error)) return error;
        FileFacts& f = facts[handles_.at(directory).name + std::string(entry)];
        f.accessed = like.accessed;
        f.modified = like.modified;
        return 0;
    }
    int MoveOver(FileHandle directory, std::string_view from, std::string_view to) override {
        int error = 0;
        if (Failing(Call::MoveOver, error)) return error;
        const std::string& in = handles_.at(directory).name;
        const std::string source = in + std::string(from);
        const std::string target = in + std::string(to);
        synced.push_back("rename " + target);
        files[target] = std::move(files.at(source));
        files.erase(source);
        facts[target] = facts[source];
        facts.erase(source);
        inodes_[target] = InodeOf(source);
        inodes_.erase(source);
        return 0;
    }
    int RemoveFile(FileHandle directory, std::string_view entry) override {
        int error = 0;
        if (Failing(Call::RemoveFile, error)) return error;
        const std::string name = handles_.at(directory).name + std::string(entry);
        files.erase(name);
        facts.erase(name);
        inodes_.erase(name);
        return 0;
    }
    // 1, 2, 3, ...: the replacement names are known in advance.
    Result<std::uint64_t> RandomNumber() override {
        int error = 0;
        if (Failing(Call::RandomNumber, error)) return {0, error};
        return {++random_, 0};
    }
    std::uint32_t User() override { return user; }

    bool OpensByParts() override { return byParts; }
    Opened OpenRoot() override { return {Open("/"), 0}; }
    // A directory is one listed, or any name some file's name goes on from.
    Opened OpenSubdirectory(FileHandle directory, std::string_view entry) override {
        int error = 0;
        if (Failing(Call::OpenSubdirectory, error)) return {kNoFile, error};
        const std::string& in = handles_.at(directory).name;
        if (entry == "..") {
            const std::size_t end = in.size() > 1 ? in.find_last_of('/', in.size() - 2) : in.npos;
            return {Open(end == in.npos ? "" : in.substr(0, end + 1)), 0};
        }
        const std::string name = in + std::string(entry);
        const auto refused = unopenableDirectories.find(name + "/");
        if (refused != unopenableDirectories.end()) return {kNoFile, refused->second};
        if (symlinks.count(name)) return {kNoFile, ELOOP};
        if (files.count(name)) return {kNoFile, ENOTDIR};
        if (!directories.count(name) && !HasUnder(name + "/")) return {kNoFile, ENOENT};
        return {Open(name + "/"), 0};
    }
    std::size_t ReplacementsAtOnce() override { return atOnce; }
    void BeginSync(FileHandle directory, std::string_view entry) override {
        synced.push_back("begin " + handles_.at(directory).name + std::string(entry));
    }
    int SyncEntry(FileHandle directory, std::string_view entry) override {
        int error = 0;
        if (duringSync) {
            auto write = std::move(duringSync);
            duringSync = nullptr;
            write(*this);
        }
        if (Failing(Call::SyncEntry, error)) return error;
        synced.push_back("data " + handles_.at(directory).name + std::string(entry));
        return 0;
    }
    Durability DurabilityOf(FileHandle) override {
        return memory ? Durability::None : journal ? Durability::OneForAll : Durability::EachFile;
    }
    int WaitWritten(FileHandle directory, std::string_view entry) override {
        int error = 0;
        if (Failing(Call::WaitWritten, error)) return error;
        synced.push_back("written " + handles_.at(directory).name + std::string(entry));
        return 0;
    }
    int SyncDirectory(FileHandle directory) override {
        int error = 0;
        if (Failing(Call::SyncDirectory, error)) return error;
        synced.push_back("dir " + handles_.at(directory).name);
        return 0;
    }
    std::size_t DescriptorRoom() override { return descriptorRoom; }
    Foreseen ForeseeReplacing(FileHandle, const OpenFile& file) override {
        const auto said = foreseen.find(handles_.at(file.file).name);
        return said == foreseen.end() ? Foreseen::Nothing : said->second;
    }
    Result<Unkept> KeepAfterData(FileHandle file, const FileFacts& like) override {
        int error = 0;
        if (Failing(Call::KeepAfterData, error)) return {Unkept::Attributes, error};
        synced.push_back("after " + handles_.at(file).name);
        return Platform::KeepAfterData(file, like);
    }

    // Makes name another file (a new inode), as a rename over it would.
    void Replace(const std::string& name, const std::string& bytes) {
        AddFile(name, bytes);
        inodes_.erase(name);
    }
    // The facts of file as a test sets them, from those it has now.
    FileFacts& Facts(const std::string& file) {
        if (!facts.count(file)) facts[file] = FactsOfFile(file).value;
        return facts[file];
    }
    // Gives name the inode number inode, as a file made where another was
    // removed may get its number.
    void SetInode(const std::string& name, std::uint64_t inode) { inodes_[name] = inode; }
    // Appends to name as a writer would: its size and times change.
    void Append(const std::string& name, const std::string& bytes) {
        auto& contents = files.at(name);
        contents.insert(contents.end(), bytes.begin(), bytes.end());
        FileFacts& f = Facts(name);
        f.modified.seconds += 1;
        f.changed.seconds += 1;
    }

   private:
    Result<FileFacts> FactsOfFile(const std::string& file) {
        FileFacts f;
        if (directories.count(file)) {
            f.kind = EntryKind::Directory;
        } else if (!files.count(file)) {
            return {f, ENOENT};
        } else {
            const auto known = facts.find(file);
            if (known != facts.end()) f = known->second;
            if (known == facts.end()) f.mode = modes.count(file) ? modes.at(file) : defaultMode;
            if (known == facts.end()) f.owner = f.group = 1000;
            f.kind = devices.count(file) ? EntryKind::Other : EntryKind::Regular;
        }
        f.isLink = false;
        f.links = 1;
        for (const auto& [alias, to] : links) {
            if (to == file && !symlinks.count(alias)) ++f.links;
        }
        f.device = 1;
        f.inode = InodeOf(file);
        if (f.kind == EntryKind::Regular) f.size = files.at(file).size();
        return {f, 0};
    }
    bool HasUnder(const std::string& prefix) const {
        const auto under = [&](const std::string& name) { return name.starts_with(prefix); };
        return std::any_of(files.begin(), files.end(),
                           [&](const auto& f) { return under(f.first); }) ||
               std::any_of(directories.begin(), directories.end(), under) ||
               std::any_of(symlinks.begin(), symlinks.end(), under);
    }
    std::uint64_t random_ = 0;
    std::uint64_t InodeOf(const std::string& file) {
        const auto known = inodes_.find(file);
        if (known != inodes_.end()) return known->second;
        return inodes_[file] = nextInode_++;
    }
    std::map<std::string, std::uint64_t> inodes_;
    std::uint64_t nextInode_ = 100;

    struct Handle {
        std::string name;
        std::size_t pos = 0;
    };

    bool IsRegular(const std::string& file) const {
        return files.count(file) && !devices.count(file) && file != "<stdin>" && file != "<stdout>";
    }
    // One file that is no character device; a name of nothing is no file.
    Sameness Compare(const std::string& a, const std::string& b) const {
        const bool exists = files.count(a) || directories.count(a);
        return exists && a == b && !devices.count(a) ? Sameness::Same : Sameness::Different;
    }
    std::string Resolve(std::string_view name) const {
        const auto link = links.find(std::string(name));
        return link == links.end() ? std::string(name) : link->second;
    }
    FileHandle Open(const std::string& file) {
        const FileHandle handle = next_++;
        handles_[handle] = {file, 0};
        ++openHandles;
        return handle;
    }
    // The standard streams are open from the start, as files of their own
    // name unless a test puts them on a file.
    FileHandle Standard(FileHandle handle, const std::string& file) {
        if (!handles_.count(handle)) {
            handles_[handle] = {file, 0};
            files.try_emplace(file);
        }
        return handle;
    }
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

// Room for a table file's bytes, for the tests that load a table directly.
inline TableFileBuffer& TableFileRoom() {
    static TableFileBuffer room;
    return room;
}

}  // namespace mirvo::testing
