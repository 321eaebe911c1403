// The traps of a table file: content that loads as the format says, but most
// likely not as its writer meant. A file written with LF line ends is one
// single line; in a file of CR LF lines, an LF alone (a line appended with
// echo) is a byte of its line; a replacement of blanks only is trimmed to
// nothing and removes its byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "table/LoadObserver.h"

namespace mirvo {

struct TableTraps {
    // LF bytes and no CR: the whole file is one line.
    bool lfOnly = false;
    // CR line ends, and an LF that no CR comes before.
    bool mixedLineEnds = false;
    // The lines whose replacement is blanks only: how many, and the first of
    // them with its source byte; 0 lines for none.
    std::size_t blankLines = 0;
    std::size_t firstBlankLine = 0;
    std::uint8_t firstBlankSource = 0;

    bool Any() const { return lfOnly || mixedLineEnds || blankLines > 0; }
};

// Finds the traps while the table loads.
class TrapDetector final : public LoadObserver {
   public:
    void Line(const LineNote& note) override;
    void File(const FileNote& note) override;

    const TableTraps& Traps() const { return traps_; }

   private:
    TableTraps traps_;
};

}  // namespace mirvo
