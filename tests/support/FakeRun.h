// The whole run over the fake platform, each from a fresh run state.
#pragma once

#include <string_view>
#include <vector>

#include "FakePlatform.h"
#include "run/Run.h"

namespace mirvo::testing {

// The run's state lives in static storage, as the program's does; each run
// starts from a new one.
inline int RunMirvo(FakePlatform& platform, const std::vector<std::string_view>& words) {
    static RunState state;
    state = RunState{};
    return RunProgram(platform, state, words);
}

}  // namespace mirvo::testing
