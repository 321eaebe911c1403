#include "table/TableTraps.h"

#include <algorithm>
#include <string_view>

#include "table/TableLoader.h"

namespace mirvo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kCaret = '^';

}  // namespace

bool TableTraps::Any() const {
    return mixedLineEnds || byteOrderMark || bytesAfterEndMark || repeats > 0 ||
           std::any_of(lines.begin(), lines.end(),
                       [](const LineTrapSeen& seen) { return seen.lines > 0; });
}

void TrapDetector::Note(LineTrap trap, const LineNote& note, std::uint8_t source,
                        std::uint8_t after) {
    LineTrapSeen& seen = traps_.lines[static_cast<std::size_t>(trap)];
    if (seen.last == note.number) return;
    if (seen.lines++ == 0) seen = {1, note.number, source, after, 0};
    seen.last = note.number;
}

void TrapDetector::Line(const LineNote& note) {
    const std::string_view text = note.text;
    // A byte order mark is its own trap, not a source byte's.
    const bool marked = note.number == 1 && text.starts_with(kByteOrderMark);
    if (marked) traps_.byteOrderMark = true;
    if (note.cut) Note(LineTrap::LongLine, note, note.entry ? note.entry->source : 0);
    if (!note.entry) return;
    const std::uint8_t source = note.entry->source;
    if (note.entry->replacement.Length() > TranslationTable::kMaxEntry) {
        Note(LineTrap::LongEntry, note, source);
    }
    std::size_t& last = lastLine_[source];
    if (last != 0 && traps_.repeats++ == 0) {
        traps_.firstRepeat = note.number;
        traps_.repeatedEarlier = last;
        traps_.repeatedByte = source;
    }
    last = note.number;

    // The byte after the source: a blank separates; a line that ends there
    // removes its byte on purpose. A line that begins with a blank has that
    // blank for source and separator at once.
    const std::size_t sourceLength = text[0] == kCaret ? 2 : 1;
    if (text[0] == kCaret && !IsCaretPair(static_cast<std::uint8_t>(text[1]))) {
        Note(LineTrap::UnknownCaret, note, source, static_cast<std::uint8_t>(text[1]));
    }
    if (text[0] == '#') {
        Note(LineTrap::CommentLike, note, source);
    } else if (!marked && text[0] != ' ' && text.size() > sourceLength &&
               text[sourceLength] != ' ') {
        Note(text[sourceLength] == '\t' ? LineTrap::TabSeparator : LineTrap::NoBlankAfterSource,
             note, source);
    }

    // The replacement field is what follows the line's first blank; blanks
    // only there are trimmed away.
    const std::size_t separator = text.find(' ');
    if (separator == std::string_view::npos) return;
    std::string_view field = text.substr(separator + 1);
    if (!field.empty() && field.find_first_not_of(' ') == std::string_view::npos) {
        Note(LineTrap::BlanksOnly, note, source);
    }
    field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
    // Caret pairs as the loader decodes them: left to right, a caret last in
    // the field stays a caret.
    for (std::size_t i = 0; i + 1 < field.size(); ++i) {
        if (field[i] != kCaret) continue;
        const auto after = static_cast<std::uint8_t>(field[++i]);
        if (!IsCaretPair(after)) Note(LineTrap::UnknownCaret, note, source, after);
    }
}

void TrapDetector::File(const FileNote& note) {
    traps_.mixedLineEnds = note.lfSeen;
    traps_.bytesAfterEndMark = note.bytesAfterEndMark;
}

}  // namespace mirvo
