// The directories a run over many files holds open, by the names the files
// gave them: files of one directory share its handle, however their names
// come in turn.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

// When the room is used up, every one is let go and the holding starts anew.
class HeldDirectories {
   public:
    // The directory named so, held open: the one held already under that
    // name, or a new one; its name as held stays valid until the next Hold.
    Opened Hold(Platform& platform, std::string_view name, std::string_view& held);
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
    };
    std::string_view NameOf(const Held& held) const {
        return {pool_.data() + held.at, held.length};
    }

    std::array<Held, kSlots> held_{};
    std::size_t count_ = 0;
    std::size_t last_ = 0;  // the one found last, looked at first
    // Only the names held are ever read.
    std::array<char, kPoolBytes> pool_{};
    std::size_t used_ = 0;
};

}  // namespace mirvo
