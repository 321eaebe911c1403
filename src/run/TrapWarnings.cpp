/*
 * Turns what loading a table found into warning lines, one for each kind of trap and not one for
 * each bad line. The traps of the file as a whole come first, then bytes given more than once,
 * then the line traps in the order of their enum values. A line trap's text is put together from a
 * pair of wordings around an optional byte, and a count closes the sentence when more than one
 * line has the trap. Nothing is kept between calls.
 */
#include "run/TrapWarnings.h"

#include "run/NumberText.h"

namespace mirvo {

namespace {

// What a line of each trap does, after "line N": a byte (the line's source,
// for a caret the byte after it) comes between the parts when the first ends
// in "byte ".
struct LineWarning {
    // The blank at the end matters: without it the "byte " test in WarnOfTraps fails and the byte
    // is left out of the line.
    std::string_view before;
    // Carries no full stop, since the caller ends the sentence with "." or with the count.
    std::string_view after;
};

LineWarning WordingOf(LineTrap trap) {
    switch (trap) {
        case LineTrap::BlanksOnly:
            return {" maps byte ", " to blanks only, which are trimmed: the byte is removed"};
        case LineTrap::LongEntry:
            return {" gives byte ", " more than 50 bytes: the entry keeps the first 50"};
        case LineTrap::LongLine:
            return {" is longer than 255 bytes: the rest of the line is ignored", ""};
        case LineTrap::NoBlankAfterSource:
            return {" maps byte ",
                    " to what follows its first blank, not to the bytes right after it (a line "
                    "without a blank removes its byte)"};
        case LineTrap::TabSeparator:
            return {" maps byte ",
                    " with a tab after it, but only a blank separates: the tab and what follows "
                    "up to a blank are ignored"};
        case LineTrap::CommentLike:
            return {" begins with #, which is no comment: the line maps byte 0x23", ""};
        case LineTrap::UnknownCaret:
            return {" has a caret before byte ",
                    ", which no caret pair names: the pair is read as that byte AND 0x1F"};
    }
    // Reached only for a value with no case above; the line would then name the file and line but
    // no mistake.
    return {};
}

}  // namespace

bool WarnOfTraps(const Messages& messages, std::string_view transfile, const TableTraps& traps) {
    // &= still runs its right side after a failure, so one line that cannot be written does not
    // keep back the later ones.
    bool written = true;
    if (traps.byteOrderMark) {
        written &= messages.Line({"Warning: ", transfile,
                                  " starts with a UTF-8 byte order mark: its first line maps byte "
                                  "0xEF."});
    }
    if (traps.mixedLineEnds) {
        written &= messages.Line(
            {"Warning: ", transfile,
             " mixes CR LF and LF line ends: an LF without a CR before it is read as a "
             "byte of its line."});
    }
    if (traps.bytesAfterEndMark) {
        written &= messages.Line({"Warning: A 0x1A ends ", transfile,
                                  " before its last bytes: what follows it is ignored."});
    }
    if (traps.repeats > 0) {
        const Number count(traps.repeats);
        // Named, so that the texts the line points into outlive it.
        const HexByte repeated(traps.repeatedByte);
        const Number earlier(traps.repeatedEarlier);
        const Number later(traps.firstRepeat);
        // With repeats at 1 the text ends "the later line wins."; at 3 it ends "the later line
        // wins (3 such lines in all)."
        const std::string_view parts[] = {"Warning: ",
                                          transfile,
                                          " gives byte ",
                                          repeated.View(),
                                          " on line ",
                                          earlier.View(),
                                          " and again on line ",
                                          later.View(),
                                          ": the later line wins",
                                          traps.repeats > 1 ? " (" : ".",
                                          traps.repeats > 1 ? count.View() : "",
                                          traps.repeats > 1 ? " such lines in all)." : ""};
        written &= messages.Line(parts);
    }
    // The index doubles as the LineTrap value, so the enum must number its traps from 0 in the
    // order lines is filled.
    for (std::size_t i = 0; i < kLineTraps; ++i) {
        const LineTrapSeen& seen = traps.lines[i];
        if (seen.lines == 0) continue;
        const LineWarning wording = WordingOf(static_cast<LineTrap>(i));
        const Number line(seen.first);
        const Number count(seen.lines);
        const HexByte source(seen.source);
        const HexByte after(seen.after);
        const bool namesByte = wording.before.ends_with("byte ");
        const std::string_view parts[] = {
            "Warning: ",
            transfile,
            " line ",
            line.View(),
            wording.before,
            namesByte ? (static_cast<LineTrap>(i) == LineTrap::UnknownCaret ? after.View()
                                                                            : source.View())
                      : "",
            wording.after,
            seen.lines > 1 ? " (" : ".",
            seen.lines > 1 ? count.View() : "",
            seen.lines > 1 ? " such lines in all)." : ""};
        written &= messages.Line(parts);
    }
    return written;
}

}  // namespace mirvo
