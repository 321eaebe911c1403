#include "run/Run.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "run/FindFiles.h"
#include "run/GuardWords.h"
#include "run/Hints.h"
#include "run/ListTables.h"
#include "run/Progress.h"
#include "run/ReadBackStep.h"
#include "run/ShowTable.h"
#include "run/Step.h"
#include "run/TableStep.h"
#include "run/inplace/Driver.h"
#include "stream/BackKernels.h"
#include "stream/guard/GuardPlan.h"
#include "table/TableTraps.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

// The words' own ending, before any file is looked at.
Step CommandStep(const Settled& settled) {
    switch (settled.stop) {
        case CommandStop::None: break;
        case CommandStop::Usage: return Ended(Outcome::Usage);
        case CommandStop::Help: return Ended(Outcome::Help);
        // Goes on like None: RunProgram has already turned to ListRun before it asks for this
        // step.
        case CommandStop::List: break;
        case CommandStop::LateTable: return Ended(Outcome::LateTable, settled.extra);
        case CommandStop::OptionsFirst: return Ended(Outcome::OptionsFirst, settled.extra);
        case CommandStop::Version: return Ended(Outcome::Version);
        case CommandStop::NoInfile: return Ended(Outcome::NoInfile);
        case CommandStop::TooMany: return Ended(Outcome::TooMany, settled.extra);
    }
    return GoOn();
}

Step OpenStep(Platform& platform, StreamState& stream, const RunNames& names) {
    // A name derived from a pipe's is the name of another pipe: the bytes
    // its server sends only once would go to no file the user named.
    if (names.outfileDerived && !names.infile.isStandardStream &&
        platform.ConnectsToServer(names.infile.name)) {
        return Ended(Outcome::PipeNeedsOutfile);
    }
    // Derived as any name is, outfile would be another stream of the same
    // file, out of sight.
    if (names.outfileDerived && !names.infile.isStandardStream &&
        platform.IsAlternateStream(names.infile.name)) {
        return Ended(Outcome::StreamNeedsOutfile);
    }
    if (Step table = CheckOutfileIsNotTable(platform, names); !table.GoesOn()) return table;
    const OpenOutcome opened = OpenFiles(platform, stream, names.infile, names.outfile);
    if (opened.failure) return Failed(*opened.failure);
    switch (opened.sameness) {
        case Sameness::Different: break;
        case Sameness::Same: return Ended(Outcome::SameFile, names.outfile.name);
        case Sameness::Unknown: return Ended(Outcome::CannotTellSame, names.outfile.name);
    }
    return GoOn();
}

Step PassStep(Platform& platform, StreamState& stream, const TranslationTable& table) {
    const std::optional<IoFailure> failure = TranslateStream(platform, stream, table);
    return failure ? Failed(*failure) : GoOn();
}

// The way back, or the mend: an unmatched byte that stopped the pass is its
// step, after a failed read or write.
Step BackPassStep(Platform& platform, StreamState& stream, const BackTable& back, BackPass& pass,
                  std::string_view infile, BoundedString<255>& why) {
    if (const std::optional<IoFailure> failure = ReadBackStream(platform, stream, back, pass)) {
        return Failed(*failure);
    }
    return UnmatchedStep(infile, pass, why);
}

// The options of the way back that need another, or go with no other: said
// before anything else is looked at. True when the run goes on.
bool BackOptionsGoTogether(Reporter& report, const Options& options) {
    if (options.keepUnmatched && !options.reverse) {
        const std::string_view line[] = {
            "--keep-unmatched needs -r (--reverse): it copies as they are the bytes that no "
            "entry of the table matches when a file is read back."};
        report.Line(line);
        return false;
    }
    if (options.mend && options.reverse) {
        const std::string_view line[] = {
            "--mend and -r (--reverse) do not go together: --mend translates forward the bytes "
            "that are not translated yet."};
        report.Line(line);
        return false;
    }
    return true;
}

// Closing comes after every pass, the failed ones too; its step is the
// translation's last word.
Step CloseStep(Platform& platform, StreamState& stream) {
    const std::optional<IoFailure> failure = CloseFiles(platform, stream);
    // Reports success whenever closing succeeds, even after a failed pass, which this step cannot
    // see; the caller has to choose between the two.
    return failure ? Failed(*failure) : Ended(Outcome::Translated);
}

// mirvo --list: the tables on standard output, the failures on standard
// error.
int ListRun(Platform& platform, RunState& state) {
    // No Reporter takes part: the value ListTables returns is the exit status.
    return ListTables(platform, Messages(platform, false), Messages(platform, true), state.Listing);
}

// mirvo --show: the table goes to standard output, the messages to
// standard error.
int ShowRun(Platform& platform, RunState& state, RunNames& names) {
    Reporter report(platform, true);
    TableTraps traps;
    // When the table cannot be taken, nothing is shown and the status is what the Reporter
    // gathered on the way.
    if (TakeTable(platform, report, names, {state.Names, state.Listing.besideProgram}, state.Table,
                  traps)) {
        report.Take(ShowTable(platform, report, state.Table));
    }
    return report.Status();
}

}  // namespace

