// UTF-8 as far as names need it: where a character ends, and cutting a name
// without splitting one.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvo {

// The length of the well-formed UTF-8 character at the front of s (1 for an
// ASCII byte, 2 to 4 otherwise), or 0 when s is empty or does not start with
// one: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, or a sequence cut short.
std::size_t Utf8CharacterLength(std::string_view s);

// Whether all of s is well-formed UTF-8.
bool IsUtf8(std::string_view s);

// The first bytes of s, at most maxBytes of them. When s is well-formed UTF-8
// the cut falls at the end of the last whole character within maxBytes;
// bytes of any other kind are cut at maxBytes exactly.
std::string_view FirstBytesWholeCharacters(std::string_view s, std::size_t maxBytes);

// The first count characters of s when s is well-formed UTF-8, and its first
// count bytes otherwise; all of s when it is shorter.
std::string_view FirstCharacters(std::string_view s, std::size_t count);

}  // namespace mirvo
