// The transfile: one line per source byte, control bytes in caret notation.
//
// A CR ends a line, and one LF right after it belongs to the line end; any
// other LF is an ordinary byte. A file with no CR before its end is read
// with LF as its line end, as editors on Unix write it (read by the CR rule
// alone it would be one line of its first byte). The file ends at its
// physical end or at the first 0x1A. A line's first 255 bytes are its text. The source is byte 1,
// or the caret code of byte 2 when byte 1 is a caret; the replacement is what
// follows the first blank, without its leading blanks, caret pairs decoded.
#pragma once

#include <array>
#include <cstddef>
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

// The most bytes a table file may hold before its 0x1A (or its end). The
// longest table that means anything, 256 lines of 255 bytes each with its
// CR LF, is 65,792 bytes; a file of more than 1 MB is no table, and a huge
// or endless one (a sparse file, a device behind a link) must not be read
// on for minutes.
inline constexpr std::size_t kMaxTableFileBytes = std::size_t{1} << 20;
// The size of one read of a table file.
inline constexpr std::size_t kTableReadBytes = 64 * 1024;

// Room for a table file's bytes up to its 0x1A, read whole before its first
// line is taken: whether the file holds any CR decides its line ends.
struct TableFileBuffer {
    std::array<std::uint8_t, kMaxTableFileBytes> bytes{};
};

// The error code of a table file with more than kMaxTableFileBytes before
// its 0x1A; no system uses it as an errno.
inline constexpr int kTableTooLarge = 100002;

// Sets the table to the identity and applies every line of the transfile in
// file order. The file is read in blocks of kTableReadBytes into buffer,
// up to its first 0x1A. Returns the failure when the file could not be
// opened, read or closed, or (a Read failure with kTableTooLarge) holds more
// than kMaxTableFileBytes, when the table stays the identity; the lines read
// before a failed read stay applied. An observer is told of every line and,
// at the end, of the file as a whole.
[[nodiscard]] std::optional<IoFailure> LoadTable(Platform& platform, std::string_view transfile,
                                                 TableFileBuffer& buffer, TranslationTable& table,
                                                 LoadObserver* observer = nullptr);

}  // namespace mirvo
