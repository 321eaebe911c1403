#include "run/inplace/Replacement.h"

#include <cerrno>
#include <optional>

#include "run/ReadBackStep.h"
#include "run/inplace/ChangeWatch.h"
#include "stream/BackKernels.h"
#include "stream/Stream.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

constexpr std::string_view kReplacementMark = ".mirvo-partial-";
// 36^13 > 2^64: every random number has room.
constexpr std::size_t kRandomDigits = 13;
// A random name is taken only by someone who saw it: a few tries pass by
// one planted meanwhile.
constexpr int kReplacementAttempts = 8;

// After a failure the replacement goes; if it cannot, the run says where
// it is.
FileOutcome Abandon(Platform& platform, FileHandle directory, const InPlaceStore& store,
                    FileOutcome outcome) {
    if (const int error = platform.RemoveFile(directory, store.replacement.View()); error != 0) {
        outcome.leftOver = IoFailure{IoOperation::Remove, store.replacementShown.View(), error};
    }
    return outcome;
}

FileOutcome AbandonFailed(Platform& platform, FileHandle directory, const InPlaceStore& store,
                          IoFailure failure) {
    FileOutcome outcome;
    outcome.stop = InPlaceStop::Failed;
    outcome.failure = failure;
    return Abandon(platform, directory, store, outcome);
}

// Creates the replacement beside the entry, under a random name. Without a
// random number, the failure is the RandomNumber one's.
struct Created {
    Result<OpenFile> file;
    bool random = true;
};
Created CreateBeside(Platform& platform, const Located& found, InPlaceStore& store) {
    Result<OpenFile> created{{}, EEXIST};
    store.replacementShown.TryAssign({});
    for (int i = 0; i < kReplacementAttempts && created.error == EEXIST; ++i) {
        const Result<std::uint64_t> random = platform.RandomNumber();
        if (random.error != 0) return {{{}, random.error}, false};
        if (!FormReplacementName(found.entry, random.value, store.replacement) ||
            !store.replacementShown.TryAssign({found.directoryName, store.replacement.View()})) {
            return {{{}, ENAMETOOLONG}};
        }
        created = platform.CreateReplacement(found.directory, store.replacement.View());
    }
    return {created};
}

}  // namespace

bool FormReplacementName(std::string_view entry, std::uint64_t random,
                         BoundedString<kMaxEntryName>& into) {
    if (entry.empty()) return false;
    char digits[kRandomDigits];
    for (std::size_t i = kRandomDigits; i-- > 0;) {
        digits[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[random % 36];
        random /= 36;
    }
    const std::size_t suffix = kReplacementMark.size() + kRandomDigits;
    // Cut short rather than split inside a UTF-8 character.
    if (entry.size() + suffix > kMaxEntryName) {
        entry = FirstBytesWholeCharacters(entry, kMaxEntryName - suffix);
    }
    return into.TryAssign({entry, kReplacementMark, {digits, kRandomDigits}});
}

FileOutcome Replace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                    InPlaceStore& store, const Opening& opening, std::string_view name) {
    const Located& found = opening.found;
    const FileHandle directory = found.directory;
    const FileFacts& like = opening.in.facts;
    const FileHandle infile = opening.in.file;
    const Created created = CreateBeside(platform, found, store);
    const Result<OpenFile>& out = created.file;
    if (out.error != 0) {
        static_cast<void>(platform.Close(infile));
        if (!created.random) return FailedAt(IoOperation::RandomName, name, out.error);
        return FailedAt(IoOperation::CreateReplacement, store.replacementShown.View(), out.error);
    }
    const Result<Unkept> kept = platform.KeepAccess(infile, like, out.value.file, out.value.facts);
    if (kept.error != 0) {
        static_cast<void>(platform.Close(infile));
        static_cast<void>(platform.Close(out.value.file));
        return Abandon(platform, directory, store, Unkeeping(kept.value));
    }

    // The pass of a translation to an outfile; its failures name the file
    // being translated.
    ChangeWatch watch(opening.guard, run.pass.plan);
    StartPass(stream, {.Infile = infile,
                       .Outfile = out.value.file,
                       .InfileName = name,
                       .OutfileName = name,
                       // The way back tells for itself whether anything changed.
                       .Guard = run.back != nullptr ? opening.guard : &watch});
    BackPass back{.mode = run.backMode, .dropMark = run.dropMark};
    const std::optional<IoFailure> passFailure =
        run.back != nullptr ? ReadBackStream(platform, stream, *run.back, back)
                            : TranslateStream(platform, stream, run.table, run.pass);
    const std::optional<IoFailure> closeFailure = CloseFiles(platform, stream);
    if (passFailure) return AbandonFailed(platform, directory, store, *passFailure);
    if (closeFailure) return AbandonFailed(platform, directory, store, *closeFailure);
    if (run.back != nullptr && back.unmatched) {
        static_cast<void>(UnmatchedStep(name, back, store.heldBackWhy));
        return Abandon(platform, directory, store, Refused(InPlaceStop::Unmatched));
    }
    // A file with nothing to read back or mend stays as it is, untouched.
    if (run.back != nullptr && !back.changed) {
        return Abandon(platform, directory, store, Refused(InPlaceStop::NothingBack));
    }
    // A file held back is abandoned as a failed one is; the file stays as it
    // was.
    if (opening.guard != nullptr && store.guard->Finish() != HoldBack::None) {
        return Abandon(platform, directory, store, Refused(InPlaceStop::HeldBack));
    }
    // Nothing to change: the file stays as it is, inode and times.
    if (run.back == nullptr && !watch.Changed()) return Abandon(platform, directory, store, {});
    const std::string_view replacement = store.replacement.View();
    // What a write drops (the set-id bits, by anyone but a privileged
    // process; capabilities, by anyone) goes on once the data is written, to
    // the replacement made, opened again.
    if (platform.KeepsAfterData(like)) {
        const Result<OpenFile> again = platform.OpenToReplace(directory, replacement);
        Result<Unkept> after{Unkept::Mode, again.error};
        if (again.error == 0) {
            // A replacement swapped meanwhile is no file of this run's.
            after = again.value.facts.SameFile(out.value.facts)
                        ? platform.KeepAfterData(again.value.file, like)
                        : Result<Unkept>{Unkept::Mode, ENOENT};
            static_cast<void>(platform.Close(again.value.file));
        }
        if (after.error != 0) return Abandon(platform, directory, store, Unkeeping(after.value));
    }
    if (run.keepDate) {
        if (const int error = platform.CopyTimes(directory, replacement, like); error != 0) {
            return AbandonFailed(platform, directory, store,
                                 {IoOperation::SetTimes, store.replacementShown.View(), error});
        }
    }
    WaitingReplacement& waiting = store.waiting.Next();
    waiting.name = name;
    waiting.directory = directory;
    waiting.directoryName = found.directoryName;
    waiting.read = FileIdentity::Of(like);
    if (!waiting.replacement.TryAssign({replacement}) || !waiting.entry.TryAssign({found.entry})) {
        return AbandonFailed(platform, directory, store,
                             {IoOperation::Replace, name, ENAMETOOLONG});
    }
    store.waiting.Add();
    return {};
}

}  // namespace mirvo
