#include "run/inplace/MadeFiles.h"

namespace mirvo {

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
            if (slot.inode != 0) Put(slot);
        }
    }
    if (made.inode == 0) return;
    Put({made.device, made.inode, made.size, made.changed});
}

void MadeFiles::Put(const Slot& slot) {
    FileFacts file;
    file.device = slot.device;
    file.inode = slot.inode;
    std::size_t at = Home(file);
    // One slot an inode: a later file of that inode is the one that lasts.
    while (slots_[at].inode != 0) {
        if (slots_[at].inode == slot.inode && slots_[at].device == slot.device) {
            slots_[at] = slot;
            return;
        }
        at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = slot;
    ++used_;
}

bool MadeFiles::Holds(const FileFacts& file) const {
    if (slots_.empty()) return false;
    for (std::size_t at = Home(file); slots_[at].inode != 0; at = (at + 1) & (slots_.size() - 1)) {
        if (slots_[at].inode == file.inode && slots_[at].device == file.device) {
            return slots_[at].Is(file);
        }
    }
    return false;
}

}  // namespace mirvo
