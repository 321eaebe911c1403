// The one runner of a translating pass over the fake platform, for the unit
// tests and the fuzz targets: opens infile and outfile, translates with the
// kernel the program chooses or with a given one, closes, and returns what
// outfile and the calls show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FakePlatform.h"
#include "stream/Kernels.h"
#include "stream/Stream.h"

namespace mirvo::testing {

struct PassOutcome {
    bool opened = false;    // both files were opened
    bool sameFile = false;  // refused: both are one file
    std::string out;
    std::vector<std::size_t> writes;
    int reads = 0;
    // The first failure of the open, the pass or the close.
    std::optional<IoFailure> failure;
    // Nothing was stored past the end of OutBuffer, into what lies behind
    // the pass's state.
    bool stayedInState = true;

    bool Failed() const { return failure.has_value(); }
    bool operator==(const PassOutcome&) const = default;
};

// The names outlive the pass, as the run's names do: a failure holds its
// file's name.
struct PassFiles {
    std::string_view infile = "in";
    std::string_view outfile = "out";
    // Unset: the kernel the program chooses.
    std::optional<Kernel> kernel{};
};

// The pass's state, as large as the program's, so kept out of the stack, with
// a guard behind it that shows a store past OutBuffer.
struct GuardedState {
    static constexpr std::uint8_t kGuard = 0xA5;
    StreamState state;
    std::array<std::uint8_t, 4096> guard;
};

inline GuardedState& TheGuardedState() {
    static GuardedState guarded;
    return guarded;
}

// platform holds infile and any failures asked for.
inline PassOutcome RunPass(FakePlatform& platform, const TranslationTable& table,
                           const PassFiles& files = {}) {
    GuardedState& guarded = TheGuardedState();
    guarded.guard.fill(GuardedState::kGuard);
    StreamState& state = guarded.state;
    PassOutcome outcome;
    const OpenOutcome opened = OpenFiles(platform, state, {files.infile}, {files.outfile});
    outcome.opened = opened.Opened();
    outcome.sameFile = opened.sameness == Sameness::Same;
    outcome.failure = opened.failure;
    if (!outcome.opened) return outcome;
    outcome.failure = files.kernel ? TranslateStreamWith(platform, state, table, *files.kernel)
                                   : TranslateStream(platform, state, table);
    const std::optional<IoFailure> closing = CloseFiles(platform, state);
    if (!outcome.failure) outcome.failure = closing;
    outcome.out = platform.Contents(std::string(files.outfile));
    outcome.writes = platform.writeSizes[std::string(files.outfile)];
    outcome.reads = platform.calls[Call::Read];
    for (const std::uint8_t b : guarded.guard) {
        outcome.stayedInState = outcome.stayedInState && b == GuardedState::kGuard;
    }
    return outcome;
}

// What the fake platform gives one pass: infile's bytes, how its reads come,
// whether outfile is a device, and the calls that fail: the nth call of its
// kernel fails with error after storing `stored` bytes.
struct PassFailure {
    Call call;
    int nth;
    int error;
    std::size_t stored;
};

struct PassInput {
    std::string bytes;
    std::size_t readLimit = SIZE_MAX;
    std::vector<std::size_t> readSizes{};  // the first reads' sizes
    bool device = false;
    std::vector<PassFailure> failures{};
};

// One kernel's pass from "in" to "out" on a fake platform of its own.
inline PassOutcome RunKernel(const TranslationTable& table, Kernel kernel, const PassInput& input) {
    FakePlatform platform;
    platform.AddFile("in", input.bytes);
    platform.readLimit = input.readLimit;
    platform.readSizes = input.readSizes;
    if (input.device) platform.devices.insert("out");
    for (const PassFailure& f : input.failures) platform.Fail(f.call, f.nth, f.error, f.stored);
    return RunPass(platform, table, {.kernel = kernel});
}

}  // namespace mirvo::testing
