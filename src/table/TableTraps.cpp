#include "table/TableTraps.h"

#include <string_view>

namespace mirvo {

void TrapDetector::Line(const LineNote& note) {
    if (!note.entry) return;
    // The replacement field is what follows the line's first blank; blanks
    // only there are trimmed away. A line that ends at its first blank, or
    // holds none, removes its byte on purpose.
    const std::size_t separator = note.text.find(' ');
    if (separator == std::string_view::npos) return;
    const std::string_view field = note.text.substr(separator + 1);
    if (field.empty() || field.find_first_not_of(' ') != std::string_view::npos) return;
    if (traps_.blankLines++ == 0) {
        traps_.firstBlankLine = note.number;
        traps_.firstBlankSource = note.entry->source;
    }
}

void TrapDetector::File(const FileNote& note) {
    traps_.lfOnly = note.lfSeen && !note.crSeen;
    traps_.mixedLineEnds = note.lfSeen && note.crSeen;
}

}  // namespace mirvo
