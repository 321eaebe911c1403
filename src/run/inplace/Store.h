// What a run over many files in place holds: what it knows before the first
// file, and the storage the files share.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/Platform.h"
#include "run/inplace/HeldDirectories.h"
#include "run/inplace/Locate.h"
#include "run/inplace/MadeFiles.h"
#include "stream/PassChoice.h"
#include "stream/guard/FileGuard.h"
#include "table/TranslationTable.h"
#include "text/BoundedString.h"

namespace mirvo {

// The longest name of one directory entry most file systems take: 255
// bytes (on Windows 255 UTF-16 units, which are never more than the bytes).
inline constexpr std::size_t kMaxEntryName = 255;

// The storage of an in-place run.
struct InPlaceStore {
    FollowedNames followed{};
    HeldDirectories directories;
    // The replacement's name in that directory, and with the directory.
    BoundedString<kMaxEntryName> replacement;
    BoundedString<kMaxPath + kMaxEntryName> replacementShown;
    MadeFiles made;
    // Made anew for each file the guard looks at; none until then, so that
    // the store starts as zero bytes, with no pointer to a virtual table.
    std::optional<FileGuard> guard;
    // Why the guard held the last file back, in words.
    BoundedString<255> heldBackWhy;
};

// What the run knows before the first file.
struct InPlaceRun {
    const TranslationTable& table;
    // The table's pass, worked out once for every file.
    const PassChoice& pass;
    FileFacts tableFacts;
    bool keepDate = false;
    // What leaves a file alone; nothing under --force.
    const GuardPlan* guard = nullptr;
    // --check: each file is read and counted, nothing written.
    bool dryRun = false;
};

}  // namespace mirvo
