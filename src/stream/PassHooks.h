// The translating pass seen from inside, for the tests and the fuzz targets:
// the plain loop's byte source, and the pass carried out a chosen way.
#pragma once

#include <cstdint>

#include "stream/PassPlan.h"
#include "stream/Stream.h"

namespace mirvo {

// The next byte of infile, reading a new block when the current one is used
// up; false at the end of infile or when a read fails.
bool NextByte(Platform& platform, StreamState& state, std::uint8_t& b);

// Whether the pass may be carried out this way for this table on this
// machine.
bool PassFits(PassKind kind, const TranslationTable& table);

// The fastest way for this table.
PassKind ChoosePass(const TranslationTable& table);

// TranslateStream carried out the given way; a kind that does not fit the
// table falls back to PerByte.
[[nodiscard]] std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                                           const TranslationTable& table,
                                                           PassKind kind);

}  // namespace mirvo
