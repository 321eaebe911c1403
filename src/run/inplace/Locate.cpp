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

// target put before rest (the parts still to walk, or the directory the link
// stood in before an entry) into into; false when the name is too long.
bool Join(std::string_view before, std::string_view target, std::string_view rest,
          std::array<char, kMaxPath + 1>& into, std::string_view& joined) {
    const bool separate = !target.empty() && !rest.empty() && !IsPathSeparator(target.back());
    const std::size_t size = before.size() + target.size() + (separate ? 1 : 0) + rest.size();
    if (size > kMaxPath) return false;
    // target may lie in into itself (a link's target read there): moved
    // first, then what goes before and after it.
    if (!target.empty()) std::memmove(into.data() + before.size(), target.data(), target.size());
    if (!before.empty()) std::memmove(into.data(), before.data(), before.size());
    std::size_t at = before.size() + target.size();
    if (separate) into[at++] = kPathSeparators[0];
    if (!rest.empty()) std::memmove(into.data() + at, rest.data(), rest.size());
    joined = {into.data(), size};
    return true;
}

// Opens the directory name part by part from the root or the current
// directory, following no link but reading each it meets into links.
Opened Walk(Platform& platform, FollowedNames& followed, std::string_view name, LinkOwners& links) {
    Opened at = IsAbsolutePath(name) ? platform.OpenRoot() : platform.OpenDirectory({});
    if (at.file == kNoFile) return at;
    std::string_view rest = name;
    int hops = 0;
    const auto fail = [&](int error) {
        static_cast<void>(platform.Close(at.file));
        return Opened{kNoFile, error};
    };
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(0, end);
        const std::string_view after = rest.substr(std::min(end + 1, rest.size()));
        if (part.empty() || part == ".") {
            rest = after;
            continue;
        }
        const Opened next = platform.OpenSubdirectory(at.file, part);
        if (next.file != kNoFile) {
            static_cast<void>(platform.Close(at.file));
            at = next;
            rest = after;
            continue;
        }
        if (next.error != ELOOP && next.error != ENOTDIR) return fail(next.error);
        const Result<FileFacts> looked = platform.LookAtEntry(at.file, part);
        if (looked.error != 0) return fail(looked.error);
        if (!looked.value.isLink) return fail(ENOTDIR);
        if (++hops > kMaxLinks) return fail(ELOOP);
        links.Add(looked.value.owner, platform.User());
        auto& into = followed.parts[static_cast<std::size_t>(hops) % 2];
        const Result<std::string_view> target = platform.ReadLink(at.file, part, into);
        if (target.error != 0) return fail(target.error);
        if (target.value.empty()) return fail(ENOENT);
        if (!Join({}, target.value, after, into, rest)) return fail(ENAMETOOLONG);
        if (IsAbsolutePath(target.value)) {
            const Opened root = platform.OpenRoot();
            if (root.file == kNoFile) return fail(root.error);
            static_cast<void>(platform.Close(at.file));
            at = root;
        }
    }
    return at;
}

// The directory of that name, held: the one held already, or opened now.
Result<HeldDirectory> Hold(Platform& platform, HeldDirectories& directories,
                           FollowedNames& followed, std::string_view name) {
    if (const std::optional<HeldDirectory> held = directories.Find(name)) return {*held, 0};
    // Let go before the open, not after it: what waits in the directories
    // held goes in place first.
    if (directories.Full(name.size())) directories.ReleaseAll(platform);
    LinkOwners links;
    const Opened opened = platform.OpensByParts() ? Walk(platform, followed, name, links)
                                                  : platform.OpenDirectory(name);
    if (opened.file == kNoFile) return {{}, opened.error};
    const HeldDirectory held = directories.Keep(platform, name, opened.file, links);
    if (held.handle == kNoFile) return {{}, ENAMETOOLONG};
    return {held, 0};
}

}  // namespace

Located Locate(Platform& platform, HeldDirectories& directories, FollowedNames& followed,
               std::string_view name) {
    std::string_view current = name;
    LinkOwners links;
    for (int hop = 0;; ++hop) {
        const std::string_view directory = DirectoryPart(current);
        const std::string_view entry = current.substr(directory.size());
        const Result<HeldDirectory> held = Hold(platform, directories, followed, directory);
        if (held.error != 0) return Stopped(NotFoundOr(name, held.error));
        links.Add(held.value.links);
        // "dir/": a directory, which opened as one.
        if (entry.empty()) return Stopped(Refused(InPlaceStop::Directory));
        const Result<FileFacts> looked = platform.LookAtEntry(held.value.handle, entry);
        if (looked.error != 0) return Stopped(NotFoundOr(name, looked.error));
        const FileFacts& facts = looked.value;
        if (!facts.isLink) {
            if (!links.Allow(facts.owner)) return Stopped(Refused(InPlaceStop::ForeignLink));
            Located located;
            located.directory = held.value.handle;
            located.directoryName = held.value.name;
            located.entry = entry;
            located.facts = facts;
            return located;
        }
        if (hop == kMaxLinks) return Stopped(FailedAt(IoOperation::Open, name, ELOOP));
        links.Add(facts.owner, platform.User());
        // Read into the buffer current is not in, then put behind the
        // directory the link is in: its target is relative to that.
        auto& into = followed.names[static_cast<std::size_t>(hop) % 2];
        const Result<std::string_view> target = platform.ReadLink(held.value.handle, entry, into);
        if (target.error != 0) return Stopped(FailedAt(IoOperation::Open, name, target.error));
        if (target.value.empty()) return Stopped(Refused(InPlaceStop::NotFound));
        const std::string_view base = IsAbsolutePath(target.value) ? std::string_view{} : directory;
        if (!Join(base, target.value, {}, into, current)) {
            return Stopped(FailedAt(IoOperation::Open, name, ENAMETOOLONG));
        }
    }
}

}  // namespace mirvo
