/*
 * Hands out the system's own part of the help as views of constant text, which stay valid for the
 * whole run: no words, and a few example lines.
 */
#include <iterator>

#include "platform/SystemHelp.h"

namespace mirvo {

namespace {

constexpr std::string_view kExamples[] = {
    "  cmd | mirvo @pc2unix - | less      as a filter",
    "  find . -name '*.txt' -print0 | xargs -0 -r mirvo --check @unix2pc",
    "  find . -name '*.txt' -print0 | xargs -0 -r mirvo -q -i @unix2pc",
    "                                     every .txt file of a tree: what would",
    "                                     change, then in place",
    "",
    "See mirvo(1) for the table format, the messages and the exit status.",
};

// The blank line counts too: seven entries now, and one past the limit stops the build.
static_assert(std::size(kExamples) <= kMaxSystemHelpExamples);

}  // namespace

std::span<const std::string_view> SystemHelpWords() {
    return {};
}

std::span<const std::string_view> SystemHelpExamples() {
    return kExamples;
}

}  // namespace mirvo
