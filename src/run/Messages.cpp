/*
 * Turns the texts of a message into one line of escaped bytes and sends it to standard output or
 * standard error, whichever the object was made for. A failed file call is first put into words
 * and then takes the same path as other lines. That path escapes the texts into a fixed buffer,
 * adds the line end as it is and flushes what remains. A write that fails does not stop the later
 * ones; it only turns the result false.
 */
#include "run/Messages.h"

#include <algorithm>
#include <array>

#include "text/Utf8.h"

namespace mirvo {

namespace {

std::string_view Wording(IoOperation operation) {
    switch (operation) {
        case IoOperation::Open: return "Cannot open file: ";
        case IoOperation::Create:
        case IoOperation::CreateReplacement: return "Cannot create file: ";
        case IoOperation::Read: return "Read error in file: ";
        case IoOperation::Write: return "Write error in file: ";
        case IoOperation::Close: return "Cannot close file: ";
        case IoOperation::Replace: return "Cannot replace file: ";
        case IoOperation::Remove: return "Cannot remove file: ";
        case IoOperation::SetTimes: return "Cannot set the times of file: ";
        case IoOperation::Sync: return "Cannot sync file: ";
        case IoOperation::RandomName: return "No random name for the replacement of file: ";
    }
    // Reached by a value that no case above names.
    return "File error: ";
}

bool IsC0Control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}
bool IsC1Byte(unsigned char c) {
    return c >= 0x80 && c <= 0x9F;
}

}  // namespace

bool Messages::Write(std::span<const std::string_view> texts, std::string_view lineEnd) const {
    // A long name goes out in several writes; most lines take one.
    std::array<char, 1024> line{};
    std::size_t length = 0;
    bool written = true;
    const auto flush = [&] {
        const std::string_view bytes(line.data(), length);
        // The write comes before the test of written, so the rest of a line is still tried after a
        // failed part.
        const bool ok = toStandardError_ ? platform_.WriteStandardError(bytes)
                                         : platform_.WriteStandardOutput(bytes);
        written = written && ok;
        length = 0;
    };
    const auto put = [&](char c) {
        // Flushing before the store keeps length inside the buffer. A character or an escape may
        // therefore be split between two writes.
        if (length == line.size()) flush();
        line[length++] = c;
    };
    const auto putHex = [&](unsigned char c) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (const char e : {'\\', 'x', kDigits[c >> 4], kDigits[c & 0x0F]}) put(e);
    };
    for (std::string_view text : texts) {
        while (!text.empty()) {
            const auto c = static_cast<unsigned char>(text[0]);
            // A length of 0 marks a byte that belongs to no character. It is handled alone and
            // stepped over as one byte, without which the loop would never end.
            const std::size_t n = c < 0x80 ? 1 : Utf8CharacterLength(text);
            if (IsC0Control(c)) {
                put('^');
                // For example 0x1B gives 0x5B, shown as ^[, and 0x7F gives 0x3F, shown as ^?.
                put(static_cast<char>(c ^ 0x40));
            } else if (n == 2 && c == 0xC2 && IsC1Byte(static_cast<unsigned char>(text[1]))) {
                putHex(c);
                putHex(static_cast<unsigned char>(text[1]));
            } else if (n == 0 && IsC1Byte(c)) {
                putHex(c);
            } else {
                for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i) put(text[i]);
            }
            text.remove_prefix(std::max<std::size_t>(n, 1));
        }
    }
    // The line end bypasses the escaping, which would turn CR LF into ^M^J.
    for (const char c : lineEnd) put(c);
    flush();
    return written;
}

bool Messages::Failure(const IoFailure& failure) const {
    return Line(
        {Wording(failure.operation), failure.file, " (", platform_.Reason(failure.error), ")"});
}

}  // namespace mirvo
