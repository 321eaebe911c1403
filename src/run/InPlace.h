// mirvo --in-place [@transfile] FILE...: each FILE is translated into itself.
// The table is found and loaded once; each file then goes through the same
// pass as a translation to an outfile, into a replacement beside it that
// takes its place only when all of it was written and closed. Every step for
// one file works from the directory it is in, held open: the file replaced
// is the file that was read, with its owner, group, access and attributes,
// or it is not replaced at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/ListTables.h"
#include "run/Options.h"
#include "stream/Stream.h"
#include "stream/guard/FileGuard.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The files a run has made, by identity (device and inode), so that a later
// name that leads to one of them is known: translating it again would apply
// the table twice. It takes room for every file of the run at its start, a
// few dozen bytes a file, as the argument list itself does.
class MadeFiles {
   public:
    // Room for files files at least; what was held is forgotten.
    void Reserve(std::size_t files);
    void Add(const FileFacts& made);
    bool Holds(const FileFacts& file) const;

   private:
    struct Slot {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;  // 0 for an empty slot
    };
    std::size_t Home(const FileFacts& file) const;

    // A power of two, kept at most three quarters full, so that linear
    // probing stays short.
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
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
    Repeated,     // made by this run: given before under another name
    Moved,        // replaced by another file while it was looked at
    HeldBack,     // binary or translated already (stream/guard/FileGuard.h); no failure
    ForeignLink,  // a link of neither the user nor the file's owner
    Unkept,       // the replacement could not be given unkept
    Failed,       // a file call failed; failure says which
};

struct [[nodiscard]] FileOutcome {
    InPlaceStop stop = InPlaceStop::Done;
    std::optional<IoFailure> failure;
    // A replacement that could not be removed after a failure, and why.
    std::optional<IoFailure> leftOver;
    // Unkept: what the replacement could not be given.
    Unkept unkept = Unkept::Nothing;
    // Done in a dry run: the bytes read and those the table would change.
    std::uint64_t bytes = 0;
    std::uint64_t changed = 0;
};

// The directories an in-place run holds open, by the names the files gave
// them: files of one directory share its handle, however their names come
// in turn. When the room is used up, every one is let go and the holding
// starts anew.
class HeldDirectories {
   public:
    // The directory named so, held open: the one held already under that
    // name, or a new one; its name as held stays valid until the next Hold.
    Opened Hold(Platform& platform, std::string_view name, std::string_view& held);
    void ReleaseAll(Platform& platform);

   private:
    // A file descriptor each: far below the usual limit of 1024. Windows
    // has room for few handles at once.
#ifdef _WIN32
    static constexpr std::size_t kSlots = 4;
    static constexpr std::size_t kPoolBytes = kMaxPath + 1;
#else
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kPoolBytes = 64 * 1024;
#endif
    struct Held {
        FileHandle handle = kNoFile;
        std::size_t at = 0;
        std::size_t length = 0;
    };
    std::string_view NameOf(const Held& held) const {
        return {pool_.data() + held.at, held.length};
    }

    std::array<Held, kSlots> held_{};
    std::size_t count_ = 0;
    std::size_t last_ = 0;  // the one found last, looked at first
    // Left uninitialised: only the names held are ever read.
    std::array<char, kPoolBytes> pool_;
    std::size_t used_ = 0;
};

// The longest name of one directory entry most file systems take: 255
// bytes (on Windows 255 UTF-16 units, which are never more than the bytes).
inline constexpr std::size_t kMaxEntryName = 255;

// The storage of an in-place run.
struct InPlaceStore {
    // The names the links of a name lead to, in turn: each read into the
    // buffer the name before it is not in. Left uninitialised: only what a
    // link gave is ever read.
    std::array<std::array<char, kMaxPath + 1>, 2> followed;
    HeldDirectories directories;
    // The replacement's name in that directory, and with the directory.
    BoundedString<kMaxEntryName> replacement;
    BoundedString<kMaxPath + kMaxEntryName> replacementShown;
    MadeFiles made;
    FileGuard guard;
    // Why the guard held the last file back, in words.
    BoundedString<255> heldBackWhy;
};

// What the run knows before the first file.
struct InPlaceRun {
    const TranslationTable& table;
    FileFacts tableFacts;
    bool keepDate = false;
    // What leaves a file alone; nothing under --force.
    const GuardPlan* guard = nullptr;
    // --check: each file is read and counted, nothing written.
    bool dryRun = false;
};

// Translates the file name into itself; on every ending but Done, the file is
// left as it was. The directory it was in stays held for the next files.
FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name);

// The name of a replacement for the directory entry entry, beside it:
// entry, cut to leave room in one entry, then ".mirvo-partial-" and random
// in 13 base-36 digits. Nothing when entry is empty.
bool FormReplacementName(std::string_view entry, std::uint64_t random,
                         BoundedString<kMaxEntryName>& into);

// The whole in-place run over words (the optional "@transfile", then the
// files), or under --check its dry run (Check.h): every word checked, the table found and loaded
// once, then each file, each failure one line on standard error. 0 when every file was translated,
// 1 otherwise. shipped is the storage for the tables beside the program, named when no table is
// found.
int RunInPlace(Platform& platform, const Options& options, const Words& words, NameStore& names,
               TranslationTable& table, StreamState& stream, InPlaceStore& store,
               TableFiles& shipped);

}  // namespace mirvo
