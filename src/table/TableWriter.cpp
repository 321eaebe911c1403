#include "table/TableWriter.h"

namespace mirvo {

namespace {

constexpr char kCaret = '^';
constexpr std::uint8_t kLastCaretCode = 0x1E;
constexpr std::uint8_t kDelete = 0x7F;

// Appends b in caret notation where it needs it. A line has room for the
// longest entry (kMaxWrittenLine), so no append is refused.
void AppendByte(WrittenLine& line, std::uint8_t b) {
    if (b == static_cast<std::uint8_t>(kCaret)) {
        line.TryAppend("^_");
    } else if (b == kDelete) {
        line.TryAppend("^?");
    } else if (b <= kLastCaretCode) {
        const char pair[] = {kCaret, static_cast<char>(b | 0x40)};
        line.TryAppend({pair, 2});
    } else {
        const char byte = static_cast<char>(b);
        line.TryAppend({&byte, 1});
    }
}

}  // namespace

WrittenLine RenderTableLine(const TranslationTable& table, std::uint8_t b) {
    WrittenLine line;
    if (table.MapsToItself(b)) return line;
    AppendByte(line, b);
    const std::string_view entry = table.Lookup(b);
    if (!entry.empty()) {
        line.TryAppend(" ");
        for (const char c : entry) AppendByte(line, static_cast<std::uint8_t>(c));
    }
    line.TryAppend("\r\n");
    return line;
}

bool CanWriteEntry(const TranslationTable& table, std::uint8_t b) {
    return table.MapsToItself(b) || !table.Lookup(b).starts_with(' ');
}

}  // namespace mirvo
