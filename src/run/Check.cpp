/*
 * Works out what a translation would change, without writing to the files it reads. RunCheck hands
 * file words to RunInPlace, or with no file reads the table alone and turns its traps into a
 * status. For a single file, CountChanges tallies the bytes block by block, and ReportChecked
 * makes a line and a status from the step reached and that tally.
 */
#include "run/Check.h"

#include <algorithm>

#include "run/NumberText.h"
#include "run/TableNames.h"
#include "run/TableStep.h"

namespace mirvo {

namespace {

constexpr int kNoChange = 0;
constexpr int kWouldChange = 1;
constexpr int kTrouble = 2;

}  // namespace

Counted CountChanges(Platform& platform, FileHandle file, const TranslationTable& table,
                     FileGuard* guard, StreamState& stream) {
    Counted counted;
    for (;;) {
        const ReadCount read = platform.Read(file, stream.InBuffer);
        if (read.error != 0) {
            counted.error = read.error;
            return counted;
        }
        if (read.count == 0) return counted;
        const std::span<const std::uint8_t> block(stream.InBuffer.data(), read.count);
        // When the guard refuses a block, the pass ends with error 0 and that block uncounted. The
        // counts then cover the earlier blocks alone, and the reason stays with the guard.
        if (guard != nullptr && !guard->Look(block)) return counted;
        std::uint64_t changed = 0;
        // Counts input bytes, not output: with LF becoming CR LF and nothing else changed, "a",
        // LF, "b" gives 1 of 3.
        for (const std::uint8_t b : block) changed += table.MapsToItself(b) ? 0 : 1;
        counted.changed += changed;
        counted.bytes += read.count;
    }
}

int ReportChecked(Platform& platform, Reporter& report, std::string_view name, const Step& step,
                  const Counted& counted) {
    const Messages out(platform, false);
    bool written = true;
    int status = kNoChange;
    switch (step.outcome) {
        case Outcome::GoOn:
            if (counted.changed == 0) {
                written = out.Line({name, ": no byte would change"});
            } else {
                const Number changed(counted.changed);
                const Number bytes(counted.bytes);
                written = out.Line(
                    {name, ": ", changed.View(), " of ", bytes.View(), " bytes would change"});
                status = kWouldChange;
            }
            break;
        case Outcome::LeftAlone:
            written = out.Line({name, ": would be left alone (", step.why, ")"});
            break;
        case Outcome::NotTranslated:
            written = out.Line({name, ": would be left alone (", step.why, ")"});
            status = kTrouble;
            break;
        default:
            // Not found, or a file call failed: said as -i says it.
            report.Take(step);
            status = kTrouble;
            break;
    }
    if (!written) {
        // A line that could not be written must not end as 0 or 1, which would pass for an answer.
        report.Count(false);
        status = kTrouble;
    }
    return status;
}

int RunCheck(Platform& platform, const Options& options, const Words& words, CheckStore store) {
    std::size_t first = 0;
    if (!words.empty() && words[0].starts_with(kTablePrefix)) first = 1;
    if (first < words.size()) {
        return RunInPlace(platform, options, words, store.names, store.table, store.stream,
                          store.inPlace, store.shipped);
    }
    // The table alone: its traps, on standard error.
    Reporter report(platform, true);
    report.Quiet(true);
    RunNames names;
    names.base = first == 1 ? words[0].substr(1) : kDefaultTable;
    if (!store.names.localTable.TryAssign({names.base, kTableExtension})) {
        store.names.localTable = {};
    }
    // A view into store.names, so it is taken after the name is formed or emptied.
    names.transfile = store.names.localTable.View();
    TableTraps traps;
    // Trouble goes before traps: a table that could not be taken gives 2 even if traps were noted
    // on the way.
    if (!TakeTable(platform, report, names, {store.names, store.shipped}, store.table, traps) ||
        report.Status() != 0) {
        return kTrouble;
    }
    return traps.Any() ? 1 : 0;
}

}  // namespace mirvo
