// A plain model of the transfile rules, written with std::string and no
// fixed storage, for the tests and the fuzz targets to hold the loader and
// the shipped tables against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::fuzz {

constexpr std::size_t kLineCapacity = 255;
constexpr std::size_t kEntryCapacity = 50;

inline std::uint8_t ModelCaret(std::uint8_t c) {
    if (c == ' ' || c == '_') return '^';
    if (c == '?') return 0x7F;
    return static_cast<std::uint8_t>(c & 0x1F);
}

struct ModelLine {
    std::uint8_t source = 0;
    std::string replacement;  // decoded, not yet cut to an entry
};

// One line's text, without its line end and already cut to a line's capacity.
inline std::optional<ModelLine> ModelParseLine(std::string_view text) {
    if (text.empty()) return std::nullopt;
    ModelLine line;
    if (text[0] == '^') {
        if (text.size() < 2) return std::nullopt;
        line.source = ModelCaret(static_cast<std::uint8_t>(text[1]));
    } else {
        line.source = static_cast<std::uint8_t>(text[0]);
    }
    const std::size_t blank = text.find(' ');
    std::string_view field = blank == std::string_view::npos ? "" : text.substr(blank + 1);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '^' && i + 1 < field.size()) {
            line.replacement +=
                static_cast<char>(ModelCaret(static_cast<std::uint8_t>(field[++i])));
        } else {
            line.replacement += field[i];
        }
    }
    return line;
}

// The table a whole transfile gives.
inline std::array<std::string, 256> ModelLoad(std::string_view file) {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) table[b] = std::string(1, static_cast<char>(b));
    const std::size_t end = std::min(file.find('\x1a'), file.size());
    // Without a CR before the end, LF ends the lines.
    const char lineEndByte = file.substr(0, end).find('\r') == std::string_view::npos ? '\n' : '\r';
    std::size_t pos = 0;
    while (pos < end) {
        const std::size_t cr = file.substr(0, end).find(lineEndByte, pos);
        const std::size_t lineEnd = cr == std::string_view::npos ? end : cr;
        const std::string_view text = file.substr(pos, std::min(lineEnd - pos, kLineCapacity));
        pos = lineEnd;
        if (cr != std::string_view::npos) {
            ++pos;
            if (lineEndByte == '\r' && pos < end && file[pos] == '\n') ++pos;
        }
        if (const std::optional<ModelLine> line = ModelParseLine(text)) {
            table[line->source] = line->replacement.substr(0, kEntryCapacity);
        }
    }
    return table;
}

}  // namespace mirvo::fuzz
