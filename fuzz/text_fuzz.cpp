// The text helpers on any bytes: SplitPath, AfterFirst, TrimLeading and
// the bounded string's cut, each against the rules it states. The first byte (its low three bits)
// gives the length of a pattern taken from the bytes behind it; the rest is the subject. The whole
// input is also split as a path, however long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "text/TextOps.h"

namespace {

using mirvo::Text;

bool IsSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

bool HasSeparator(std::string_view s) {
    for (const char c : s) {
        if (IsSeparator(c)) return true;
    }
    return false;
}

bool AllBlanks(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

void CheckSplitPath(std::string_view path) {
    const mirvo::PathParts parts = mirvo::SplitPath(path);
    // The three parts are consecutive pieces of the path that cover it.
    FUZZ_CHECK(parts.directory.data() == path.data());
    FUZZ_CHECK(parts.name.data() == path.data() + parts.directory.size());
    FUZZ_CHECK(parts.extension.data() == parts.name.data() + parts.name.size());
    FUZZ_CHECK(parts.directory.size() + parts.name.size() + parts.extension.size() == path.size());
    // The directory runs to the last separator; the extension from the first
    // dot behind it.
    FUZZ_CHECK(parts.directory.empty() || IsSeparator(parts.directory.back()));
    FUZZ_CHECK(!HasSeparator(parts.name) && !HasSeparator(parts.extension));
    FUZZ_CHECK(parts.name.find('.') == std::string_view::npos);
    FUZZ_CHECK(parts.extension.empty() || parts.extension.front() == '.');
}

void CheckAfterFirst(const Text& s, const Text& pattern) {
    const Text result = mirvo::AfterFirst(s, pattern);
    const std::string_view text = s.View();
    FUZZ_CHECK(result.Length() <= s.Length());
    FUZZ_CHECK(text.ends_with(result.View()));
    const std::size_t at = text.find(pattern.View());
    if (text.empty() || at == std::string_view::npos) {
        FUZZ_CHECK(result.Empty());
    } else {
        FUZZ_CHECK(result.View() == text.substr(at + pattern.Length()));
    }
}

void CheckTrims(const Text& s) {
    const std::string_view text = s.View();
    const Text leading = mirvo::TrimLeading(s);
    FUZZ_CHECK(text.ends_with(leading.View()));
    FUZZ_CHECK(leading.Empty() || leading[0] != ' ');
    FUZZ_CHECK(AllBlanks(text.substr(0, text.size() - leading.Length())));

    FUZZ_CHECK(mirvo::TrimLeading(leading) == leading.View());
}

void CheckBoundedString(std::string_view a, std::string_view b) {
    const Text first = Text::FirstBytesOf(a);
    FUZZ_CHECK(first.View() == a.substr(0, Text::kCapacity));
    FUZZ_CHECK(first.CStr()[first.Length()] == '\0');
    Text joined;
    const bool fits = joined.TryAssign({a, b});
    FUZZ_CHECK(fits == (a.size() + b.size() <= Text::kCapacity));
    FUZZ_CHECK(joined.View() == (fits ? std::string(a) + std::string(b) : std::string()));
    FUZZ_CHECK(joined.CStr()[joined.Length()] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckSplitPath(input);
    if (input.empty()) return 0;
    const std::size_t patternLength = std::min<std::size_t>(data[0] & 7, size - 1);
    const std::string_view pattern = input.substr(1, patternLength);
    const std::string_view subject = input.substr(1 + patternLength);
    CheckSplitPath(subject);
    CheckAfterFirst(Text::FirstBytesOf(subject), Text::FirstBytesOf(pattern));
    CheckTrims(Text::FirstBytesOf(subject));
    CheckBoundedString(subject, pattern);
    return 0;
}
