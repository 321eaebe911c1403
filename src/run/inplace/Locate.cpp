#include "run/inplace/Locate.h"

#include <cerrno>
#include <cstring>

#include "platform/PathRules.h"

namespace mirvo {

namespace {

// As many links in a row as the system itself follows in one name.
constexpr int kMaxLinks = 40;

// A name with nothing behind it, or behind a part that is no directory, names
// no file.
FileOutcome NotFoundOr(std::string_view name, int error) {
    if (error == ENOENT || error == ENOTDIR) return Refused(InPlaceStop::NotFound);
    // A name in a namespace of no files (Windows' pipes).
    if (error == kNotRegularFile) return Refused(InPlaceStop::NotRegular);
    return FailedAt(IoOperation::Open, name, error);
}

Located Stopped(const FileOutcome& outcome) {
    Located located;
    located.outcome = outcome;
    return located;
}

}  // namespace

Located Locate(Platform& platform, HeldDirectories& directories, FollowedNames& followed,
               std::string_view name) {
    std::string_view current = name;
    bool foreign = false;
    bool mixed = false;
    std::uint32_t foreignOwner = 0;
    for (int hop = 0;; ++hop) {
        const std::string_view directory = DirectoryPart(current);
        const std::string_view entry = current.substr(directory.size());
        std::string_view heldName;
        const Opened held = directories.Hold(platform, directory, heldName);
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
        auto& into = followed[static_cast<std::size_t>(hop) % 2];
        const Result<std::string_view> target = platform.ReadLink(held.file, entry, into);
        if (target.error != 0) return Stopped(FailedAt(IoOperation::Open, name, target.error));
        if (target.value.empty()) return Stopped(Refused(InPlaceStop::NotFound));
        const std::string_view base = IsAbsolutePath(target.value) ? std::string_view{} : directory;
        if (base.size() + target.value.size() > kMaxPath) {
            return Stopped(FailedAt(IoOperation::Open, name, ENAMETOOLONG));
        }
        std::memmove(into.data() + base.size(), target.value.data(), target.value.size());
        if (!base.empty()) std::memcpy(into.data(), base.data(), base.size());
        current = {into.data(), base.size() + target.value.size()};
    }
}

}  // namespace mirvo
