// mirvo [@transfile] infile [outfile], on Windows: the words come from the
// process's own UTF-16 command line, not from the C runtime's argv, and the
// wildcards of the names of -i and --check are expanded here, as the C
// runtime would.
#include <array>
#include <string_view>

#include "platform/WindowsPlatform.h"
#include "platform/WindowsWildcards.h"
#include "run/Options.h"
#include "run/Run.h"

int main() {
    static mirvo::WindowsPlatform platform;
    static mirvo::RunState state;
    static mirvo::WildcardExpansion expansion;
    // Every word of the longest command line: each takes at least one
    // character and a blank.
    static std::array<std::string_view, mirvo::kMaxCommandLine / 2 + 1> words{};
    const std::span<const std::string_view> given(words.data(), platform.CommandWords(words));
    return mirvo::RunProgram(
        platform, state, expansion.Expand(given, mirvo::FirstFileWord(given), mirvo::IsOptionWord));
}
