#include "run/InPlace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/Check.h"
#include "run/GuardWords.h"
#include "run/Hints.h"
#include "run/Step.h"
#include "run/TableNames.h"
#include "run/TableStep.h"
#include "table/TableTraps.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

constexpr std::string_view kReplacementMark = ".mirvo-partial-";
// 36^13 > 2^64: every random number has room.
constexpr std::size_t kRandomDigits = 13;
// A random name is taken only by someone who saw it: a few tries pass by
// one planted meanwhile.
constexpr int kReplacementAttempts = 8;
// As many links in a row as the system itself follows in one name.
constexpr int kMaxLinks = 40;

// What ends the directory part of a name: on Windows a backslash, a slash or
// a drive's colon; elsewhere the slash alone, a colon being an ordinary byte
// of a name.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/:";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string_view DirectoryOf(std::string_view name) {
    const std::size_t last = name.find_last_of(kSeparators);
    return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

bool IsAbsolute(std::string_view name) {
    return (!name.empty() && kSeparators.find(name[0]) != std::string_view::npos) ||
           (kSeparators.size() > 1 && name.size() > 1 && name[1] == ':');
}

bool Looks(const FileFacts& file, const FileFacts& other) {
    return file.SameFile(other) && file.kind == other.kind;
}

FileOutcome Refused(InPlaceStop stop) {
    return {stop, std::nullopt, std::nullopt, Unkept::Nothing};
}

FileOutcome FailedAt(IoOperation operation, std::string_view name, int error) {
    return {InPlaceStop::Failed, IoFailure{operation, name, error}, std::nullopt, Unkept::Nothing};
}

// A name with nothing behind it, or behind a part that is no directory, names
// no file.
FileOutcome NotFoundOr(std::string_view name, int error) {
    if (error == ENOENT || error == ENOTDIR) return Refused(InPlaceStop::NotFound);
    return FailedAt(IoOperation::Open, name, error);
}

// Where a name leads: the entry of a file (no link) in a directory held open.
struct Located {
    FileOutcome outcome;
    FileHandle directory = kNoFile;
    std::string_view directoryName;
    std::string_view entry;
    FileFacts facts;
};

Located Stopped(const FileOutcome& outcome) {
    Located located;
    located.outcome = outcome;
    return located;
}

// Follows the links of name to a file's entry. A link is followed only when
// it belongs to the user or to the owner of the file it leads to, the rule
// the system applies in shared directories: a link planted by another user
// must not make a run write to a file of its own choosing.
Located Locate(Platform& platform, InPlaceStore& store, std::string_view name) {
    std::string_view current = name;
    bool foreign = false;
    bool mixed = false;
    std::uint32_t foreignOwner = 0;
    for (int hop = 0;; ++hop) {
        const std::string_view directory = DirectoryOf(current);
        const std::string_view entry = current.substr(directory.size());
        std::string_view heldName;
        const Opened held = store.directories.Hold(platform, directory, heldName);
        if (held.file == kNoFile) return Stopped(NotFoundOr(name, held.error));
        // "dir/": a directory, which opened as one.
        if (entry.empty()) return Stopped(Refused(InPlaceStop::Directory));
        const Result<FileFacts> looked = platform.LookAtEntry(held.file, entry);
        if (looked.error != 0) return Stopped(NotFoundOr(name, looked.error));
        const FileFacts& facts = looked.value;
        if (!facts.isLink) {
            if (foreign && (mixed || facts.owner != foreignOwner)) {
                return Stopped(Refused(InPlaceStop::ForeignLink));
            }
            Located located;
            located.directory = held.file;
            located.directoryName = heldName;
            located.entry = entry;
            located.facts = facts;
            return located;
        }
        if (hop == kMaxLinks) return Stopped(FailedAt(IoOperation::Open, name, ELOOP));
        if (facts.owner != platform.User()) {
            mixed = mixed || (foreign && facts.owner != foreignOwner);
            foreign = true;
            foreignOwner = facts.owner;
        }
        // Read into the buffer current is not in, then put behind the
        // directory the link is in: its target is relative to that.
        auto& into = store.followed[static_cast<std::size_t>(hop) % 2];
        const Result<std::string_view> target = platform.ReadLink(held.file, entry, into);
        if (target.error != 0) return Stopped(FailedAt(IoOperation::Open, name, target.error));
        if (target.value.empty()) return Stopped(Refused(InPlaceStop::NotFound));
        const std::string_view base = IsAbsolute(target.value) ? std::string_view{} : directory;
        if (base.size() + target.value.size() > kMaxPath) {
            return Stopped(FailedAt(IoOperation::Open, name, ENAMETOOLONG));
        }
        std::memmove(into.data() + base.size(), target.value.data(), target.value.size());
        if (!base.empty()) std::memcpy(into.data(), base.data(), base.size());
        current = {into.data(), base.size() + target.value.size()};
    }
}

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
                   {InPlaceStop::Failed, failure, std::nullopt, Unkept::Nothing});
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

