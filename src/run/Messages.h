// Message lines: each line its texts followed by CR LF, on standard output,
// or on standard error in a run whose outfile is standard output.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"

namespace mirvo {

inline constexpr std::string_view kLineEnd = "\r\n";

class Messages {
public:
    Messages(Platform& platform, bool toStandardError)
        : platform_(platform), toStandardError_(toStandardError) {}

    // Writes the texts as one line. A control byte (below 0x20, and 0x7F) is
    // shown as a caret and the byte XOR 0x40, so that no name can move the
    // cursor or end the line early; bytes from 0x80 up are shown as they are.
    void Line(std::initializer_list<std::string_view> texts) const {
        Line(std::span<const std::string_view>(texts.begin(), texts.size()));
    }
    void Line(std::span<const std::string_view> texts) const;

    // The line that reports a failed file call, naming the file and giving
    // the system's reason. Returns the exit status of such a run, 1.
    int Report(const IoFailure& failure) const;

private:
    Platform& platform_;
    bool toStandardError_;
};

}  // namespace mirvo
