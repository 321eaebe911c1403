#include "run/inplace/Driver.h"

#include <algorithm>
#include <optional>

#include "run/GuardWords.h"
#include "run/Hints.h"
#include "run/Progress.h"
#include "run/ReadBackStep.h"
#include "run/Step.h"
#include "run/TableNames.h"
#include "run/TableStep.h"
#include "run/inplace/Opening.h"
#include "run/inplace/Replacement.h"
#include "stream/PassChoice.h"
#include "stream/Stream.h"
#include "table/TableTraps.h"

namespace mirvo {

namespace {

// The words the files are, checked before any file is touched: only the
// first word names a table, and an option after it was most likely meant
// as one.
Step CheckFileWords(const Options& options, const Words& words, std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) {
        // With -t, every word is a file's name.
        if (i > 0 && !options.tableGiven && IsTableWord(words[i])) {
            return Ended(Outcome::LateTable, words[i]);
        }
        if (!options.ended && IsOptionWord(words[i])) {
            return Ended(Outcome::OptionsFirst, words[i]);
        }
    }
    return GoOn();
}

// The counting pass of --check over the file opened, which it closes; a
// file that -i would translate counts as made, so that another name for it
// is refused as -i refuses it.
FileOutcome Count(Platform& platform, const InPlaceRun& run, StreamState& stream,
                  InPlaceStore& store, const Opening& opening, std::string_view name) {
    StartPass(stream, {.Infile = opening.in.file,
                       .Outfile = kNoFile,
                       .InfileName = name,
                       .OutfileName = {},
                       .OutfileIsDevice = false,
                       .Guard = opening.guard});
    FileOutcome outcome;
    const std::optional<IoFailure> failure =
        CountStream(platform, stream, run.pass, outcome.counted);
    static_cast<void>(platform.Close(opening.in.file));
    stream.Files.Infile = kNoFile;
    if (failure) return {InPlaceStop::Failed, failure, std::nullopt, Unkept::Nothing, {}};
    if (opening.guard != nullptr && store.guard->Finish() != HoldBack::None) {
        return Refused(InPlaceStop::HeldBack);
    }
    store.made.Add(opening.found.facts);
    return outcome;
}

// --check without files: the table alone, its traps on standard error; with
// -r or --mend whether it can be read back, on standard output.
int CheckTable(Platform& platform, const Options& options, std::string_view base,
               InPlaceStorage storage) {
    Reporter report(platform, true);
    report.Quiet(true);
    RunNames names;
    NameTable(base, names, storage.names);
    TableTraps traps;
    if (!TakeTable(platform, report, names, {storage.names, storage.shipped}, storage.table,
                   traps) ||
        report.Status() != 0) {
        return kTrouble;
    }
    if (options.reverse || options.mend) {
        Reporter verdict(platform, false);
        BackTable back;
        BoundedString<255> why;
        const Step readBack =
            TakeReadBack(platform, report, names.transfile, storage.table, back, why);
        verdict.Take(readBack.GoesOn() ? Ended(Outcome::ReadsBack, names.transfile) : readBack);
        if (verdict.Status() != 0 || report.Status() != 0) return 1;
    }
    return traps.Any() ? 1 : 0;
}

}  // namespace

FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name) {
    const Opening opening = OpenToReplace(platform, run, store, name);
    if (opening.outcome.stop != InPlaceStop::Done) return opening.outcome;
    if (run.dryRun) return Count(platform, run, stream, store, opening, name);
    return Replace(platform, run, stream, store, opening, name);
}

int RunInPlace(Platform& platform, const Options& options, const Words& words,
               InPlaceStorage storage) {
    const TableWord tableWord = CommandTable(options, words);
    const std::size_t first = tableWord.words;
    if (options.check && first >= words.size())
        return CheckTable(platform, options, tableWord.base, storage);
    // Nothing goes to standard output: it may be one of the files. Not
    // quiet: a table in the current directory is told, -q or not, since one
    // planted in a shared directory would otherwise rewrite every file
    // unnoticed; no file's line says it was translated.
    Reporter report(platform, true);
    // A check that cannot look at the files ends as diff's trouble does.
    const auto stopped = [&] { return options.check ? kTrouble : report.Status(); };
    if (first >= words.size()) {
        report.Take(Ended(Outcome::NoInfile));
        return stopped();
    }
    if (!report.Take(CheckFileWords(options, words, first))) return stopped();
    RunNames names;
    NameTable(tableWord.base, names, storage.names);
    TableTraps traps;
    if (!TakeTable(platform, report, names, {storage.names, storage.shipped}, storage.table,
                   traps)) {
        return stopped();
    }
    const TranslationTable& table = storage.table;
    const Result<FileFacts> tableFacts = platform.LookAt(names.transfile);
    const GuardPlan plan = PlanGuard(table);
    const PassChoice pass = ChoosePass(table);
    const InPlaceRun each{table,
                          pass,
                          tableFacts.error == 0 ? tableFacts.value : FileFacts{},
                          options.keepDate,
                          options.force || !plan.Active() ? nullptr : &plan,
                          options.check};
    InPlaceStore& store = storage.inPlace;
    store.made.Reserve(words.size() - first);
    int checked = kNoChange;
    Progress progress(platform, ShowsProgress(platform, options.progress, options.quiet));
    // --check writes a line for each file, which must not land on the
    // progress line of the same terminal.
    const bool lineEachFile =
        options.check && platform.IsCharacterDevice(platform.StandardOutput());
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view name = words[i];
        const FileOutcome outcome = TranslateInPlace(platform, each, storage.stream, store, name);
        const Step step = StepOf(platform, name, outcome,
                                 outcome.stop == InPlaceStop::HeldBack
                                     ? WhyHeldBack(*store.guard, store.heldBackWhy)
                                     : std::string_view{});
        if (lineEachFile || step.outcome != Outcome::GoOn || outcome.leftOver) progress.Clear();
        if (options.check) {
            checked =
                std::max(checked, ReportChecked(platform, report, name, step, outcome.counted));
        } else {
            report.Take(step);
        }
        PointToHelp(platform, report, options, step);
        if (outcome.leftOver) report.Take(Failed(*outcome.leftOver));
        progress.Files(i + 1 - first, words.size() - first);
    }
    progress.Clear();
    store.directories.ReleaseAll(platform);
    if (options.check) return report.Status() != 0 ? kTrouble : checked;
    return report.Status();
}

}  // namespace mirvo
