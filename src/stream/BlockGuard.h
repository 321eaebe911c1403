// A look at each block of infile before the pass translates it, for a run
// that may leave a file alone once it sees what the file holds.
#pragma once

#include <cstdint>
#include <span>

namespace mirvo {

class BlockGuard {
   public:
    // The next block of infile, as read; false ends the pass before the
    // block is translated, as the end of infile would.
    virtual bool Look(std::span<const std::uint8_t> block) = 0;

   protected:
    ~BlockGuard() = default;
};

}  // namespace mirvo
