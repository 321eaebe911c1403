// The command line of a Windows program is one string; this splits it into
// words exactly as the C runtime's startup code splits it into argv, so that
// a name is the same word in mirvo as in any other console program.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace mirvo {

// The longest command line Windows passes to a program, in UTF-16 units.
inline constexpr std::size_t kMaxCommandLine = 32767;

class CommandLineWords {
   public:
    // Splits line and fills words with the words after the program's name,
    // as UTF-8 views into this object's storage, as many as words holds;
    // returns that count. The rules:
    //  - the program's name runs to the first blank or tab outside double
    //    quotes; quotes in it only group, and a backslash is an ordinary
    //    character there;
    //  - words are separated by blanks and tabs outside double quotes;
    //  - 2n backslashes before a double quote give n backslashes and the
    //    quote groups; 2n+1 give n backslashes and a literal quote;
    //    backslashes before anything else are literal;
    //  - inside quotes, two double quotes give one literal quote.
    // A line longer than kMaxCommandLine is split up to that length.
    std::size_t Split(std::wstring_view line, std::span<std::string_view> words);

   private:
    // One UTF-16 unit becomes at most 3 UTF-8 bytes (a surrogate pair, 2
    // units, becomes 4).
    std::array<wchar_t, kMaxCommandLine + 1> word_{};
    std::array<char, 3 * kMaxCommandLine + 1> text_{};
};

}  // namespace mirvo
