// The steps of a run that reads a file back (-r) or mends it (--mend): the
// table's verdict (it cannot be read back: the run stops before any file is
// opened; bytes that cannot come back: one warning), and the words of what
// the pass found (an unmatched byte, a byte order mark dropped).
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/Step.h"
#include "stream/back/BackPass.h"
#include "table/ReadBack.h"
#include "table/TranslationTable.h"
#include "text/BoundedString.h"

namespace mirvo {

// Whether the table turns every byte from 0x80 up that it changes into one
// UTF-8 character, some of them beyond ASCII: its output is UTF-8 text.
bool WritesUtf8(const TranslationTable& table);

// The table step of -r and --mend: when the table cannot be read back, the
// CannotReadBack step with its reason in why; otherwise the warning of the
// bytes that cannot come back, on standard error, back built, and GoOn.
Step TakeReadBack(Platform& platform, Reporter& report, std::string_view transfile,
                  const TranslationTable& table, BackTable& back, BoundedString<255>& why);

// The step of a pass that stopped at an unmatched byte of infile (name), its
// words in why; GoOn when it did not.
Step UnmatchedStep(std::string_view name, const BackPass& pass, BoundedString<255>& why);

// "Byte order mark dropped: NAME", on standard error, when the pass dropped
// one and the run is not quiet.
void TellMarkDropped(Platform& platform, Reporter& report, std::string_view name,
                     const BackPass& pass, bool quiet);

}  // namespace mirvo
