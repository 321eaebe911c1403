// What the in-place tests over the fake platform share: a local unix2pc
// table, the line said of it, and the replacements left behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FakePlatform.h"

namespace mirvo::testing {

inline constexpr std::string_view kUnix2pc = "^J ^M^J\r\n";
// Said of a table in the current directory by every in-place run, quiet or
// not.
inline const std::string kLocal = "Using local translation file.\r\n";

// A fake platform with unix2pc.XL in its current directory.
inline FakePlatform WithTable() {
    FakePlatform platform;
    platform.AddFile("unix2pc.XL", std::string(kUnix2pc));
    return platform;
}

// The names of replacements the fake holds: none may be left after a run.
inline std::vector<std::string> Replacements(const FakePlatform& platform) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : platform.files) {
        if (name.find(".mirvo-partial-") != std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace mirvo::testing
