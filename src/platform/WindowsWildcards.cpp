/*
 * Replaces command-line words that hold wildcards with the names of the files they match, and
 * passes other words through unchanged. Expand walks the words in order and hands each pattern to
 * AppendMatches, which searches the folder, sorts the names and stores them as UTF-8 in one shared
 * pool. Results are kept as offsets until the pool is complete, and only then turned into views.
 */
#include "platform/WindowsWildcards.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/WindowsNames.h"

namespace mirvo {

namespace {

// Where the last part of a word starts: after its last slash, backslash or
// drive colon.
std::size_t LastPart(std::string_view word) {
    const std::size_t separator = word.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// A wildcard counts only in the last part: src\*.c is a pattern, but a*\b.c is not, nor is
// \\?\C:\*.c, whose first question mark stands before the last separator.
bool IsPattern(std::string_view word) {
    const std::size_t last = LastPart(word);
    return word.find_first_of("*?", last) != std::string_view::npos &&
           word.substr(0, last).find_first_of("*?") == std::string_view::npos;
}

std::wstring WideOf(std::string_view text) {
    // UTF-8 never turns into more UTF-16 units than it has bytes, so this room is enough. Invalid
    // UTF-8 converts to 0 units and gives an empty string, which AppendMatches refuses.
    std::wstring wide(text.size(), L'\0');
    const int units = text.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                         static_cast<int>(text.size()), wide.data(),
                                                         static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(std::max(units, 0)));
    return wide;
}

bool BeforeIgnoringCase(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size()), TRUE);
    // Names equal but for case (in a case-sensitive folder) keep an order.
    return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
}

}  // namespace

bool WildcardExpansion::AppendMatches(std::string_view pattern) {
    const std::wstring wide = WideOf(pattern);
    if (wide.empty() || IsPipeNamespace(wide)) return false;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoStandard, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    // False leaves the word to Expand, which keeps it as it was given, wildcards and all.
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") names.emplace_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    if (names.empty()) return false;
    std::sort(names.begin(), names.end(), BeforeIgnoringCase);
    const std::string_view given = pattern.substr(0, LastPart(pattern));
    for (const std::wstring& name : names) {
        // A name found in the current directory that would read as an option
        // or a table word goes as .\NAME, the name of that file.
        const bool asWord = given.empty() && (name.front() == L'-' || name.front() == L'@');
        const std::string_view directory = asWord ? std::string_view(".\\") : given;
        const int bytes = WideCharToMultiByte(
            CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) continue;
        // An offset, since a later insertion may move the pool's storage. For src\*.c matching a.c
        // in an empty pool, at is 0 and the length 7: four bytes of directory and three of name.
        const std::size_t at = pool_.size();
        pool_.insert(pool_.end(), directory.begin(), directory.end());
        pool_.resize(pool_.size() + static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                            pool_.data() + at + directory.size(), bytes, nullptr, nullptr);
        found_.push_back({{}, at, pool_.size() - at, true});
    }
    return true;
}

std::span<const std::string_view> WildcardExpansion::Expand(std::span<const std::string_view> words,
                                                            std::size_t first,
                                                            bool (*keep)(std::string_view word)) {
    found_.clear();
    pool_.clear();
    words_.clear();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // Words before first are never expanded, and a word that keep accepts stays literal; a
        // null keep accepts none.
        const bool expands = i >= first && IsPattern(word) && (keep == nullptr || !keep(word));
        if (!expands || !AppendMatches(word)) found_.push_back({word});
    }
    // The pool has stopped growing: the views into it stay valid.
    words_.reserve(found_.size());
    for (const Word& word : found_) {
        words_.push_back(word.found ? std::string_view(pool_.data() + word.at, word.length)
                                    : word.given);
    }
    // The result lasts until the next call, which clears these vectors; words not expanded still
    // point into the caller's text.
    return words_;
}

}  // namespace mirvo