int RunProgram(Platform& platform, RunState& state, const Words& words) {
    const Options options = ParseOptions(words);
    const Words rest = words.From(options.count);
    // Among the options at the front, --help is the help, in every mode.
    if (options.count > 0 && !options.ended && !rest.empty() && IsHelpWord(rest[0])) {
        Reporter help(platform, false);
        help.Take(Ended(Outcome::Help));
        return help.Status();
    }
    if (!options.ended && !rest.empty() && IsUnknownOptionWithValue(rest[0])) {
        Reporter refusal(platform, true);
        refusal.Take(Ended(Outcome::NoSuchOption, rest[0]));
        return refusal.Status();
    }
    if (const Step table = CheckTableOption(options, rest); !table.GoesOn()) {
        Reporter refusal(platform, true);
        refusal.Take(table);
        return refusal.Status();
    }
    if (Reporter refusal(platform, true); !BackOptionsGoTogether(refusal, options)) return 1;
    if (options.check || options.inPlace) {
        return RunInPlace(platform, options, rest,
                          {state.Names, state.Listing.besideProgram, state.Table, state.Stream,
                           state.InPlace, state.Back});
    }
    Reporter report(platform, false);
    report.Quiet(options.quiet);
    if (options.keepDate) {
        const std::string_view line[] = {
            "-k (--keep-date) needs -i (--in-place): it keeps the dates of files translated in "
            "place."};
        report.Line(line);
        return 1;
    }
    Settled settled = SettleNames(rest, state.Names, options.ended,
                                  options.tableGiven ? std::optional(options.table) : std::nullopt);
    if (settled.stop == CommandStop::List) return ListRun(platform, state);
    RunNames& names = settled.names;
    if (!report.Take(CommandStep(settled))) {
        if (settled.stop == CommandStop::NoInfile) {
            PointToStandardInput(platform, report);
        }
        return report.Status();
    }
    if (settled.show) return ShowRun(platform, state, names);
    FindStandardStreams(platform, names);
    // When the translation goes to standard output, nothing else may.
    report.SendToStandardError(names.outfile.isStandardStream);
    if (const Step found = FindInfile(platform, names.infile); !report.Take(found)) {
        PointToHelp(platform, report, options, found);
        return report.Status();
    }
    TableTraps traps;
    if (!TakeTable(platform, report, names, {state.Names, state.Listing.besideProgram}, state.Table,
                   traps)) {
        return report.Status();
    }
    const bool back = options.reverse || options.mend;
    BoundedString<255> why;
    if (back && !report.Take(TakeReadBack(platform, report, names.transfile, state.Table,
                                          state.Back, why))) {
        return report.Status();
    }
    WarnOfCutName(platform, report, names);
    // What -i would leave alone is translated here all the same, and the
    // guard watches to say so; not under -f, nor for a table that changes
    // nothing. Made for this run only, on the stack.
    const bool watch = !back && !options.force && !state.Table.IsIdentity();
    const GuardPlan plan = watch ? PlanGuard(state.Table) : GuardPlan{};
    FileGuard guard;
    if (!report.Take(OpenStep(platform, state.Stream, names))) return report.Status();
    // Not where the translation goes to the terminal itself.
    const bool toTerminal =
        names.outfile.isStandardStream && platform.IsCharacterDevice(platform.StandardOutput());
    const bool shown = ShowsProgress(platform, options.progress, options.quiet) && !toTerminal;
    // The size of the file open, asked once for both that want it. The
    // guard takes none of standard input, which may be read from anywhere
    // in its file; an empty file has no bytes for the guard to weigh.
    const std::uint64_t size =
        shown || plan.Active() ? platform.SizeOf(state.Stream.Files.Infile) : 0;
    Progress progress(platform, shown, size);
    state.Stream.Files.Watcher = &progress;
    if (plan.Active()) {
        const bool sized = !names.infile.isStandardStream && size > 0;
        guard.Start(plan, true, sized ? size : FileGuard::kSizeUnknown);
        state.Stream.Files.Guard = &guard;
    }
    BackPass pass{.mode = options.mend            ? BackMode::Mend
                          : options.keepUnmatched ? BackMode::Keep
                                                  : BackMode::Stop,
                  .dropMark = options.reverse && WritesUtf8(state.Table)};
    const Step passed =
        back ? BackPassStep(platform, state.Stream, state.Back, pass, names.infile.name, why)
             : PassStep(platform, state.Stream, state.Table);
    state.Stream.Files.Watcher = nullptr;
    progress.Clear();
    const Step closed = CloseStep(platform, state.Stream);
    state.Stream.Files.Guard = nullptr;
    if (plan.Active() && passed.GoesOn() && guard.Finish() != HoldBack::None) {
        WarnOfHeldBack(platform, report, names.infile.name, names.infile.isStandardStream, guard);
    }
    TellMarkDropped(platform, report, names.infile.name, pass, options.quiet);
    report.Take(passed.GoesOn() ? closed : passed);
    return report.Status();
}

}  // namespace mirvo
