#include "run/Messages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mirvo {

namespace {

std::string_view Wording(IoOperation operation) {
    switch (operation) {
        case IoOperation::Open: return "Cannot open file: ";
        case IoOperation::Create: return "Cannot create file: ";
        case IoOperation::Read: return "Read error in file: ";
        case IoOperation::Write: return "Write error in file: ";
        case IoOperation::Close: return "Cannot close file: ";
    }
    return "File error: ";
}

}  // namespace

void WriteLine(Platform& platform, std::initializer_list<std::string_view> texts) {
    std::array<char, 1024> line{};
    std::size_t length = 0;
    const auto add = [&](std::string_view text) {
        const std::size_t n = std::min(text.size(), line.size() - kLineEnd.size() - length);
        std::memcpy(line.data() + length, text.data(), n);
        length += n;
    };
    for (const std::string_view text : texts) add(text);
    std::memcpy(line.data() + length, kLineEnd.data(), kLineEnd.size());
    length += kLineEnd.size();
    platform.WriteStandardOutput({line.data(), length});
}

void ReportFileError(Platform& platform) {
    const PendingIoError& pending = platform.Pending();
    WriteLine(platform, {Wording(pending.Operation()), pending.File(), " (",
                         std::strerror(pending.Error()), ")"});
    platform.Pending().Clear();
}

}  // namespace mirvo
