// Told of each block of infile as the pass reads it, for a run that shows
// how far it has come.
#pragma once

#include <cstddef>

namespace mirvo {

class BlockWatcher {
   public:
    // A block of bytes bytes was read (0 at the end of infile).
    virtual void Read(std::size_t bytes) = 0;

   protected:
    ~BlockWatcher() = default;
};

}  // namespace mirvo
