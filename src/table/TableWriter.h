// A table written back as a transfile: one line for each byte whose entry is
// not the byte itself, so that loading the lines gives the same table.
//
// A line is the source, a blank and the replacement, ended by CR LF. The
// caret and the bytes 0x00 to 0x1E are written as caret pairs, in the source
// and in the replacement alike: a CR or a 0x1A would end the line or the
// file, an LF right after a line end would belong to it. DEL is written ^?,
// as the messages write it. 0x1F, the blank and 0x80 to 0xFF, for which no
// caret pair stands, are written as they are, and they need none. An empty
// entry is its source alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/TranslationTable.h"
#include "text/BoundedString.h"

namespace mirvo {

// The longest line: a caret pair for the source, the blank, a caret pair for
// each byte of a 50-byte entry, CR LF.
inline constexpr std::size_t kMaxWrittenLine = 2 + 1 + 2 * TranslationTable::kMaxEntry + 2;
using WrittenLine = BoundedString<kMaxWrittenLine>;

// The line, CR LF included, that gives byte b its entry; empty when entry b
// is b itself, which needs no line.
WrittenLine RenderTableLine(const TranslationTable& table, std::uint8_t b);

// Whether the line of byte b gives its entry exactly. A replacement loses
// its leading blanks, and no caret pair stands for a blank, so an entry that
// begins with a blank (a byte to one blank, say) cannot be written: its line
// gives the entry without those blanks. Loading a file never makes such an
// entry; the blank's own entry, the blank itself, needs no line.
bool CanWriteEntry(const TranslationTable& table, std::uint8_t b);

}  // namespace mirvo
