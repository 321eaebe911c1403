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
#include "stream/Buffers.h"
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

// The counting pass of a check under -r or --mend: the file read back, the
// bytes it would change counted (under -r those of the entries read back as
// other bytes, under --mend the unmatched bytes the table changes).
std::optional<IoFailure> CountBack(Platform& platform, StreamState& stream, const InPlaceRun& run,
                                   BackScan& scan, ChangeCount& counted) {
    scan.Start(*run.back);
    for (;;) {
        if (!ReadBlock(platform, stream)) break;
        scan.Look({stream.InBuffer.data(), stream.BytesRead});
    }
    scan.Finish();
    counted.bytes = scan.Bytes();
    counted.changed = run.backMode == BackMode::Mend ? scan.Mending() : scan.Changing();
    return stream.Failure;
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
        run.back != nullptr ? CountBack(platform, stream, run, store.scan, outcome.counted)
                            : CountStream(platform, stream, run.pass, outcome.counted);
    static_cast<void>(platform.Close(opening.in.file));
    stream.Files.Infile = kNoFile;
    if (failure) return FailedAt(failure->operation, failure->file, failure->error);
    if (opening.guard != nullptr && store.guard->Finish() != HoldBack::None) {
        return Refused(InPlaceStop::HeldBack);
    }
    if (run.back != nullptr && run.backMode == BackMode::Stop && store.scan.UnmatchedFound()) {
        BackPass stopped{.unmatched = true, .unmatchedAt = store.scan.UnmatchedAt()};
        const std::span<const std::uint8_t> bytes = store.scan.Unmatched();
        std::copy(bytes.begin(), bytes.end(), stopped.unmatchedBytes.begin());
        stopped.unmatchedLength = bytes.size();
        static_cast<void>(UnmatchedStep(name, stopped, store.heldBackWhy));
        return Refused(InPlaceStop::Unmatched);
    }
    // As -i keeps a file in which no byte changes, it does not count as made.
    if (outcome.counted.changed > 0) store.made.Add(opening.found.facts);
    return outcome;
}

// Each file's outcome as it is known: under -i a line for a file that was
// not translated, under --check a line for every file.
class Teller final : public OutcomeTeller {
   public:
    Teller(Platform& platform, Reporter& report, const Options& options, InPlaceStore& store,
           const Words& words, std::size_t first, Progress& progress)
        : platform_(platform),
          report_(report),
          options_(options),
          store_(store),
          words_(words),
          first_(first),
          progress_(progress),
          // --check's line for each file goes to standard output, which may be
          // the terminal of the progress line too.
          checkLinesOnTerminal_(options.check &&
                                platform.IsCharacterDevice(platform.StandardOutput())) {}

    void Tell(std::string_view name, const FileOutcome& told) override {
        if (!options_.check || checkLinesOnTerminal_) progress_.Clear();
        FileOutcome outcome = told;
        if (outcome.stop == InPlaceStop::Repeated && GivenBefore(name)) {
            outcome.stop = InPlaceStop::GivenTwice;
        }
        const Step step = StepOf(platform_, name, outcome,
                                 outcome.stop == InPlaceStop::HeldBack
                                     ? WhyHeldBack(*store_.guard, store_.heldBackWhy)
                                     : store_.heldBackWhy.View());
        if (options_.check) {
            checked_ =
                std::max(checked_, ReportChecked(platform_, report_, name, step, outcome.counted));
        } else {
            report_.Take(step);
        }
        PointToHelp(platform_, report_, options_, step);
        if (outcome.leftOver) report_.Take(Failed(*outcome.leftOver));
    }
    // The file at words[at] is the one told next.
    void At(std::size_t at) { at_ = at; }
    int Checked() const { return checked_; }

   private:
    // Whether name is one of the words before the one at hand: only looked
    // for when a file turns out to be one made already.
    bool GivenBefore(std::string_view name) const {
        for (std::size_t i = first_; i < at_; ++i) {
            if (words_[i] == name) return true;
        }
        return false;
    }

