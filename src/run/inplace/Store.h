// What a run over many files in place holds: what it knows before the first
// file, and the storage the files share.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/Platform.h"
#include "run/inplace/HeldDirectories.h"
#include "run/inplace/Locate.h"
#include "run/inplace/MadeFiles.h"
#include "run/inplace/Waiting.h"
#include "stream/PassChoice.h"
#include "stream/back/BackPass.h"
#include "stream/back/BackScan.h"
#include "stream/guard/FileGuard.h"
#include "table/TranslationTable.h"
#include "text/BoundedString.h"

namespace mirvo {

// The storage of an in-place run.
struct InPlaceStore {
    FollowedNames followed{};
    HeldDirectories directories;
    // The replacement's name in that directory, and with the directory.
    BoundedString<kMaxEntryName> replacement;
    BoundedString<kMaxPath + kMaxEntryName> replacementShown;
    MadeFiles made;
    Waiting waiting;
    // Made anew for each file the guard looks at; none until then, so that
    // the store starts as zero bytes, with no pointer to a virtual table.
    std::optional<FileGuard> guard;
    // Why the guard held the last file back, or where the way back stopped,
    // in words.
    BoundedString<255> heldBackWhy;
    // The last file read back by a check under -r or --mend.
    BackScan scan;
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
    // -r or --mend: the table's entries by their bytes, and how the pass
    // takes a byte no entry matches; whether a byte order mark is dropped.
    const BackTable* back = nullptr;
    BackMode backMode = BackMode::Stop;
    bool dropMark = false;
};

}  // namespace mirvo
