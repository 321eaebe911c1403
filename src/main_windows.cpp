// mirvo [@transfile] infile [outfile], on Windows: the words come from the
// process's own UTF-16 command line, not from the C runtime's argv.
#include <array>
#include <string_view>

#include "platform/WindowsPlatform.h"
#include "run/Run.h"

int main() {
    static mirvo::WindowsPlatform platform;
    static mirvo::RunState state;
    // Every word of the longest command line: each takes at least one
    // character and a blank.
    static std::array<std::string_view, mirvo::kMaxCommandLine / 2 + 1> words{};
    const std::size_t count = platform.CommandWords(words);
    return mirvo::RunProgram(platform, state,
                             std::span<const std::string_view>(words.data(), count));
}
