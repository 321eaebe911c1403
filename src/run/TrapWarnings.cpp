#include "run/TrapWarnings.h"

#include "run/NumberText.h"

namespace mirvo {

bool WarnOfTraps(const Messages& messages, std::string_view transfile, const TableTraps& traps) {
    bool written = true;
    if (traps.lfOnly) {
        written &= messages.Line({"Warning: ", transfile,
                                  " has LF line ends but no CR: it is read as one single line."});
    }
    if (traps.mixedLineEnds) {
        written &= messages.Line(
            {"Warning: ", transfile,
             " mixes CR LF and LF line ends: an LF without a CR before it is read as a "
             "byte of its line."});
    }
    if (traps.blankLines > 0) {
        const Number line(traps.firstBlankLine);
        const HexByte source(traps.firstBlankSource);
        if (traps.blankLines == 1) {
            written &= messages.Line({"Warning: ", transfile, " line ", line.View(), " maps byte ",
                                      source.View(),
                                      " to blanks only, which are trimmed: the byte is removed."});
        } else {
            const Number all(traps.blankLines);
            written &= messages.Line({"Warning: ", transfile, " line ", line.View(), " maps byte ",
                                      source.View(),
                                      " to blanks only, which are trimmed: the byte is removed (",
                                      all.View(), " such lines in all)."});
        }
    }
    return written;
}

}  // namespace mirvo
