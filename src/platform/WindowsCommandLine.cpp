#include "platform/WindowsCommandLine.h"

#include <windows.h>

#include <algorithm>

namespace mirvo {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The program's name ends at the first blank outside quotes; returns where
// the words after it start.
std::size_t SkipProgramName(std::wstring_view line) {
    bool quoted = false;
    std::size_t at = 0;
    while (at < line.size()) {
        const wchar_t c = line[at];
        if (c == L'"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        }
        ++at;
    }
    return at;
}

}  // namespace

std::size_t CommandLineWords::Split(std::wstring_view line, std::span<std::string_view> words) {
    line = line.substr(0, std::min(line.size(), kMaxCommandLine));
    std::size_t at = SkipProgramName(line);
    std::size_t count = 0;
    std::size_t textUsed = 0;
    while (count < words.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) break;
        // A word is never longer than the line it comes from, so word_ and
        // text_ hold every word of a line of kMaxCommandLine units.
        std::size_t length = 0;
        const auto put = [&](wchar_t c) { word_[length++] = c; };
        bool quoted = false;
        while (at < line.size()) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                for (std::size_t i = 0; i < backslashes / 2; ++i) put(L'\\');
                if (backslashes % 2 == 1) {
                    put(L'"');
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    put(L'"');
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
                continue;
            }
            for (std::size_t i = 0; i < backslashes; ++i) put(L'\\');
            if (at == line.size() || (!quoted && IsBlank(line[at]))) break;
            put(line[at++]);
        }
        // A lone surrogate, which no name can hold, becomes U+FFFD.
        const int bytes =
            length == 0
                ? 0
                : WideCharToMultiByte(CP_UTF8, 0, word_.data(), static_cast<int>(length),
                                      text_.data() + textUsed,
                                      static_cast<int>(text_.size() - textUsed), nullptr, nullptr);
        words[count++] = std::string_view(text_.data() + textUsed, static_cast<std::size_t>(bytes));
        textUsed += static_cast<std::size_t>(bytes);
    }
    return count;
}

}  // namespace mirvo
