// mirvo [@transfile] infile [outfile], on Windows: the words come from the
// process's own UTF-16 command line, not from the C runtime's argv.
#include <array>
#include <string_view>

#include "platform/WindowsPlatform.h"
#include "run/Run.h"

int main() {
    static mirvo::WindowsPlatform platform;
    static mirvo::RunState state;
    // No command takes more than three words; a fourth shows there are more.
    std::array<std::string_view, 4> words{};
    const std::size_t count = platform.CommandWords(words);
    return mirvo::RunProgram(platform, state, {words.data(), count});
}