std::string_view WhyUnkept(Unkept unkept) {
    switch (unkept) {
        case Unkept::Owner: return "cannot keep its owner";
        case Unkept::Group: return "cannot keep its group";
        case Unkept::AccessList: return "cannot keep its access control list";
        case Unkept::Attributes: return "cannot keep its extended attributes";
        case Unkept::Mode: return "cannot keep its permission bits";
        case Unkept::Nothing: break;
    }
    return {};
}

std::string_view Why(Platform& platform, const FileOutcome& outcome) {
    switch (outcome.stop) {
        case InPlaceStop::StandardStream: return "standard input is no file to replace";
        case InPlaceStop::Directory: return platform.Reason(EISDIR);
        case InPlaceStop::NotRegular: return "not a regular file";
        case InPlaceStop::OtherLinks: return "it has other names, which would keep the old bytes";
        case InPlaceStop::TableFile: return "it is the translation table";
        case InPlaceStop::Repeated: return "translated already in this run, under another name";
        case InPlaceStop::Moved: return "replaced by another file while it was looked at";
        case InPlaceStop::ForeignLink: return "a link of another user";
        case InPlaceStop::HeldBack: break;
        case InPlaceStop::Unkept: return WhyUnkept(outcome.unkept);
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
        case InPlaceStop::Failed:
            if (outcome.failure->operation == IoOperation::CreateReplacement) {
                return Ended(Outcome::NotReplaced, name, outcome.failure);
            }
            return Failed(*outcome.failure);
        default: break;
    }
    if (outcome.stop == InPlaceStop::HeldBack) {
        // What the file holds says why; it is no failure of the run.
        Step held = Ended(Outcome::LeftAlone, name);
        held.why = WhyHeldBack(store.guard, store.heldBackWhy);
        return held;
    }
    Step refused = Ended(Outcome::NotTranslated, name);
    refused.why = Why(platform, outcome);
    return refused;
}

// The words the files are, checked before any file is touched: only the
// first word names a table, and an option after it was most likely meant
// as one.
Step CheckFileWords(const Options& options, const Words& words, std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > 0 && words[i].starts_with('@')) return Ended(Outcome::LateTable, words[i]);
        if (!options.ended && IsOptionWord(words[i])) {
            return Ended(Outcome::OptionsFirst, words[i]);
        }
    }
    return GoOn();
}

// A dry run's pass: the file read and counted, and closed; a file that -i
// would translate counts as made, so that another name for it is refused as
// -i refuses it.
FileOutcome CountInstead(Platform& platform, const InPlaceRun& run, StreamState& stream,
                         InPlaceStore& store, FileHandle file, std::string_view name,
                         const FileFacts& facts) {
    if (run.guard != nullptr) store.guard.Start(*run.guard);
    const Counted counted = CountChanges(platform, file, run.table,
                                         run.guard != nullptr ? &store.guard : nullptr, stream);
    static_cast<void>(platform.Close(file));
    if (counted.error != 0) return FailedAt(IoOperation::Read, name, counted.error);
    if (run.guard != nullptr && store.guard.Finish() != HoldBack::None) {
        return Refused(InPlaceStop::HeldBack);
    }
    store.made.Add(facts);
    FileOutcome outcome;
    outcome.bytes = counted.bytes;
    outcome.changed = counted.changed;
    return outcome;
}

}  // namespace

void MadeFiles::Reserve(std::size_t files) {
    std::size_t size = 16;
    while (size / 4 * 3 <= files) size *= 2;
    slots_.assign(size, Slot{});
    used_ = 0;
}

