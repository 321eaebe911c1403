// The files a run has made, so that a later name that leads to one of them
// is known: translating it again would apply the table twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace mirvo {

// The files made, by an identity that lasts: device and inode, and the size
// and change time the file had once in place. An inode freed by a rename
// and taken by a file made since (by another run, an editor) is then no file
// of this run: its change time is its own. It takes room for every file of
// the run at its start, a few dozen bytes a file, as the argument list
// itself does.
class MadeFiles {
   public:
    // Room for files files at least; what was held is forgotten.
    void Reserve(std::size_t files);
    void Add(const FileFacts& made);
    bool Holds(const FileFacts& file) const;

   private:
    struct Slot {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;  // 0 for an empty slot
        std::uint64_t size = 0;
        FileTime changed;

        bool Is(const FileFacts& file) const {
            return inode == file.inode && device == file.device && size == file.size &&
                   changed == file.changed;
        }
    };
    void Put(const Slot& slot);
    std::size_t Home(const FileFacts& file) const;

    // A power of two, kept at most three quarters full, so that linear
    // probing stays short.
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace mirvo
