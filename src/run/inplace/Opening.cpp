/*
 * Takes a name through two rounds of checks to a file open for reading. The first round judges the
 * facts Locate read from the directory entry, before the file itself is opened. The second judges
 * the file actually opened, and a refusal there has to close it first.
 */
#include "run/inplace/Opening.h"

#include <cerrno>

#include "run/CommandLine.h"

namespace mirvo {

namespace {

bool Looks(const FileFacts& file, const FileFacts& other) {
    return file.SameFile(other) && file.kind == other.kind;
}

// Only the outcome is filled in, so a caller must look at it before using found or in.
Opening Stopped(const FileOutcome& outcome) {
    Opening opening;
    opening.outcome = outcome;
    return opening;
}

}  // namespace

Opening OpenToReplace(Platform& platform, const InPlaceRun& run, InPlaceStore& store,
                      std::string_view name) {
    if (name == kStandardStream) return Stopped(Refused(InPlaceStop::StandardStream));
    // An empty name names no file (and not the current directory).
    if (name.empty()) return Stopped(Refused(InPlaceStop::NotFound));
    Opening opening;
    opening.found = Locate(platform, store.directories, store.followed, name);
    const Located& found = opening.found;
    if (found.outcome.stop != InPlaceStop::Done) return Stopped(found.outcome);
    const FileFacts& facts = found.facts;
    if (facts.kind == EntryKind::Directory) return Stopped(Refused(InPlaceStop::Directory));
    if (facts.kind != EntryKind::Regular) return Stopped(Refused(InPlaceStop::NotRegular));
    if (facts.links > 1) return Stopped(Refused(InPlaceStop::OtherLinks));
    if (facts.SameFile(run.tableFacts)) return Stopped(Refused(InPlaceStop::TableFile));
    // Files with several hard links were refused above, so one file comes up again here through a
    // symbolic link or another spelling of its path.
    if (store.made.Holds(facts) || store.waiting.Holds(facts)) {
        return Stopped(Refused(InPlaceStop::Repeated));
    }

    const Result<OpenFile> in = platform.OpenToReplace(found.directory, found.entry);
    // A link now where the file was: it was replaced meanwhile.
    if (in.error == ELOOP) return Stopped(Refused(InPlaceStop::Moved));
    if (in.error != 0) return Stopped(FailedAt(IoOperation::Open, name, in.error));
    // The link count is looked at again because another hard link can be made between the look and
    // the open.
    if (!Looks(in.value.facts, facts) || in.value.facts.links > 1) {
        static_cast<void>(platform.Close(in.value.file));
        return Stopped(Refused(InPlaceStop::Moved));
    }
    opening.in = in.value;
    // What -i would be refused, --check tells without writing.
    if (run.dryRun) {
        const Foreseen foreseen = platform.ForeseeReplacing(found.directory, in.value);
        if (foreseen != Foreseen::Nothing) {
            static_cast<void>(platform.Close(in.value.file));
            FileOutcome refused = Refused(InPlaceStop::Foreseen);
            refused.foreseen = foreseen;
            return Stopped(refused);
        }
    }
    if (run.guard != nullptr) {
        // The guard lives in the store and emplace ends the one before it, so opening.guard is
        // good only until the next file's guard is started.
        FileGuard& guard = store.guard.emplace();
        guard.Start(*run.guard, false, in.value.facts.size);
        opening.guard = &guard;
    }
    return opening;
}

}  // namespace mirvo
