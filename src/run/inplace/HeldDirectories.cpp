#include "run/inplace/HeldDirectories.h"

#include <algorithm>

namespace mirvo {

namespace {

// The descriptors one file's own steps may hold besides the directories:
// the file, its replacement, the replacement opened again, two directories
// of a walk, one to sync, and a few to spare.
constexpr std::size_t kFileDescriptors = 8;

}  // namespace

void HeldDirectories::Size(std::size_t descriptors) {
    room_ = std::clamp<std::size_t>(
        descriptors > kFileDescriptors ? descriptors - kFileDescriptors : 1, 1, kSlots);
}

std::optional<HeldDirectory> HeldDirectories::Find(std::string_view name) {
    if (count_ > 0 && NameOf(held_[last_]) == name) return Of(held_[last_]);
    for (std::size_t i = 0; i < count_; ++i) {
        if (NameOf(held_[i]) == name) {
            last_ = i;
            return Of(held_[i]);
        }
    }
    return std::nullopt;
}

HeldDirectory HeldDirectories::Keep(Platform& platform, std::string_view name, FileHandle handle,
                                    const LinkOwners& links) {
    if (name.size() > kPoolBytes) {
        static_cast<void>(platform.Close(handle));
        return {};
    }
    if (Full(name.size())) ReleaseAll(platform);
    std::copy(name.begin(), name.end(), pool_.begin() + static_cast<std::ptrdiff_t>(used_));
    held_[count_] = {handle, used_, name.size(), links, false};
    used_ += name.size();
    last_ = count_++;
    return Of(held_[last_]);
}

void HeldDirectories::Renamed(FileHandle handle) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (held_[i].handle == handle) held_[i].renamed = true;
    }
}

void HeldDirectories::ReleaseAll(Platform& platform) {
    if (hook_ != nullptr) hook_->BeforeRelease();
    for (std::size_t i = 0; i < count_; ++i) {
        // Synced once, after the last rename in it while it was held.
        if (held_[i].renamed) {
            if (const int error = platform.SyncDirectory(held_[i].handle);
                error != 0 && hook_ != nullptr) {
                hook_->NotSynced(NameOf(held_[i]).empty() ? "." : NameOf(held_[i]), error);
            }
        }
        // Opened for reading only: letting them go changes nothing.
        static_cast<void>(platform.Close(held_[i].handle));
    }
    count_ = 0;
    last_ = 0;
    used_ = 0;
}

}  // namespace mirvo
