// How far a long run has come, as one line on a terminal redrawn in place:
// the bytes read (with the share and the time left, for a file of known
// size), or the files done of all under -i and --check. Shown on standard
// error once a run has gone on for about a second, when that is a terminal
// and the run is not quiet, or wherever --progress asks for it; the line is
// cleared at the end and before any message of the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Platform.h"
#include "stream/BlockWatcher.h"

namespace mirvo {

// A run shorter than this shows nothing, and the line is redrawn no more
// often.
inline constexpr std::uint64_t kProgressAfterMilliseconds = 1000;
inline constexpr std::uint64_t kProgressEveryMilliseconds = 200;

class Progress final : public BlockWatcher {
   public:
    // shown: whether this run shows progress at all. totalBytes: the size
    // of infile, 0 when unknown.
    Progress(Platform& platform, bool shown, std::uint64_t totalBytes = 0);

    void Read(std::size_t bytes) override;
    // Under -i and --check: done files of total are done.
    void Files(std::size_t done, std::size_t total);
    // Takes the line off the terminal, if it is there.
    void Clear();

   private:
    bool Due();
    void Draw(std::string_view text);

    Platform& platform_;
    bool shown_;
    std::uint64_t total_;
    std::uint64_t bytes_ = 0;
    std::uint64_t blocks_ = 0;
    std::uint64_t start_ = 0;
    std::uint64_t drawnAt_ = 0;
    bool drawn_ = false;
};

// Whether a run with these options shows progress: --progress, or else
// standard error a terminal and no -q.
bool ShowsProgress(Platform& platform, bool asked, bool quiet);

}  // namespace mirvo
