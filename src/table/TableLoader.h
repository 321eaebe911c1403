// The transfile: one line per source byte, control bytes in caret notation.
//
// A CR ends a line, and one LF right after it belongs to the line end; any
// other LF is an ordinary byte. The file ends at its physical end or at the
// first 0x1A. A line's first 255 bytes are its text. The source is byte 1,
// or the caret code of byte 2 when byte 1 is a caret; the replacement is what
// follows the first blank, without its leading blanks, caret pairs decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "table/TableLine.h"
#include "table/TranslationTable.h"
#include "text/TextOps.h"

namespace mirvo {

class LoadObserver;

// The byte that a caret followed by c stands for: a blank or an underscore
// give the caret itself, a question mark DEL (0x7F, written ^? as the
// messages write it), every other byte its code AND 0x1F (so ^M is CR and ^m
// is CR too).
std::uint8_t CaretCode(std::uint8_t c);

// Whether c after a caret makes one of the pairs the format names: a blank,
// "_", "?", "@" to "^" and "a" to "z". Any other byte still makes a pair, of
// its code AND 0x1F, but most likely not the byte its writer meant.
bool IsCaretPair(std::uint8_t c);

// The source and decoded replacement of one line (without its line end).
// An empty line, and a caret alone, name no source and give nothing.
std::optional<TableLine> ParseTableLine(const Text& line);

// Sets the table to the identity and applies every line of the transfile in
// file order, reading it through a 128-byte buffer. Returns the failure when
// the file could not be opened, read or closed; the lines read before a
// failed read stay applied. An observer is told of every line and, at the
// end, of the file as a whole.
[[nodiscard]] std::optional<IoFailure> LoadTable(Platform& platform, std::string_view transfile,
                                                 TranslationTable& table,
                                                 LoadObserver* observer = nullptr);

}  // namespace mirvo