    Platform& platform_;
    Reporter& report_;
    const Options& options_;
    InPlaceStore& store_;
    const Words& words_;
    std::size_t first_;
    Progress& progress_;
    bool checkLinesOnTerminal_;
    std::size_t at_ = 0;
    int checked_ = kNoChange;
};

// Before the directories held are let go, the replacements waiting in them
// go in place.
class PlaceBeforeRelease final : public ReleaseHook {
   public:
    explicit PlaceBeforeRelease(Waiting& waiting) : waiting_(waiting) {}
    void BeforeRelease() override { waiting_.PutInPlace(); }
    void NotSynced(std::string_view directory, int error) override {
        waiting_.NotSynced(directory, error);
    }

   private:
    Waiting& waiting_;
};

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
    std::size_t first = tableWord.words;
    Options settled = options;
    // "--" right after the table ends the options as it does before it.
    if (!options.ended && first == 1 && words.size() > 1 && words[1] == kEndOfOptions) {
        settled.ended = true;
        ++first;
    }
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
    if (!report.Take(CheckFileWords(settled, words, first))) return stopped();
    RunNames names;
    NameTable(tableWord.base, names, storage.names);
    TableTraps traps;
    if (!TakeTable(platform, report, names, {storage.names, storage.shipped}, storage.table,
                   traps)) {
        return stopped();
    }
    const TranslationTable& table = storage.table;
    const bool backward = options.reverse || options.mend;
    BoundedString<255> why;
    if (backward &&
        !report.Take(TakeReadBack(platform, report, names.transfile, table, storage.back, why))) {
        return stopped();
    }
    const Result<FileFacts> tableFacts = platform.LookAt(names.transfile);
    GuardPlan plan = PlanGuard(table);
    if (options.mend) {
        // What --mend is for is left to it: only binary files and UTF-8
        // ones stay as they are.
        plan.patternCount = 0;
        plan.crRule = false;
    } else if (!backward && AnalyseReadBack(table).readsBack) {
        storage.back.Build(table);
        plan.back = &storage.back;
    }
    const PassChoice pass = ChoosePass(table);
    // Under -r the forward guard's rules do not hold: what the file holds is
    // read back, or the file stays as it was.
    const bool guarded = !options.force && !options.reverse && plan.Active();
    const InPlaceRun each{table,
                          pass,
                          tableFacts.error == 0 ? tableFacts.value : FileFacts{},
                          options.keepDate,
                          guarded ? &plan : nullptr,
                          options.check,
                          backward ? &storage.back : nullptr,
                          options.mend            ? BackMode::Mend
                          : options.keepUnmatched ? BackMode::Keep
                                                  : BackMode::Stop,
                          options.reverse && WritesUtf8(table)};
    InPlaceStore& store = storage.inPlace;
    store.made.Reserve(words.size() - first);
    Progress progress(platform, ShowsProgress(platform, options.progress, options.quiet));
    Teller teller(platform, report, settled, store, words, first, progress);
    store.waiting.Start(platform, store.directories, store.made, teller,
                        platform.ReplacementsAtOnce());
    PlaceBeforeRelease hook(store.waiting);
    store.directories.SetHook(&hook);
    store.directories.Size(platform.DescriptorRoom());
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view name = words[i];
        FileOutcome outcome = TranslateInPlace(platform, each, storage.stream, store, name);
        // Out of descriptors: every directory held is let go, and the file
        // tried once more.
        if (OutOfDescriptors(outcome)) {
            store.directories.ReleaseAll(platform);
            outcome = TranslateInPlace(platform, each, storage.stream, store, name);
        }
        teller.At(i);
        if (outcome.stop != InPlaceStop::Done || outcome.leftOver || options.check) {
            teller.Tell(name, outcome);
        }
        // Without random names no replacement can be made.
        if (outcome.failure && outcome.failure->operation == IoOperation::RandomName) break;
        progress.Files(i + 1 - first, words.size() - first);
    }
    progress.Clear();
    store.directories.ReleaseAll(platform);
    store.directories.SetHook(nullptr);
    if (options.check) return report.Status() != 0 ? kTrouble : teller.Checked();
    return report.Status();
}

}  // namespace mirvo
