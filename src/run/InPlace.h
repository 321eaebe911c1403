// mirvo --in-place [@transfile] FILE...: each FILE is translated into itself.
// The table is found and loaded once; each file then goes through the same
// pass as a translation to an outfile, into a replacement beside it that
// takes its place only when all of it was written and closed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/FileGuard.h"
#include "run/Options.h"
#include "stream/Stream.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The files a run has made, by identity, so that a later name that leads to
// one of them is known: translating it again would apply the table twice. The
// room is fixed; once it is used up, a file changed after the run began is
// taken for one of them.
class MadeFiles {
   public:
    static constexpr std::size_t kSlots = 4096;
    // Linear probing stays short while three slots in four at most are used.
    static constexpr std::size_t kRoom = kSlots / 4 * 3;

    void Clear();
    void Add(const FileFacts& made);
    bool Holds(const FileFacts& file) const;
    // Whether every file made so far is held.
    bool Complete() const { return complete_; }

   private:
    struct Slot {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;  // 0 for an empty slot
    };
    static std::size_t Home(const FileFacts& file);

    std::array<Slot, kSlots> slots_{};
    std::size_t used_ = 0;
    bool complete_ = true;
};

// What stopped the translation of one file, when it was not translated.
enum class InPlaceStop {
    Done,
    NotFound,
    StandardStream,  // "-"
    Directory,
    NotRegular,  // a FIFO, a device, a socket
    OtherLinks,  // its other names would keep the old bytes
    TableFile,
    Repeated,          // made by this run: given before under another name
    ChangedDuringRun,  // possibly Repeated, when MadeFiles is no longer complete
    Moved,             // replaced by another file while it was looked at
    HeldBack,          // binary or translated already (FileGuard.h); not a failure
    Failed,            // a file call failed; failure says which
};

struct [[nodiscard]] FileOutcome {
    InPlaceStop stop = InPlaceStop::Done;
    std::optional<IoFailure> failure;
    // A replacement that could not be removed after a failure, and why.
    std::optional<IoFailure> leftOver;
};

// The storage of an in-place run.
struct InPlaceStore {
    // The file a symbolic link leads to.
    std::array<char, kMaxPath + 1> target{};
    FormedName replacement;
    MadeFiles made;
    std::uint64_t attempts = 0;
    FileGuard guard;
};

// What the run knows before the first file.
struct InPlaceRun {
    const TranslationTable& table;
    FileFacts tableFacts;
    FileTime started;
    bool keepDate = false;
    // What leaves a file alone; nothing under --force.
    const GuardPlan* guard = nullptr;
};

// Translates the file name into itself; on every ending but Done, the file is
// left as it was.
FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name);

// The name of a replacement for target, beside it: target's name, cut to
// leave room, then ".mirvo-partial-" and a token made of the process number
// and the attempt. Nothing when no name fits.
bool FormReplacementName(std::string_view target, std::uint32_t process, std::uint64_t attempt,
                         FormedName& into);

// The whole in-place run over words (the optional "@transfile", then the
// files): the table found and loaded once, then each file, each failure one
// line on standard error. 0 when every file was translated, 1 otherwise.
int RunInPlace(Platform& platform, const Options& options, const Words& words, NameStore& names,
               TranslationTable& table, StreamState& stream, InPlaceStore& store);

}  // namespace mirvo
