#include "run/Messages.h"

#include <array>

namespace mirvo {

namespace {

std::string_view Wording(IoOperation operation) {
    switch (operation) {
        case IoOperation::Open: return "Cannot open file: ";
        case IoOperation::Create: return "Cannot create file: ";
        case IoOperation::Read: return "Read error in file: ";
        case IoOperation::Write: return "Write error in file: ";
        case IoOperation::Close: return "Cannot close file: ";
        case IoOperation::Replace: return "Cannot replace file: ";
        case IoOperation::Remove: return "Cannot remove file: ";
        case IoOperation::SetTimes: return "Cannot set the times of file: ";
    }
    return "File error: ";
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void Messages::Line(std::span<const std::string_view> texts) const {
    // A long name goes out in several writes; most lines take one.
    std::array<char, 1024> line{};
    std::size_t length = 0;
    const auto flush = [&] {
        if (toStandardError_) {
            platform_.WriteStandardError({line.data(), length});
        } else {
            platform_.WriteStandardOutput({line.data(), length});
        }
        length = 0;
    };
    const auto put = [&](char c) {
        if (length == line.size()) flush();
        line[length++] = c;
    };
    for (const std::string_view text : texts) {
        for (const char c : text) {
            if (IsControl(static_cast<unsigned char>(c))) {
                put('^');
                put(static_cast<char>(c ^ 0x40));
            } else {
                put(c);
            }
        }
    }
    for (const char c : kLineEnd) put(c);
    flush();
}

int Messages::Report(const IoFailure& failure) const {
    Line({Wording(failure.operation), failure.file, " (", platform_.Reason(failure.error), ")"});
    return 1;
}

}  // namespace mirvo
