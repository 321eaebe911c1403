// The second half of the work on one file under -i: make a replacement
// beside it, give it what the file has (owner, group, access, attributes),
// translate into it, give it what the system drops at a write, and make it
// wait to take the file's place (Waiting.h). On every other ending the
// replacement goes and the file stays as it was; when no byte changes, the
// replacement goes too and the file keeps its inode and times.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"
#include "run/inplace/Opening.h"
#include "run/inplace/Outcomes.h"
#include "run/inplace/Store.h"
#include "stream/StreamState.h"
#include "text/BoundedString.h"

namespace mirvo {

// Translates the file opening opened (and closes it) into its replacement.
FileOutcome Replace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                    InPlaceStore& store, const Opening& opening, std::string_view name);

// The name of a replacement for the directory entry entry, beside it:
// entry, cut to leave room in one entry, then ".mirvo-partial-" and random
// in 13 base-36 digits. Nothing when entry is empty.
bool FormReplacementName(std::string_view entry, std::uint64_t random,
                         BoundedString<kMaxEntryName>& into);

}  // namespace mirvo
