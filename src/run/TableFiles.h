// The table files of one directory: what --list shows, and where the hint
// for a missing table looks for the name that was meant.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

// The table files of one directory, sorted by name, in fixed storage. It
// holds no pointer to a virtual table, so that its storage starts as zero
// bytes (RunState, Run.h).
class TableFiles {
   public:
    // More than any directory of tables holds; names past them are left out.
    static constexpr std::size_t kMaxTables = 1024;
    static constexpr std::size_t kPoolBytes = 32 * 1024;

    // Gathers the files of directory (the current one when empty) whose
    // names end in ".XL" and that a run could open. 0, or the error code
    // when the directory cannot be read.
    int Gather(Platform& platform, std::string_view directory);

    std::string_view Directory() const { return directory_; }
    // The table files' names in the directory, ".XL" included.
    std::span<const std::string_view> Names() const { return {names_.data(), count_}; }
    bool Contains(std::string_view name) const;
    // Some names did not fit and are left out.
    bool Overflowed() const { return overflowed_; }

    // One name the directory holds, as the listing hands it over.
    void Entry(std::string_view name);

   private:
    std::string_view directory_;
    std::array<char, kPoolBytes> pool_{};
    std::size_t used_ = 0;
    std::array<std::string_view, kMaxTables> names_{};
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

}  // namespace mirvo
