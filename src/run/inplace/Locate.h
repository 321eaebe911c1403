// Locating a name: following its links to a file's entry in a directory held
// open.
#pragma once

#include <array>
#include <string_view>

#include "platform/Platform.h"
#include "run/inplace/HeldDirectories.h"
#include "run/inplace/Outcomes.h"

namespace mirvo {

// The names the links of a name lead to, in turn: each read into the buffer
// the name before it is not in. Only what a link gave is ever read.
using FollowedNames = std::array<std::array<char, kMaxPath + 1>, 2>;

// Where a name leads: the entry of a file (no link) in a directory held
// open, or the outcome that stopped the look.
struct Located {
    FileOutcome outcome;
    FileHandle directory = kNoFile;
    std::string_view directoryName;
    std::string_view entry;
    FileFacts facts;
};

// Follows the links of name to a file's entry. A link is followed only when
// it belongs to the user or to the owner of the file it leads to, the rule
// the system applies in shared directories: a link planted by another user
// must not make a run write to a file of its own choosing.
Located Locate(Platform& platform, HeldDirectories& directories, FollowedNames& followed,
               std::string_view name);

}  // namespace mirvo
