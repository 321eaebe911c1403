// A failed file call as a value: what was being done, to which file, and the
// system's reason. The step that meets it returns it; the run decides what is
// reported.
#pragma once

#include <string_view>

namespace mirvo {

// CreateReplacement, Replace, Remove, SetTimes, Sync and RandomName are steps
// of replacing a file by its translation.
enum class IoOperation {
    Open,
    Create,
    Read,
    Write,
    Close,
    CreateReplacement,
    Replace,
    Remove,
    SetTimes,
    Sync,        // the data of a replacement, or a directory's entries
    RandomName,  // no random name for a replacement
};

struct IoFailure {
    IoOperation operation = IoOperation::Open;
    // The name as the run holds it; it outlives every step.
    std::string_view file;
    // The code the platform answered with; Platform::Reason gives its words.
    int error = 0;

    bool operator==(const IoFailure&) const = default;
};

}  // namespace mirvo
