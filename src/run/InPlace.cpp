#include "run/InPlace.h"

#include <cerrno>

#include "run/FindFiles.h"
#include "run/Step.h"
#include "run/TrapWarnings.h"
#include "table/TableLoader.h"
#include "table/TableTraps.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

constexpr std::string_view kReplacementMark = ".mirvo-partial-";
// The longest name of one directory entry most file systems take.
constexpr std::size_t kMaxEntryName = 255;
// A name taken by a replacement left over from an earlier run is passed by.
constexpr int kReplacementAttempts = 100;

// n in base 36, into to; returns the digits written.
std::size_t Base36(std::uint64_t n, char* to) {
    char digits[16];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        n /= 36;
    } while (n > 0);
    for (std::size_t i = 0; i < count; ++i) to[i] = digits[count - 1 - i];
    return count;
}

bool Looks(const FileFacts& file, const FileFacts& other) {
    return file.SameFile(other) && file.kind == other.kind;
}

FileOutcome Refused(InPlaceStop stop) {
    return {stop, std::nullopt, std::nullopt};
}

FileOutcome FailedAt(IoOperation operation, std::string_view name, int error) {
    return {InPlaceStop::Failed, IoFailure{operation, name, error}, std::nullopt};
}

// After a failure the replacement goes; if it cannot, the run says where
// it is.
FileOutcome Abandon(Platform& platform, std::string_view replacement, IoFailure failure) {
    FileOutcome outcome{InPlaceStop::Failed, failure, std::nullopt};
    if (const int error = platform.RemoveFile(replacement); error != 0) {
        outcome.leftOver = IoFailure{IoOperation::Remove, replacement, error};
    }
    return outcome;
}

// Creates the replacement beside target, under the first free name.
Opened CreateBeside(Platform& platform, std::string_view target, const FileFacts& like,
                    InPlaceStore& store, FileFacts& made) {
    Opened created{kNoFile, EEXIST};
    for (int i = 0; i < kReplacementAttempts && created.error == EEXIST; ++i) {
        if (!FormReplacementName(target, platform.ProcessNumber(), store.attempts++,
                                 store.replacement)) {
            return {kNoFile, ENAMETOOLONG};
        }
        created = platform.CreateReplacement(store.replacement.View(), like, made);
    }
    return created;
}

std::string_view Why(Platform& platform, InPlaceStop stop) {
    switch (stop) {
        case InPlaceStop::StandardStream: return "standard input is no file to replace";
        case InPlaceStop::Directory: return platform.Reason(EISDIR);
        case InPlaceStop::NotRegular: return "not a regular file";
        case InPlaceStop::OtherLinks: return "it has other names, which would keep the old bytes";
        case InPlaceStop::TableFile: return "it is the translation table";
        case InPlaceStop::Repeated: return "translated already in this run, under another name";
        case InPlaceStop::ChangedDuringRun:
            return "changed since the run began, perhaps translated under another name";
        case InPlaceStop::Moved: return "replaced by another file while it was looked at";
        case InPlaceStop::HeldBack: break;
        case InPlaceStop::Done:
        case InPlaceStop::NotFound:
        case InPlaceStop::Failed: break;
    }
    return {};
}

// The step of one file that was not translated.
Step StepOf(Platform& platform, InPlaceStore& store, std::string_view name,
            const FileOutcome& outcome) {
    switch (outcome.stop) {
        case InPlaceStop::Done: return GoOn();
        case InPlaceStop::NotFound: return Ended(Outcome::InfileNotFound, name);
        case InPlaceStop::Failed: return Failed(*outcome.failure);
        default: break;
    }
    if (outcome.stop == InPlaceStop::HeldBack) {
        // What the file holds says why; it is no failure of the run.
        Step held = Ended(Outcome::LeftAlone, name);
        held.why = store.guard.Why();
        return held;
    }
    Step refused = Ended(Outcome::NotTranslated, name);
    refused.why = Why(platform, outcome.stop);
    return refused;
}

}  // namespace

void MadeFiles::Clear() {
    slots_ = {};
    used_ = 0;
    complete_ = true;
}

std::size_t MadeFiles::Home(const FileFacts& file) {
    // Inode numbers of one directory often run in sequence; the multiplier
    // spreads them over the slots.
    const std::uint64_t key = file.inode * 0x9E3779B97F4A7C15ULL ^ file.device;
    return static_cast<std::size_t>(key >> 20) % kSlots;
}

void MadeFiles::Add(const FileFacts& made) {
    if (used_ == kRoom || made.inode == 0) {
        complete_ = false;
        return;
    }
    std::size_t at = Home(made);
    while (slots_[at].inode != 0) {
        if (slots_[at].inode == made.inode && slots_[at].device == made.device) return;
        at = (at + 1) % kSlots;
    }
    slots_[at] = {made.device, made.inode};
    ++used_;
}

bool MadeFiles::Holds(const FileFacts& file) const {
    for (std::size_t at = Home(file); slots_[at].inode != 0; at = (at + 1) % kSlots) {
        if (slots_[at].inode == file.inode && slots_[at].device == file.device) return true;
    }
    return false;
}

bool FormReplacementName(std::string_view target, std::uint32_t process, std::uint64_t attempt,
                         FormedName& into) {
    char token[32];
    std::size_t length = Base36(process, token);
    token[length++] = '-';
    length += Base36(attempt, token + length);
    const std::string_view tail(token, length);
    const std::size_t suffix = kReplacementMark.size() + tail.size();
    const std::string_view directory = SplitPath(target).directory;
    std::string_view entry = target.substr(directory.size());
    if (entry.size() + suffix > kMaxEntryName) entry = entry.substr(0, kMaxEntryName - suffix);
    return into.TryAssign({directory, entry, kReplacementMark, tail});
}

FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name) {
    if (name == kStandardStream) return Refused(InPlaceStop::StandardStream);
    const FileFacts facts = platform.LookAt(name);
    if (facts.error == ENOENT || facts.error == ENOTDIR) return Refused(InPlaceStop::NotFound);
    if (facts.error != 0) return FailedAt(IoOperation::Open, name, facts.error);
    if (facts.kind == EntryKind::Directory) return Refused(InPlaceStop::Directory);
    if (facts.kind != EntryKind::Regular) return Refused(InPlaceStop::NotRegular);
    if (facts.links > 1) return Refused(InPlaceStop::OtherLinks);
    if (facts.SameFile(run.tableFacts)) return Refused(InPlaceStop::TableFile);
    if (store.made.Holds(facts)) return Refused(InPlaceStop::Repeated);
    // A file changed in the run's first moments may carry a time a little
    // before it began; those are among the first made, which are all held.
    if (!store.made.Complete() && facts.changed > run.started) {
        return Refused(InPlaceStop::ChangedDuringRun);
    }

    // A link stays; the file it leads to is replaced, from beside it.
    std::string_view target = name;
    if (facts.isLink) {
        int error = 0;
        target = platform.FollowLinks(name, store.target, error);
        if (error != 0) return FailedAt(IoOperation::Open, name, error);
    }
    FileFacts opened;
    const Opened in = platform.OpenToReplace(target, opened);
    if (in.file == kNoFile) return FailedAt(IoOperation::Open, name, in.error);
    if (!Looks(opened, facts) || opened.links > 1) {
        static_cast<void>(platform.Close(in.file));
        return Refused(InPlaceStop::Moved);
    }
    FileFacts made;
    const Opened out = CreateBeside(platform, target, opened, store, made);
    if (out.file == kNoFile) {
        static_cast<void>(platform.Close(in.file));
        return FailedAt(IoOperation::Create, store.replacement.View(), out.error);
    }
    const std::string_view replacement = store.replacement.View();

    // The pass of a translation to an outfile; its failures name the file
    // being translated.
    stream = StreamState{};
    stream.Infile = in.file;
    stream.Outfile = out.file;
    stream.InfileName = name;
    stream.OutfileName = name;
    stream.InfileEndsAtShortRead = true;
    if (run.guard != nullptr) {
        store.guard.Start(*run.guard);
        stream.Guard = &store.guard;
    }
    const std::optional<IoFailure> passFailure = TranslateStream(platform, stream, run.table);
    const std::optional<IoFailure> closeFailure = CloseFiles(platform, stream);
    if (passFailure) return Abandon(platform, replacement, *passFailure);
    if (closeFailure) return Abandon(platform, replacement, *closeFailure);
    // A file held back is abandoned as a failed one is; the file stays as it
    // was.
    if (run.guard != nullptr && store.guard.Finish() != HoldBack::None) {
        FileOutcome held{InPlaceStop::HeldBack, std::nullopt, std::nullopt};
        if (const int error = platform.RemoveFile(replacement); error != 0) {
            held.leftOver = IoFailure{IoOperation::Remove, replacement, error};
        }
        return held;
    }
    if (run.keepDate) {
        if (const int error = platform.CopyTimes(replacement, opened); error != 0) {
            return Abandon(platform, replacement, {IoOperation::SetTimes, replacement, error});
        }
    }
    if (const int error = platform.MoveOver(replacement, target); error != 0) {
        return Abandon(platform, replacement, {IoOperation::Replace, name, error});
    }
    store.made.Add(made);
    return {};
}

int RunInPlace(Platform& platform, const Options& options, const Words& words, NameStore& names,
               TranslationTable& table, StreamState& stream, InPlaceStore& store) {
    // Nothing goes to standard output: it may be one of the files.
    Reporter report(platform, true);
    report.Quiet(true);
    RunNames run;
    run.base = "MIRVO";
    std::size_t first = 0;
    if (!words.empty() && words[0].starts_with('@')) {
        run.base = words[0].substr(1);
        first = 1;
    }
    if (first >= words.size()) {
        report.Take(Ended(Outcome::NoInfile));
        return report.Status();
    }
    names.localTable.TryAssign({run.base, ".XL"});
    run.transfile = names.localTable.View();
    if (!report.Take(FindTable(platform, run, names))) return report.Status();
    // The traps of the table file, as a translation to an outfile tells them.
    TrapDetector traps;
    if (const std::optional<IoFailure> failure =
            LoadTable(platform, run.transfile, table, &traps)) {
        report.Take(Failed(*failure));
        return report.Status();
    }
    report.Count(WarnOfTraps(Messages(platform, true), run.transfile, traps.Traps()));
    const GuardPlan plan = PlanGuard(table);
    const InPlaceRun each{table, platform.LookAt(run.transfile), platform.Now(), options.keepDate,
                          options.force || !plan.Active() ? nullptr : &plan};
    store.made.Clear();
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view name = words[i];
        const FileOutcome outcome = TranslateInPlace(platform, each, stream, store, name);
        const Step step = StepOf(platform, store, name, outcome);
        report.Take(step);
        PointToHelp(platform, report, options, step);
        if (outcome.leftOver) report.Take(Failed(*outcome.leftOver));
    }
    return report.Status();
}

}  // namespace mirvo
