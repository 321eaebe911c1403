// Message lines: each line its texts followed by a line end, on standard
// output, or on standard error in a run whose outfile is standard output.
// The usage screen and the messages of the original command line end in
// CR LF (scripts compare them byte for byte); every other line ends as the
// system's text files do, so that the tools around the program read it.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/LineEnd.h"
#include "platform/Platform.h"

namespace mirvo {

// The line end of the original messages and of a table file.
inline constexpr std::string_view kFormatLineEnd = "\r\n";

class Messages {
   public:
    Messages(Platform& platform, bool toStandardError)
        : platform_(platform), toStandardError_(toStandardError) {}

    // Writes the texts as one line; true when all of it was written. No byte
    // of a name may move the cursor or end the line early, so control bytes
    // are shown escaped: a C0 control (below 0x20) and 0x7F as a caret and
    // the byte XOR 0x40 (^[, ^M, ^?); each byte of a C1 control written in
    // UTF-8 (C2 80 to C2 9F), and a byte 0x80 to 0x9F that is no part of a
    // well-formed UTF-8 character, as \x and two upper-case hexadecimal
    // digits (\xC2\x9B, \x9B). Every other byte, UTF-8 text included, is
    // shown as it is.
    [[nodiscard]] bool Line(std::initializer_list<std::string_view> texts) const {
        return Line(std::span<const std::string_view>(texts.begin(), texts.size()));
    }
    [[nodiscard]] bool Line(std::span<const std::string_view> texts) const {
        return Write(texts, kSystemLineEnd);
    }
    // The same, ended by CR LF: for the usage screen and the original
    // messages only.
    [[nodiscard]] bool FormatLine(std::initializer_list<std::string_view> texts) const {
        return Write(std::span<const std::string_view>(texts.begin(), texts.size()),
                     kFormatLineEnd);
    }

    // The line that reports a failed file call, naming the file and giving
    // the system's reason; true when it was written.
    [[nodiscard]] bool Failure(const IoFailure& failure) const;

   private:
    [[nodiscard]] bool Write(std::span<const std::string_view> texts,
                             std::string_view lineEnd) const;

    Platform& platform_;
    bool toStandardError_;
};

}  // namespace mirvo
