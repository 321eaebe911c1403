// The guard's findings in words: why a file is left alone, for
// "Not translated: NAME (...)" and "NAME: would be left alone (...)", and
// the warning of a run that translates it all the same.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/Step.h"
#include "stream/guard/FileGuard.h"
#include "text/BoundedString.h"

namespace mirvo {

// A piece of a table's output as a message shows it: control bytes by their
// names (CR LF), text in quotes ("ü"), anything else byte by byte (0xC3
// 0x0A).
void DescribeBytes(std::string_view bytes, BoundedString<255>& into);

// Why the guard held the file back, into into; empty when it did not.
std::string_view WhyHeldBack(const FileGuard& guard, BoundedString<255>& into);

// After a translation to an outfile, of a file that -i would leave alone: a
// line on standard error that says why, "Warning: NAME looks translated
// already: CR LF at offset 1"; standard input is named so.
void WarnOfHeldBack(Platform& platform, Reporter& report, std::string_view infile,
                    bool isStandardInput, const FileGuard& guard);

}  // namespace mirvo
