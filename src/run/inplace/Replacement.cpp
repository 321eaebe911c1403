#include "run/inplace/Replacement.h"

#include <cerrno>
#include <optional>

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
    return Abandon(platform, directory, store,
                   {InPlaceStop::Failed, failure, std::nullopt, Unkept::Nothing, {}});
}

// Creates the replacement beside the entry, under a random name.
Result<OpenFile> CreateBeside(Platform& platform, const Located& found, InPlaceStore& store) {
    Result<OpenFile> created{{}, EEXIST};
    store.replacementShown.TryAssign({});
    for (int i = 0; i < kReplacementAttempts && created.error == EEXIST; ++i) {
        const Result<std::uint64_t> random = platform.RandomNumber();
        if (random.error != 0) return {{}, random.error};
        if (!FormReplacementName(found.entry, random.value, store.replacement) ||
            !store.replacementShown.TryAssign({found.directoryName, store.replacement.View()})) {
            return {{}, ENAMETOOLONG};
        }
        created = platform.CreateReplacement(found.directory, store.replacement.View());
    }
    return created;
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
    const Result<OpenFile> out = CreateBeside(platform, found, store);
    if (out.error != 0) {
        static_cast<void>(platform.Close(infile));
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
    StartPass(stream, {.Infile = infile,
                       .Outfile = out.value.file,
                       .InfileName = name,
                       .OutfileName = name,
                       .Guard = opening.guard});
    const std::optional<IoFailure> passFailure =
        TranslateStream(platform, stream, run.table, run.pass);
    const std::optional<IoFailure> closeFailure = CloseFiles(platform, stream);
    if (passFailure) return AbandonFailed(platform, directory, store, *passFailure);
    if (closeFailure) return AbandonFailed(platform, directory, store, *closeFailure);
    // A file held back is abandoned as a failed one is; the file stays as it
    // was.
    if (opening.guard != nullptr && store.guard->Finish() != HoldBack::None) {
        return Abandon(platform, directory, store, Refused(InPlaceStop::HeldBack));
    }
    const std::string_view replacement = store.replacement.View();
    // Set-id bits go on last: a write by anyone but a privileged process
    // clears them.
    if ((like.mode & 06000) != 0) {
        const Result<OpenFile> again = platform.OpenToReplace(directory, replacement);
        int error = again.error;
        if (error == 0) {
            error = again.value.facts.SameFile(out.value.facts)
                        ? platform.SetMode(again.value.file, like.mode)
                        : ENOENT;
            static_cast<void>(platform.Close(again.value.file));
        }
        if (error != 0) return Abandon(platform, directory, store, Unkeeping(Unkept::Mode));
    }
    if (run.keepDate) {
        if (const int error = platform.CopyTimes(directory, replacement, like); error != 0) {
            return AbandonFailed(platform, directory, store,
                                 {IoOperation::SetTimes, store.replacementShown.View(), error});
        }
    }
    if (const int error = platform.MoveOver(directory, replacement, found.entry); error != 0) {
        // The file is no longer under its name: its translation stays, and
        // the message says where each is.
        if (error == kFileSetAside) return FailedAt(IoOperation::Replace, name, error);
        return AbandonFailed(platform, directory, store, {IoOperation::Replace, name, error});
    }
    store.made.Add(out.value.facts);
    return {};
}

}  // namespace mirvo
