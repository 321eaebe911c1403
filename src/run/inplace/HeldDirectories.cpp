#include "run/inplace/HeldDirectories.h"

#include <algorithm>

namespace mirvo {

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

}  // namespace mirvo
