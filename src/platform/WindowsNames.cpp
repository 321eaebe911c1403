/*
 * Classifies and reshapes UTF-16 names by their text, before they are opened. ParsePipeName is the
 * base: IsPipeNamespace and IsStreamName call it, so a colon inside a pipe's name is not taken for
 * a stream. HasEntryTooLong and IsStreamName also depend on IsVerbatimName. Returned views point
 * into the caller's name and live no longer than it does. ToExtendedLength alone changes its
 * argument, and IsDeviceName alone has the system resolve a name.
 */
#include "platform/WindowsNames.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace mirvo {

namespace {

bool IsSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsWordPipe(std::wstring_view word) {
    constexpr std::wstring_view kPipe = L"pipe";
    if (word.size() != kPipe.size()) return false;
    for (std::size_t i = 0; i < kPipe.size(); ++i) {
        const wchar_t c = word[i] >= L'A' && word[i] <= L'Z' ? word[i] - L'A' + L'a' : word[i];
        if (c != kPipe[i]) return false;
    }
    return true;
}

// Host names are one name in any letter case.
bool SameHost(std::wstring_view a, std::wstring_view b) {
    // Without the empty check, two empty names would count as one host.
    return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsThisMachine(std::wstring_view host, std::span<const std::wstring_view> machineNames) {
    for (const std::wstring_view local : {L".", L"?", L"localhost", L"127.0.0.1"}) {
        if (SameHost(host, local)) return true;
    }
    return std::any_of(machineNames.begin(), machineNames.end(),
                       [host](std::wstring_view local) { return SameHost(host, local); });
}

}  // namespace

PipeName ParsePipeName(std::wstring_view name, std::span<const std::wstring_view> machineNames) {
    if (name.size() < 2 || !IsSlash(name[0]) || !IsSlash(name[1])) return {};
    std::size_t at = 2;
    while (at < name.size() && !IsSlash(name[at])) ++at;
    const std::wstring_view host = name.substr(2, at - 2);
    if (host.empty() || at == name.size()) return {};
    const std::size_t word = at + 1;
    at = word;
    while (at < name.size() && !IsSlash(name[at])) ++at;
    if (!IsWordPipe(name.substr(word, at - word)) || at + 1 >= name.size()) return {};
    return {true, IsThisMachine(host, machineNames), host, name.substr(at + 1)};
}

bool IsPipeNamespace(std::wstring_view name) {
    if (ParsePipeName(name).isPipe) return true;
    // The namespace itself: \\HOST\pipe, with or without a slash after it.
    while (!name.empty() && IsSlash(name.back())) name.remove_suffix(1);
    // A made-up NAME lets ParsePipeName judge the rest: \\.\pipe becomes \\.\pipe\x. Only isPipe
    // leaves the expression, since the views die with the temporary string.
    return name.size() >= 4 && IsWordPipe(name.substr(name.size() - 4)) &&
           ParsePipeName(std::wstring(name) + L"\\x").isPipe;
}

// A name of nothing but dots and blanks, ".." included, comes back empty.
std::wstring_view WithoutTrailingDotsAndBlanks(std::wstring_view name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.remove_suffix(1);
    return name;
}

bool HasEntryTooLong(std::wstring_view name) {
    // A drive-relative name, C:name, names the entry name.
    if (name.size() >= 2 && name[1] == L':') name.remove_prefix(2);
    if (!IsVerbatimName(name)) name = WithoutTrailingDotsAndBlanks(name);
    std::size_t run = 0;
    for (const wchar_t c : name) {
        run = IsSlash(c) ? 0 : run + 1;
        // An entry of 255 units passes; the 256th unit in a row without a slash ends the search.
        if (run > kMaxEntryUnits) return true;
    }
    return false;
}

bool IsVerbatimName(std::wstring_view name) {
    return name.size() >= 4 && name[0] == L'\\' && name[1] == L'\\' &&
           (name[2] == L'?' || name[2] == L'.') && name[3] == L'\\';
}

std::size_t ToExtendedLength(std::span<wchar_t> buffer, std::size_t length) {
    const std::wstring_view name(buffer.data(), length);
    const bool share = name.starts_with(L"\\\\");
    const std::wstring_view prefix = share ? L"\\\\?\\UNC\\" : L"\\\\?\\";
    // A share's own two backslashes are replaced by the prefix.
    const std::size_t kept = share ? 2 : 0;
    // C:\a grows from 4 units to 8; \\S\X from 5 to 5 - 2 + 8 = 11, as \\?\UNC\S\X.
    const std::size_t extended = length - kept + prefix.size();
    if (extended + 1 > buffer.size()) return 0;
    // The ranges overlap, hence memmove, and the name must move before the prefix is written over
    // its start.
    std::memmove(buffer.data() + prefix.size(), buffer.data() + kept,
                 (length - kept) * sizeof(wchar_t));
    std::memcpy(buffer.data(), prefix.data(), prefix.size() * sizeof(wchar_t));
    buffer[extended] = L'\0';
    return extended;
}

bool IsStreamName(std::wstring_view name) {
    if (ParsePipeName(name).isPipe) return false;
    const std::size_t separator = name.find_last_of(L"\\/");
    std::wstring_view last =
        separator == std::wstring_view::npos ? name : name.substr(separator + 1);
    // A drive comes first in a name, or after \\?\ or \\.\.
    const std::size_t start = separator == std::wstring_view::npos ? 0 : separator + 1;
    // Elsewhere a letter and colon are no drive: C:a.txt has no stream, but dir\C:a.txt has one.
    const bool first = start == 0 || (start == 4 && IsVerbatimName(name));
    if (first && last.size() >= 2 && last[1] == L':' &&
        ((last[0] >= L'A' && last[0] <= L'Z') || (last[0] >= L'a' && last[0] <= L'z'))) {
        last.remove_prefix(2);
    }
    return last.find(L':') != std::wstring_view::npos;
}

bool IsDeviceName(std::wstring_view entry) {
    // The system's own rule, which has changed between versions (NUL.txt):
    // a device's full name is \\.\NAME wherever it is asked for.
    std::array<wchar_t, kMaxEntryUnits + 2> name{};
    std::array<wchar_t, kMaxEntryUnits + 16> full{};
    if (entry.empty() || entry.size() > kMaxEntryUnits) return false;
    std::copy(entry.begin(), entry.end(), name.begin());
    const DWORD units =
        GetFullPathNameW(name.data(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A result that does not fit in full counts as no device.
    return units > 0 && units < full.size() &&
           std::wstring_view(full.data(), units).starts_with(L"\\\\.\\");
}

}  // namespace mirvo
