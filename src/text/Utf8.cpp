#include "text/Utf8.h"

namespace mirvo {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // The second byte's range is narrowed where the lead byte alone would
    // allow an overlong form, a surrogate (U+D800 to U+DFFF) or a code point
    // past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
    }
    return length;
}

bool IsUtf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = Utf8CharacterLength(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::string_view FirstBytesWholeCharacters(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes || !IsUtf8(s)) return s.substr(0, maxBytes);
    std::size_t cut = maxBytes;
    // In well-formed UTF-8 a character starts at every byte that is no
    // continuation byte.
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(s[cut]))) --cut;
    return s.substr(0, cut);
}

std::string_view FirstCharacters(std::string_view s, std::size_t count) {
    if (!IsUtf8(s)) return s.substr(0, count);
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end < s.size(); ++i) {
        end += Utf8CharacterLength(s.substr(end));
    }
    return s.substr(0, end);
}

}  // namespace mirvo
