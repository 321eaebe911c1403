/*
 * Draws a single status line on standard error and redraws it as blocks are read or files are
 * finished. Each report passes cheap tests first, then a look at the clock, and only then is text
 * formatted and written. The time of the last drawing and whether a line is on the screen are
 * shared state: they space out the redraws and let clearing do nothing when no line is there.
 */
#include "run/Progress.h"

#include <cstdio>

#include "stream/StreamState.h"

namespace mirvo {

namespace {

// The clock is looked at once in this many full blocks (1 MB), and after
// every short read, which a slow source gives.
constexpr std::uint64_t kBlocksPerLook = 128;

// Erases from the cursor to the end of the line, after a carriage return.
constexpr std::string_view kClearLine = "\r\x1b[K";

// A count of bytes as people read it: 123 B, 45.6 KB, 7.8 GB.
void PutBytes(char* out, std::size_t size, std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Steps are of 1000, not 1024: 999 stays in bytes and 45600 becomes 45.6 KB. The second
    // condition stops at the last unit, however large the value.
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    if (unit == 0) {
        std::snprintf(out, size, "%llu B", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(out, size, "%.1f %s", value, kUnits[unit]);
    }
}

}  // namespace

Progress::Progress(Platform& platform, bool shown, std::uint64_t totalBytes)
    : platform_(platform), shown_(shown), total_(totalBytes) {
    // A run that shows nothing never asks for the time.
    if (shown_) start_ = drawnAt_ = platform_.Milliseconds();
}

// A true answer also records the time as that of the last drawing, so ask only when ready to draw.
bool Progress::Due() {
    const std::uint64_t now = platform_.Milliseconds();
    if (now - start_ < kProgressAfterMilliseconds) return false;
    // The spacing applies only while a line is on the screen; after Clear the next report may draw
    // at once.
    if (drawn_ && now - drawnAt_ < kProgressEveryMilliseconds) return false;
    drawnAt_ = now;
    return true;
}

void Progress::Draw(std::string_view text) {
    char line[192];
    const int n =
        std::snprintf(line, sizeof line, "%.*smirvo: %.*s", static_cast<int>(kClearLine.size()),
                      kClearLine.data(), static_cast<int>(text.size()), text.data());
    if (n <= 0) return;
    // snprintf returns the length the whole text would have had, so a cut line is limited to the
    // 191 characters that are in the buffer.
    static_cast<void>(platform_.WriteStandardError({line, static_cast<std::size_t>(n) < sizeof line
                                                              ? static_cast<std::size_t>(n)
                                                              : sizeof line - 1}));
    drawn_ = true;
}

void Progress::Read(std::size_t bytes) {
    if (!shown_) return;
    bytes_ += bytes;
    ++blocks_;
    if (bytes == 0) return;
    // blocks_ counts short reads too, so the looks at the clock fall on every 128th read of either
    // kind.
    if (bytes == kBlockSize && blocks_ % kBlocksPerLook != 0) return;
    if (!Due()) return;
    char done[32];
    PutBytes(done, sizeof done, bytes_);
    char text[160];
    // An unknown size, or a file that has grown past its size at the start, shows the bytes alone.
    // This also keeps total_ - bytes_ from wrapping below zero.
    if (total_ > 0 && bytes_ <= total_) {
        char all[32];
        PutBytes(all, sizeof all, total_);
        const std::uint64_t elapsed = platform_.Milliseconds() - start_;
        // Assumes the speed so far goes on: 10000 ms for 25 of 100 bytes gives 10000 * 75 / 25 /
        // 1000 = 30 seconds, shown as 0:30. Multiplying first keeps the precision of the integer
        // division.
        const std::uint64_t left = bytes_ == 0 ? 0 : elapsed * (total_ - bytes_) / bytes_ / 1000;
        std::snprintf(text, sizeof text, "%s of %s (%llu%%), %llu:%02llu left", done, all,
                      static_cast<unsigned long long>(bytes_ * 100 / total_),
                      static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
    } else {
        std::snprintf(text, sizeof text, "%s", done);
    }
    Draw(text);
}

void Progress::Files(std::size_t done, std::size_t total) {
    // The order matters: Due reads the clock and would fail to hold back a run whose start was
    // never set.
    if (!shown_ || !Due()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%zu of %zu files", done, total);
    Draw(text);
}

void Progress::Clear() {
    if (!drawn_) return;
    static_cast<void>(platform_.WriteStandardError(kClearLine));
    drawn_ = false;
}

// An explicit request wins over both quiet and a standard error that is no terminal.
bool ShowsProgress(Platform& platform, bool asked, bool quiet) {
    return asked || (!quiet && platform.StandardErrorIsTerminal());
}

}  // namespace mirvo
