// The directories a run over many files holds open, by the names the files
// gave them: files of one directory share its handle, however their names
// come in turn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

// The owners of the symbolic links met on the way to a file. A link is
// followed only when it belongs to the user or to the owner of the file the
// name finally leads to, the rule the system applies in shared directories:
// a link planted by another user must not make a run write to a file of its
// own choosing.
class LinkOwners {
   public:
    void Add(std::uint32_t linkOwner, std::uint32_t user) {
        if (linkOwner == user) return;
        mixed_ = mixed_ || (foreign_ && linkOwner != owner_);
        foreign_ = true;
        owner_ = linkOwner;
    }
    void Add(const LinkOwners& other) {
        if (!other.foreign_) return;
        mixed_ = mixed_ || other.mixed_ || (foreign_ && other.owner_ != owner_);
        foreign_ = true;
        owner_ = other.owner_;
    }
    // Whether every link met may lead to a file of this owner.
    bool Allow(std::uint32_t fileOwner) const {
        return !foreign_ || (!mixed_ && fileOwner == owner_);
    }

   private:
    bool foreign_ = false;  // a link of someone other than the user was met
    bool mixed_ = false;    // of two or more such owners
    std::uint32_t owner_ = 0;
};

// What is done before the directories are let go: the replacements waiting
// in them go in place first, and each directory renamed in is synced.
class ReleaseHook {
   public:
    virtual void BeforeRelease() = 0;
    // The directory shown so could not be synced after its renames.
    virtual void NotSynced(std::string_view directory, int error) = 0;

   protected:
    ~ReleaseHook() = default;
};

// A directory held: its handle, its name as held (valid until the next
// Keep), and the links met on the way to it.
struct HeldDirectory {
    FileHandle handle = kNoFile;
    std::string_view name;
    LinkOwners links;
};

// When the room is used up, every one is let go and the holding starts anew.
class HeldDirectories {
   public:
    // Room for this many at once: as many as the descriptors the run may
    // still open allow, less those a file's own steps take.
    void Size(std::size_t descriptors);
    void SetHook(ReleaseHook* hook) { hook_ = hook; }
    ReleaseHook* Hook() const { return hook_; }

    // The directory held under that name.
    std::optional<HeldDirectory> Find(std::string_view name);
    // Holds the directory just opened as handle under name; on no room, every
    // other is let go first. kNoFile (and the handle closed) when the name
    // is too long to hold.
    HeldDirectory Keep(Platform& platform, std::string_view name, FileHandle handle,
                       const LinkOwners& links);
    // Whether holding one more would let every one go.
    bool Full(std::size_t nameBytes) const {
        return count_ >= (room_ == 0 ? kSlots : room_) || used_ + nameBytes > kPoolBytes;
    }
    // A replacement was renamed in the directory of handle: it is synced
    // before it is let go.
    void Renamed(FileHandle handle);
    // Lets every one go, the hook told first; each renamed in is synced.
    void ReleaseAll(Platform& platform);

   private:
    static constexpr std::size_t kSlots = kMaxHeldDirectories;
    static constexpr std::size_t kPoolBytes = kHeldDirectoryNameBytes;
    // Only the first count_ are held; the rest are zero bytes, as the run's
    // storage starts (RunState, Run.h).
    struct Held {
        FileHandle handle;
        std::size_t at;
        std::size_t length;
        LinkOwners links;
        bool renamed;
    };
    std::string_view NameOf(const Held& held) const {
        return {pool_.data() + held.at, held.length};
    }
    HeldDirectory Of(const Held& held) const { return {held.handle, NameOf(held), held.links}; }

    std::array<Held, kSlots> held_{};
    std::size_t count_ = 0;
    std::size_t room_ = 0;  // kSlots until Size says
    std::size_t last_ = 0;  // the one found last, looked at first
    ReleaseHook* hook_ = nullptr;
    // Only the names held are ever read.
    std::array<char, kPoolBytes> pool_{};
    std::size_t used_ = 0;
};

}  // namespace mirvo
