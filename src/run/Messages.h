// Message lines on standard output: each line its texts followed by CR LF.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

inline constexpr std::string_view kLineEnd = "\r\n";

// Writes the texts as one line, in one write.
void WriteLine(Platform& platform, std::initializer_list<std::string_view> texts);

// The one line that reports the pending file failure, naming the file and
// giving the system's reason; clears the failure.
void ReportFileError(Platform& platform);

}  // namespace mirvo
