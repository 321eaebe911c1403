// mirvo [@transfile] infile [outfile]
#include <array>
#include <string_view>

#include "platform/PosixPlatform.h"
#include "run/Run.h"

int main(int argc, char** argv) {
    static mirvo::PosixPlatform platform(argc > 0 ? argv[0] : nullptr);
    static mirvo::RunState state;
    // No command takes more than three words; a fourth shows there are more.
    std::array<std::string_view, 4> words{};
    const std::size_t count = mirvo::CommandWords(argc, argv, words);
    return mirvo::RunProgram(platform, state, {words.data(), count});
}
