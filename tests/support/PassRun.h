// One translating pass over the fake platform, carried out a chosen way, as
// the tests and the fuzz targets hold the ways against each other: infile
// "in" through the table into "out", and what outfile and the calls show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "stream/PassHooks.h"

namespace mirvo::testing {

struct PassOutcome {
    bool opened = false;  // both files were opened
    std::string out;
    std::vector<std::size_t> writes;
    int reads = 0;
    // The first failure of the pass or the close.
    std::optional<IoFailure> failure;

    bool Failed() const { return failure.has_value(); }
    bool operator==(const PassOutcome&) const = default;
};

// platform holds "in" and any failures asked for; state is as large as the
// program's, so the caller keeps it out of the stack.
inline PassOutcome RunPassWay(FakePlatform& platform, StreamState& state,
                              const TranslationTable& table, PassKind kind) {
    PassOutcome outcome;
    const OpenOutcome opened = OpenFiles(platform, state, {"in"}, {"out"});
    if (!opened.Opened()) {
        outcome.failure = opened.failure;
        return outcome;
    }
    outcome.opened = true;
    outcome.failure = TranslateStreamWith(platform, state, table, kind);
    const std::optional<IoFailure> closing = CloseFiles(platform, state);
    if (!outcome.failure) outcome.failure = closing;
    outcome.out = platform.Contents("out");
    outcome.writes = platform.writeSizes["out"];
    outcome.reads = platform.calls[Call::Read];
    return outcome;
}

}  // namespace mirvo::testing
