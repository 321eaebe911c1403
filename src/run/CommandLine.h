// The command line: mirvo [@transfile] infile [outfile].
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "text/BoundedString.h"

namespace mirvo {

using FileName = BoundedString<79>;

// The three names of a run. transfile holds the table file's full name once
// the command line is settled.
struct RunNames {
    FileName transfile;
    FileName infile;
    FileName outfile;
};

// The words of the command line: every argument that holds at least one byte
// above 0x20, exactly as delivered; empty and blank arguments are dropped.
// Returns the number of words placed in words.
std::size_t CommandWords(int argc, const char* const* argv, std::span<std::string_view> words);

// Settles the three names, testing that infile and the table file exist.
// Returns nothing when the run goes on; otherwise the run stops with the
// returned exit status, its message already written.
std::optional<int> ParseCommandLine(Platform& platform, std::span<const std::string_view> words,
                                    RunNames& names);

// ---- mirvo --show [@transfile], a first wiring of the table inspector ----
// words are those after "--show". Sets names.transfile to the table file's
// full name, found as a run finds it, with the messages on standard error.
// Returns nothing when the table is found; otherwise 1, its message written.
std::optional<int> FindShownTable(Platform& platform, std::span<const std::string_view> words,
                                  RunNames& names);
// ---- end of the first wiring ----

// The usage screen, CR LF line ends.
void WriteUsage(Platform& platform);

}  // namespace mirvo
