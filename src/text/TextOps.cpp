/*
 * Cuts strings at a pattern, after leading blanks or at path separators. Text results are copies,
 * while path parts are views that live only as long as the caller's string.
 */
#include "text/TextOps.h"

namespace mirvo {

namespace {
constexpr char kBlank = ' ';

bool EndsDirectory(char c) {
    return c == '\\' || c == ':' || c == '/';
}
}  // namespace

Text AfterFirst(const Text& s, const Text& pattern) {
    const std::string_view text = s.View();
    if (text.empty()) return {};
    const std::size_t at = text.find(pattern.View());
    if (at == std::string_view::npos) return {};
    return Text::FirstBytesOf(text.substr(at + pattern.Length()));
}

Text TrimLeading(const Text& s) {
    std::string_view text = s.View();
    while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
    return Text::FirstBytesOf(text);
}

PathParts SplitPath(std::string_view path) {
    std::size_t d = path.size();
    while (d > 0 && !EndsDirectory(path[d - 1])) --d;
    const std::string_view rest = path.substr(d);
    // The search starts behind the directory, so dots in directory names do not count, and the
    // first dot wins: "a.b/c.tar.gz" gives "a.b/", "c" and ".tar.gz".
    const std::size_t dot = rest.find('.');
    const std::size_t e = dot == std::string_view::npos ? rest.size() : dot;
    return {path.substr(0, d), rest.substr(0, e), rest.substr(e)};
}

}  // namespace mirvo
