// The built program, run in a temporary directory of its own, for the tests
// that are built knowing where it is (MIRVO_BINARY, as the program sees
// itself).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "E2eHelpers.h"

namespace mirvo::testing {

inline const std::string kBinary = MIRVO_BINARY;

#ifdef _WIN32
// Runs the program with arguments in dir: stdout and stderr bytes, exit
// status.
inline Outcome Mirvo(const TempDir& dir, const std::vector<std::string>& arguments,
                     int timeoutSeconds = 30) {
    return RunIn(dir.Path(), kBinary, arguments, timeoutSeconds);
}
#else
// Runs the program with arguments in dir, setup run in the child before exec
// (limits, signals, credentials): stdout and stderr bytes, exit status.
inline Outcome Mirvo(const TempDir& dir, const std::vector<std::string>& arguments,
                     const std::function<void()>& setup = {}, int timeoutSeconds = 30) {
    return RunIn(dir.Path(), kBinary, arguments, setup, timeoutSeconds);
}
#endif

}  // namespace mirvo::testing
