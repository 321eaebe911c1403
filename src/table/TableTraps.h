// The traps of a table file: content that loads as the format says, but most
// likely not as its writer meant. In a file of CR LF lines, an LF alone (a
// line appended with echo) is a byte of its line; a replacement of blanks only is trimmed to
// nothing and removes its byte; "ax" and "a<tab>x" remove a, since only a
// blank separates; "# note" is no comment but maps "#"; a later line for a
// byte silently replaces the earlier one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/LoadObserver.h"

namespace mirvo {

// The traps that a line of its own shows.
enum class LineTrap {
    BlanksOnly,          // a replacement of blanks only, trimmed to nothing
    LongEntry,           // a replacement of more than 50 bytes, cut
    LongLine,            // a line of more than 255 bytes, cut
    NoBlankAfterSource,  // the source is followed by a byte other than a blank
    TabSeparator,        // ... by a tab, which separates nothing
    CommentLike,         // the line begins with "#", which maps "#"
    UnknownCaret,        // a caret before a byte that no caret pair names
};
inline constexpr std::size_t kLineTraps = 7;

// The lines that show one trap: how many, and the first of them.
struct LineTrapSeen {
    std::size_t lines = 0;
    std::size_t first = 0;
    std::uint8_t source = 0;  // the first line's source byte
    std::uint8_t after = 0;   // UnknownCaret: the byte after its caret
    std::size_t last = 0;     // the last of them
};

struct TableTraps {
    // CR line ends, and an LF that no CR comes before.
    bool mixedLineEnds = false;
    // The first line begins with a UTF-8 byte order mark.
    bool byteOrderMark = false;
    // A 0x1A ends the file before its last bytes.
    bool bytesAfterEndMark = false;
    std::array<LineTrapSeen, kLineTraps> lines{};
    // The lines that give a byte an earlier line gave: how many, and the
    // first of them, with the byte and the earlier line.
    std::size_t repeats = 0;
    std::size_t firstRepeat = 0;
    std::size_t repeatedEarlier = 0;
    std::uint8_t repeatedByte = 0;

    const LineTrapSeen& Of(LineTrap trap) const { return lines[static_cast<std::size_t>(trap)]; }
    bool Any() const;
};

// Finds the traps while the table loads.
class TrapDetector final : public LoadObserver {
   public:
    void Line(const LineNote& note) override;
    void File(const FileNote& note) override;

    const TableTraps& Traps() const { return traps_; }

   private:
    void Note(LineTrap trap, const LineNote& note, std::uint8_t source, std::uint8_t after = 0);

    TableTraps traps_;
    // The line that last gave each byte; 0 for none.
    std::array<std::size_t, 256> lastLine_{};
};

}  // namespace mirvo
