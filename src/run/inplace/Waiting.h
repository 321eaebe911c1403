// Replacements written, closed and given their access, waiting to take
// their files' places together: their data is made durable together (a data
// sync each, the writing of all begun before the first is waited for), then
// each file is looked at again and, if it is as it was when it was opened,
// replaced in one rename. Each directory renamed in is synced once it is let go
// (HeldDirectories), so that the renames are durable before the run ends.
#pragma once

#include <array>
#include <cstddef>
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
// The most replacements that wait at once: the data syncs of a group share
// the journal commits of their file system, so that a batch of small files
// pays for a few commits instead of one each.
inline constexpr std::size_t kMaxWaiting = 256;

struct WaitingReplacement {
    std::string_view name;  // the file as the run was given it
    FileHandle directory = kNoFile;
    std::string_view directoryName;  // as held
    BoundedString<kMaxEntryName> replacement;
    BoundedString<kMaxFileEntry> entry;
    FileFacts read;  // the file when it was opened
    int syncError = 0;
};

// Told the outcome of each file once it is known.
class OutcomeTeller {
   public:
    virtual void Tell(std::string_view name, const FileOutcome& outcome) = 0;

   protected:
    ~OutcomeTeller() = default;
};

class Waiting final : public ReleaseHook {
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

    void BeforeRelease() override { PutInPlace(); }
    void NotSynced(std::string_view directory, int error) override;

   private:
    void Sync();
    FileOutcome Place(WaitingReplacement& waiting);
    FileOutcome Abandon(const WaitingReplacement& waiting, FileOutcome outcome);

    std::array<WaitingReplacement, kMaxWaiting> waiting_;
    std::size_t count_ = 0;
    std::size_t limit_ = 1;
    Platform* platform_ = nullptr;
    HeldDirectories* directories_ = nullptr;
    MadeFiles* made_ = nullptr;
    OutcomeTeller* teller_ = nullptr;
    // A replacement's name with its directory's, for a line that names it.
    BoundedString<kMaxPath + kMaxEntryName> shown_;
};

}  // namespace mirvo