std::size_t MadeFiles::Home(const FileFacts& file) const {
    // Inode numbers of one directory often run in sequence; the multiplier
    // spreads them over the slots.
    const std::uint64_t key = (file.inode ^ file.device << 40) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(key >> 20) & (slots_.size() - 1);
}

void MadeFiles::Add(const FileFacts& made) {
    // Past the room reserved (a caller that reserved too little), the table
    // grows, keeping what it holds.
    if (slots_.empty() || (used_ + 1) > slots_.size() / 4 * 3) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.inode == 0) continue;
            FileFacts again;
            again.device = slot.device;
            again.inode = slot.inode;
            Add(again);
        }
    }
    if (made.inode == 0) return;
    std::size_t at = Home(made);
    while (slots_[at].inode != 0) {
        if (slots_[at].inode == made.inode && slots_[at].device == made.device) return;
        at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = {made.device, made.inode};
    ++used_;
}

bool MadeFiles::Holds(const FileFacts& file) const {
    if (slots_.empty()) return false;
    for (std::size_t at = Home(file); slots_[at].inode != 0; at = (at + 1) & (slots_.size() - 1)) {
        if (slots_[at].inode == file.inode && slots_[at].device == file.device) return true;
    }
    return false;
}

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

Opened HeldDirectories::Hold(Platform& platform, std::string_view name, std::string_view& held) {
    if (count_ > 0 && NameOf(held_[last_]) == name) {
        held = NameOf(held_[last_]);
        return {held_[last_].handle, 0};
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (NameOf(held_[i]) == name) {
            last_ = i;
            held = NameOf(held_[i]);
            return {held_[i].handle, 0};
        }
    }
    if (name.size() > kPoolBytes) return {kNoFile, ENAMETOOLONG};
    if (count_ == kSlots || used_ + name.size() > kPoolBytes) ReleaseAll(platform);
    const Opened opened = platform.OpenDirectory(name);
    if (opened.file == kNoFile) return opened;
    std::copy(name.begin(), name.end(), pool_.begin() + static_cast<std::ptrdiff_t>(used_));
    held_[count_] = {opened.file, used_, name.size()};
    used_ += name.size();
    last_ = count_++;
    held = NameOf(held_[last_]);
    return opened;
}

void HeldDirectories::ReleaseAll(Platform& platform) {
    // Directories opened for reading only: letting them go changes nothing.
    for (std::size_t i = 0; i < count_; ++i) static_cast<void>(platform.Close(held_[i].handle));
    count_ = 0;
    last_ = 0;
    used_ = 0;
}

FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name) {
    if (name == kStandardStream) return Refused(InPlaceStop::StandardStream);
    const Located found = Locate(platform, store, name);
    if (found.outcome.stop != InPlaceStop::Done) return found.outcome;
    const FileFacts& facts = found.facts;
    if (facts.kind == EntryKind::Directory) return Refused(InPlaceStop::Directory);
    if (facts.kind != EntryKind::Regular) return Refused(InPlaceStop::NotRegular);
    if (facts.links > 1) return Refused(InPlaceStop::OtherLinks);
    if (facts.SameFile(run.tableFacts)) return Refused(InPlaceStop::TableFile);
    if (store.made.Holds(facts)) return Refused(InPlaceStop::Repeated);

    const FileHandle directory = found.directory;
    const Result<OpenFile> in = platform.OpenToReplace(directory, found.entry);
    // A link now where the file was: it was replaced meanwhile.
    if (in.error == ELOOP) return Refused(InPlaceStop::Moved);
    if (in.error != 0) return FailedAt(IoOperation::Open, name, in.error);
    if (!Looks(in.value.facts, facts) || in.value.facts.links > 1) {
        static_cast<void>(platform.Close(in.value.file));
        return Refused(InPlaceStop::Moved);
    }
    if (run.dryRun) return CountInstead(platform, run, stream, store, in.value.file, name, facts);
    const FileFacts& like = in.value.facts;
    const Result<OpenFile> out = CreateBeside(platform, found, store);
    if (out.error != 0) {
        static_cast<void>(platform.Close(in.value.file));
        return FailedAt(IoOperation::CreateReplacement, store.replacementShown.View(), out.error);
    }
    const Result<Unkept> kept =
        platform.KeepAccess(in.value.file, like, out.value.file, out.value.facts);
    if (kept.error != 0) {
        static_cast<void>(platform.Close(in.value.file));
        static_cast<void>(platform.Close(out.value.file));
        return Abandon(platform, directory, store,
                       {InPlaceStop::Unkept, std::nullopt, std::nullopt, kept.value});
    }

    // The pass of a translation to an outfile; its failures name the file
    // being translated.
    if (run.guard != nullptr) store.guard.Start(*run.guard);
    StartPass(stream, {.infile = in.value.file,
                       .outfile = out.value.file,
                       .infileName = name,
                       .outfileName = name,
                       .guard = run.guard != nullptr ? &store.guard : nullptr});
    const std::optional<IoFailure> passFailure = TranslateStream(platform, stream, run.table);
    const std::optional<IoFailure> closeFailure = CloseFiles(platform, stream);
    if (passFailure) return AbandonFailed(platform, directory, store, *passFailure);
    if (closeFailure) return AbandonFailed(platform, directory, store, *closeFailure);
    // A file held back is abandoned as a failed one is; the file stays as it
    // was.
    if (run.guard != nullptr && store.guard.Finish() != HoldBack::None) {
        return Abandon(platform, directory, store,
                       {InPlaceStop::HeldBack, std::nullopt, std::nullopt, Unkept::Nothing});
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
        if (error != 0) {
            return Abandon(platform, directory, store,
                           {InPlaceStop::Unkept, std::nullopt, std::nullopt, Unkept::Mode});
        }
    }
    if (run.keepDate) {
        if (const int error = platform.CopyTimes(directory, replacement, like); error != 0) {
            return AbandonFailed(platform, directory, store,
                                 {IoOperation::SetTimes, store.replacementShown.View(), error});
        }
    }
    if (const int error = platform.MoveOver(directory, replacement, found.entry); error != 0) {
        return AbandonFailed(platform, directory, store, {IoOperation::Replace, name, error});
    }
    store.made.Add(out.value.facts);
    return {};
}

int RunInPlace(Platform& platform, const Options& options, const Words& words, NameStore& names,
               TranslationTable& table, StreamState& stream, InPlaceStore& store,
               TableFiles& shipped) {
    // Nothing goes to standard output: it may be one of the files. Not
    // quiet: a table in the current directory is told, -q or not, since one
    // planted in a shared directory would otherwise rewrite every file
    // unnoticed; no file's line says it was translated.
    Reporter report(platform, true);
    // A check that cannot look at the files ends as diff's trouble does.
    const auto stopped = [&] { return options.check ? 2 : report.Status(); };
    RunNames run;
    run.base = kDefaultTable;
    std::size_t first = 0;
    if (!words.empty() && words[0].starts_with(kTablePrefix)) {
        run.base = words[0].substr(1);
        first = 1;
    }
    if (first >= words.size()) {
        report.Take(Ended(Outcome::NoInfile));
        return stopped();
    }
    if (!report.Take(CheckFileWords(options, words, first))) return stopped();
    // A base name too long for any file name leaves the local name empty,
    // which names no file.
    if (!names.localTable.TryAssign({run.base, kTableExtension})) names.localTable = {};
    run.transfile = names.localTable.View();
    TableTraps traps;
    if (!TakeTable(platform, report, run, {names, shipped}, table, traps)) return stopped();
    const Result<FileFacts> tableFacts = platform.LookAt(run.transfile);
    const GuardPlan plan = PlanGuard(table);
    const InPlaceRun each{table, tableFacts.error == 0 ? tableFacts.value : FileFacts{},
                          options.keepDate, options.force || !plan.Active() ? nullptr : &plan,
                          options.check};
    store.made.Reserve(words.size() - first);
    int checked = 0;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view name = words[i];
        const FileOutcome outcome = TranslateInPlace(platform, each, stream, store, name);
        const Step step = StepOf(platform, store, name, outcome);
        if (options.check) {
            checked = std::max(checked, ReportChecked(platform, report, name, step,
                                                      {outcome.bytes, outcome.changed, 0}));
        } else {
            report.Take(step);
        }
        PointToHelp(platform, report, options, step);
        if (outcome.leftOver) report.Take(Failed(*outcome.leftOver));
    }
    store.directories.ReleaseAll(platform);
    if (options.check) return report.Status() != 0 ? 2 : checked;
    return report.Status();
}

}  // namespace mirvo
