// The first half of the work on one file, the same under -i and --check:
// find it (its links followed by the rule of Locate.h), hold its directory,
// refuse what cannot be replaced, open it, and start the guard.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/inplace/Locate.h"
#include "run/inplace/Outcomes.h"
#include "run/inplace/Store.h"
#include "stream/BlockGuard.h"

namespace mirvo {

// A file open to be replaced, or the outcome that stopped it (nothing then
// stays open but the directory, held for the next files).
struct Opening {
    FileOutcome outcome;
    Located found;
    // The file, open for reading, and the facts of the very file open.
    OpenFile in;
    // Looks at each block of it, or nothing.
    BlockGuard* guard = nullptr;
};

Opening OpenToReplace(Platform& platform, const InPlaceRun& run, InPlaceStore& store,
                      std::string_view name);

}  // namespace mirvo
