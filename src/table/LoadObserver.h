// What the loader sees of a transfile besides the entries it takes. Loading
// passes over a table's mistakes in silence (an LF alone in a file of CR LF
// lines is a byte of its line, a long line is cut, a later line overrides an earlier one); an
// observer is told enough to point them out.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "table/TableLine.h"

namespace mirvo {

// One line as the loader took it.
struct LineNote {
    std::size_t number = 0;  // counted from 1
    std::string_view text;   // the line's first 255 bytes, without its line end
    bool cut = false;        // the line ran on past those 255 bytes
    // What ParseTableLine gave: the source and the whole decoded
    // replacement, of which the table keeps the first 50 bytes. Nothing for
    // an empty line or a caret alone.
    std::optional<TableLine> entry;
};

// The file as a whole, once its last line is read.
struct FileNote {
    bool crSeen = false;  // a CR byte was read
    // An LF was read as a byte of its line: one that no CR comes right
    // before, in a file that holds a CR.
    bool lfSeen = false;
    // The file ended at a 0x1A that further bytes follow.
    bool bytesAfterEndMark = false;
};

class LoadObserver {
   public:
    virtual void Line(const LineNote& note) = 0;
    virtual void File(const FileNote& note) = 0;

   protected:
    ~LoadObserver() = default;
};

}  // namespace mirvo
