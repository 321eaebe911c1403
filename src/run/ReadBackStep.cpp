/*
 * Decides whether a table can be used in reverse, prepares the reverse table, and words what went
 * wrong or was lost. Before the pass, an ambiguous table ends the run with a reason, while bytes
 * that merely cannot come back are warned of and the run goes on. After the pass, its result is
 * turned into a stop at the first unmatched bytes or into a note about a dropped byte order mark.
 * Reasons are built in a string the caller owns, and the outcome of each warning or note is
 * counted in the report.
 */
#include "run/ReadBackStep.h"

#include <algorithm>

#include "run/GuardWords.h"
#include "run/NumberText.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

// Writes the bytes as 0xNN with single blanks between them, so n bytes take 5n - 1 characters.
void AppendHex(std::string_view bytes, BoundedString<255>& into) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        static_cast<void>(into.TryAppend(i == 0 ? "" : " "));
        static_cast<void>(into.TryAppend(HexByte(static_cast<std::uint8_t>(bytes[i])).View()));
    }
}

// The bytes of one kind that cannot come back, as many as a line shows.
constexpr int kListed = 16;

bool WarnOfLost(const Messages& messages, std::string_view transfile,
                const std::array<std::uint8_t, 256>& lost, int count, std::string_view why) {
    // Nothing to warn of counts as success, so callers need no test of their own.
    if (count == 0) return true;
    BoundedString<255> bytes;
    int listed = 0;
    // lost is indexed by byte value, so the list comes out in ascending order. Sixteen entries
    // take 79 characters, well within the 255 of the string.
    for (int b = 0; b < 256 && listed < kListed; ++b) {
        if (lost[b] == 0) continue;
        static_cast<void>(bytes.TryAppend(listed++ == 0 ? "" : " "));
        static_cast<void>(bytes.TryAppend(HexByte(static_cast<std::uint8_t>(b)).View()));
    }
    const Number total(static_cast<std::size_t>(count));
    // count must be the number of nonzero places in lost, or this difference is wrong. With 20
    // lost bytes, 16 are listed and the line ends in "and 4 more".
    const Number more(static_cast<std::size_t>(count - listed));
    const std::string_view parts[] = {
        "Warning: ",
        transfile,
        ": ",
        total.View(),
        count == 1 ? " byte cannot come back under -r (" : " bytes cannot come back under -r (",
        why,
        "): ",
        bytes.View(),
        count > listed ? " and " : "",
        count > listed ? more.View() : "",
        count > listed ? " more" : ""};
    return messages.Line(parts);
}

}  // namespace

// Looks only at the bytes from 0x80 up that the table changes. Each must write exactly one whole
// UTF-8 character, and at least one entry must be longer than a byte, so a table that leaves the
// upper half alone gives false.
bool WritesUtf8(const TranslationTable& table) {
    bool everyOne = true;
    bool beyondAscii = false;
    for (int b = 0x80; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (table.MapsToItself(byte)) continue;
        const std::string_view entry = table.Lookup(byte);
        // An empty entry, which writes nothing, already makes the answer false, and comparing with
        // the full size rejects an entry with bytes after its first character.
        everyOne = everyOne && !entry.empty() && Utf8CharacterLength(entry) == entry.size();
        beyondAscii = beyondAscii || entry.size() > 1;
    }
    return everyOne && beyondAscii;
}

Step TakeReadBack(Platform& platform, Reporter& report, std::string_view transfile,
                  const TranslationTable& table, BackTable& back, BoundedString<255>& why) {
    const ReadBackReport verdict = AnalyseReadBack(table);
    if (!verdict.readsBack) {
        // Emptied first, since the caller's string may hold an earlier reason. It belongs to the
        // caller so that a view of it stays good after this function returns.
        why = {};
        DescribeBytes(table.Lookup(verdict.shorter), why);
        static_cast<void>(why.TryAppend(" and "));
        DescribeBytes(table.Lookup(verdict.longer), why);
        static_cast<void>(why.TryAppend(" begin alike"));
        Step refused = Ended(Outcome::CannotReadBack, transfile);
        refused.why = why.View();
        return refused;
    }
    const Messages warnings(platform, true);
    // A byte lost this way does not stop the run. The warnings go to standard error and there is
    // no quiet setting here to hold them back.
    report.Count(WarnOfLost(warnings, transfile, verdict.shared, verdict.sharedCount,
                            "two or more bytes write each one's entry"));
    report.Count(WarnOfLost(warnings, transfile, verdict.deleted, verdict.deletedCount, "deleted"));
    // Built only once the table has passed; on a refusal back is left untouched.
    back.Build(table);
    return GoOn();
}

Step UnmatchedStep(std::string_view name, const BackPass& pass, BoundedString<255>& why) {
    // The offset and the bytes of the pass are used only when this flag is set.
    if (!pass.unmatched) return GoOn();
    // Number holds the digits itself, so it must live until its view has been appended below.
    const Number at(pass.unmatchedAt);
    why = {};
    static_cast<void>(why.TryAppend("no entry writes "));
    AppendHex({reinterpret_cast<const char*>(pass.unmatchedBytes.data()), pass.unmatchedLength},
              why);
    static_cast<void>(why.TryAppend(" at offset "));
    static_cast<void>(why.TryAppend(at.View()));
    Step stopped = Ended(Outcome::Unmatched, name);
    stopped.why = why.View();
    return stopped;
}

void TellMarkDropped(Platform& platform, Reporter& report, std::string_view name,
                     const BackPass& pass, bool quiet) {
    // Unlike the warnings about lost bytes, this note is left out under quiet.
    if (!pass.markDropped || quiet) return;
    report.Count(Messages(platform, true).Line({"Byte order mark dropped: ", name}));
}

}  // namespace mirvo
