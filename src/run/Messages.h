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
    // A quiet run writes no notes, only the lines that tell of a failure.
    Messages(Platform& platform, bool toStandardError, bool quiet = false)
        : platform_(platform), toStandardError_(toStandardError), quiet_(quiet) {}

    // Writes the texts as one line. A control byte (below 0x20, and 0x7F) is
    // shown as a caret and the byte XOR 0x40, so that no name can move the
    // cursor or end the line early; bytes from 0x80 up are shown as they are.
    void Line(std::initializer_list<std::string_view> texts) const {
        Line(std::span<const std::string_view>(texts.begin(), texts.size()));
    }
    void Line(std::span<const std::string_view> texts) const;
    // A line that tells how the run goes, not of a failure.
    void Note(std::initializer_list<std::string_view> texts) const {
        if (!quiet_) Line(texts);
    }

    // The line that reports a failed file call, naming the file and giving
    // the system's reason. Returns the exit status of such a run, 1.
    int Report(const IoFailure& failure) const;

private:
    Platform& platform_;
    bool toStandardError_;
    bool quiet_;
};

}  // namespace mirvo
