// The block reader and the translated writer: infile is read in blocks of
// 8192 bytes and every byte's table entry is appended to outfile through an
// 8192-byte buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "table/TranslationTable.h"

namespace mirvo {

inline constexpr std::size_t kBlockSize = 8192;

// OutBuffer holds up to kBlockSize bytes waiting for outfile; a file gets
// them in writes of exactly kBlockSize bytes, and the remainder at close. An
// entry that crosses the end of the block is split: its first bytes complete
// the block and the rest start the next one. Behind the block lie kOutSlack
// spare bytes, so that the pass may, at any fill position below kBlockSize,
// put out a window of up to 32 input bytes whole, each with an entry of up to
// 50 bytes copied as a whole 64-byte slot, before it looks at the fill again:
// 32 * 50 + 64 + 32 = 1696 bytes at most, rounded up. The spare bytes are
// never written out as such.
inline constexpr std::size_t kOutSlack = 2048;

// A file of the pass: its name, and whether it is the standard input or
// output, read or written through that descriptor itself.
struct StreamFile {
    std::string_view name;
    bool isStandardStream = false;
};

// The state of the pass. Its members are named as the program's own things,
// capitalised, as InBuffer, OutBuffer, BytesRead and BufPos always were.
struct StreamState {
    FileHandle Infile = kNoFile;
    FileHandle Outfile = kNoFile;
    std::string_view InfileName;
    std::string_view OutfileName;
    // A character device gets, before each read of infile, all that the last
    // read translated to, so that a terminal sees each line once it is typed.
    bool OutfileIsDevice = false;
    // Set once a write of outfile has failed: nothing more is written, so
    // that outfile holds exactly the bytes the system accepted, in order.
    bool WriteFailed = false;
    // For a regular file: a read that delivers less than a block has reached
    // the end, and no read is made to be told so.
    bool InfileEndsAtShortRead = false;
    bool InfileAtEnd = false;
    // The first failed read or write of the pass.
    std::optional<IoFailure> Failure;
    std::size_t BytesRead = 0;  // bytes of the current block, 0..kBlockSize
    std::size_t BufPos = 0;     // index in InBuffer of the next byte to hand out
    std::size_t Fill = 0;       // bytes waiting in OutBuffer, 0..kBlockSize
    alignas(64) std::array<std::uint8_t, kBlockSize> InBuffer{};
    alignas(64) std::array<std::uint8_t, kBlockSize + kOutSlack> OutBuffer{};
};

// How opening the two files ended: both open, a failure, or a refusal
// because both lead to one regular file. Only when both are open does
// anything stay open.
struct [[nodiscard]] OpenOutcome {
    std::optional<IoFailure> failure;
    bool sameFile = false;

    bool Opened() const { return !failure && !sameFile; }
};

// Opens infile for reading and then creates outfile; a standard stream is
// taken as it is, never opened by name. outfile is not touched when infile
// cannot be opened or when both lead to the same regular file.
OpenOutcome OpenFiles(Platform& platform, StreamState& state, StreamFile infile,
                      StreamFile outfile);

// Appends the entry of every byte of infile to outfile. Stops at the first
// failed read or write and returns it.
[[nodiscard]] std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                                       const TranslationTable& table);

// Closes infile, then writes out what OutBuffer holds and closes outfile.
// Both are closed whatever fails; the first failure is returned.
[[nodiscard]] std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state);

}  // namespace mirvo
