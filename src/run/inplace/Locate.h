// Locating a name: following its links to a file's entry in a directory held
// open, every link on the way judged by the rule of LinkOwners.
#pragma once

#include <array>
#include <string_view>

#include "platform/Platform.h"
#include "run/inplace/HeldDirectories.h"
#include "run/inplace/Outcomes.h"

namespace mirvo {

// Names formed while a name is followed, each written into the buffer the
// name before it is not in: the name with a link's target put in, for the
// last part and for the directories on the way. Only what a link gave
// is ever read.
struct FollowedNames {
    std::array<std::array<char, kMaxPath + 1>, 2> names;
    std::array<std::array<char, kMaxPath + 1>, 2> parts;
};

// Where a name leads: the entry of a file (no link) in a directory held
// open, or the outcome that stopped the look.
struct Located {
    FileOutcome outcome;
    FileHandle directory = kNoFile;
    std::string_view directoryName;
    std::string_view entry;
    FileFacts facts;
};

// Follows the links of name to a file's entry. Where the platform opens
// names by parts, each directory on the way is opened from the one before
// it and a link there is judged as one in the last part is; an absolute
// target is walked from the root directory wherever the link stands.
Located Locate(Platform& platform, HeldDirectories& directories, FollowedNames& followed,
               std::string_view name);

}  // namespace mirvo
