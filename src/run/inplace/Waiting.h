// Replacements written, closed and given their access, waiting to take
// their files' places together: their data is made durable together (the
// writing of all begun before the first is waited for; then on a file system
// whose journal carries them all, each written out and one sync, elsewhere a
// data sync each), then each file is looked at again and, if it is as it was
// when it was opened, replaced in one rename. Each directory renamed in is synced once it is let go
// (HeldDirectories), so that the renames are durable before the run ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Platform.h"
#include "run/inplace/HeldDirectories.h"
#include "run/inplace/MadeFiles.h"
#include "run/inplace/Outcomes.h"
#include "text/BoundedString.h"

namespace mirvo {

// The longest name of one directory entry most file systems take: 255
// bytes (on Windows 255 UTF-16 units, which are never more than the bytes).
inline constexpr std::size_t kMaxEntryName = 255;
// A file's own entry name as the system gives it: on Windows up to 3 bytes a
// unit.
inline constexpr std::size_t kMaxFileEntry = 3 * kMaxEntryName;
// The most replacements that wait at once: a group pays for one commit of
// its file system's journal and one flush of the disk's cache, or, where the
// journal does not carry them all, for data syncs that share the commits.
inline constexpr std::size_t kMaxWaiting = 256;

// What tells a file as it was when it was read from another, or from the
// same file written to since.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t size;
    FileTime modified;
    FileTime changed;

    static FileIdentity Of(const FileFacts& facts) {
        return {facts.device, facts.inode, facts.size, facts.modified, facts.changed};
    }
    bool Is(const FileFacts& facts) const {
        return device == facts.device && inode == facts.inode && size == facts.size &&
               modified == facts.modified && changed == facts.changed;
    }
};

// Members without defaults: the run's storage starts as zero bytes.
struct WaitingReplacement {
    std::string_view name;  // the file as the run was given it
    FileHandle directory;
    std::string_view directoryName;  // as held
    BoundedString<kMaxEntryName> replacement;
    BoundedString<kMaxFileEntry> entry;
    FileIdentity read;  // the file when it was opened
    int syncError;
};

// Told the outcome of each file once it is known.
class OutcomeTeller {
   public:
    virtual void Tell(std::string_view name, const FileOutcome& outcome) = 0;

   protected:
    ~OutcomeTeller() = default;
};

class Waiting {
   public:
    // For a run: at most limit wait at once; outcomes go to teller.
    void Start(Platform& platform, HeldDirectories& directories, MadeFiles& made,
               OutcomeTeller& teller, std::size_t limit);
    // The slot the next replacement is written into; Add() makes it wait.
    WaitingReplacement& Next() { return waiting_[count_]; }
    // Makes the replacement in Next() wait; once as many wait as may, they
    // go in place.
    void Add();
    // Whether the file opened as read waits already.
    bool Holds(const FileFacts& read) const;
    // Syncs every replacement waiting and puts each in place.
    void PutInPlace();

    // A directory renamed in could not be synced.
    void NotSynced(std::string_view directory, int error);

   private:
    void Sync();
    FileOutcome Place(WaitingReplacement& waiting);
    FileOutcome Abandon(const WaitingReplacement& waiting, FileOutcome outcome);

    std::array<WaitingReplacement, kMaxWaiting> waiting_{};
    std::size_t count_ = 0;
    std::size_t limit_ = 0;  // set by Start
    Platform* platform_ = nullptr;
    HeldDirectories* directories_ = nullptr;
    MadeFiles* made_ = nullptr;
    OutcomeTeller* teller_ = nullptr;
    // A replacement's name with its directory's, for a line that names it.
    BoundedString<kMaxPath + kMaxEntryName> shown_;
};

}  // namespace mirvo
