// The block reader and the translated writer: infile is read in blocks of
// 8192 bytes and every byte's table entry is appended to outfile through an
// 8192-byte buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
// spare bytes, so that the pass may copy a whole table slot at any fill
// position below kBlockSize in one fixed-size copy; the spare bytes are never
// written out as such.
inline constexpr std::size_t kOutSlack = TranslationTable::kSlot;

// A file of the pass: its name, and whether it is the standard input or
// output, read or written through that descriptor itself.
struct StreamFile {
    std::string_view name;
    bool isStandardStream = false;
};

struct StreamState {
    FileHandle infile = kNoFile;
    FileHandle outfile = kNoFile;
    std::string_view infileName;
    std::string_view outfileName;
    bool outfileIsDevice = false;
    // Set once a write of outfile has failed: nothing more is written, so
    // that outfile holds exactly the bytes the system accepted, in order.
    bool writeFailed = false;
    // The first failed read or write of the pass.
    std::optional<IoFailure> failure;
    std::size_t BytesRead = 0;  // bytes of the current block, 0..kBlockSize
    std::size_t BufPos = 0;     // index in InBuffer of the next byte to hand out
    std::size_t fill = 0;       // bytes waiting in OutBuffer, 0..kBlockSize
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

// The next byte of infile, reading a new block when the current one is used
// up; false at the end of infile or when a read fails.
bool NextByte(Platform& platform, StreamState& state, std::uint8_t& b);

// Appends the entry of every byte of infile to outfile. Stops at the first
// failed read or write and returns it.
[[nodiscard]] std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                                       const TranslationTable& table);

// Closes infile, then writes out what OutBuffer holds and closes outfile.
// Both are closed whatever fails; the first failure is returned.
[[nodiscard]] std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state);

// Writes bytes to outfile; false, with the failure recorded in the state,
// when the system refuses them. Every write of the pass goes through here.
bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes);

// Appends bytes to OutBuffer, writing each full block; false once a write
// has failed. Exposed for the pass's variants and their tests.
bool AppendBytes(Platform& platform, StreamState& state, const std::uint8_t* bytes,
                 std::size_t count);

// The ways of carrying out the pass. Every one gives outfile the same bytes in
// the same writes as PerByte, the plain loop; the others use what the table
// knows of itself to do a block's work in fewer steps. Each needs a table of
// its kind (PassFits), and all but PerByte are for an outfile that is a file:
// a device takes every entry as soon as it is complete, so it always gets
// the plain loop.
enum class PassKind {
    PerByte,      // NextByte and one append per entry
    Copy,         // the identity: blocks are passed on whole
    ByteMap,      // every entry one byte: a block goes through the 256-byte map
    ByteRanges,   // every entry one byte, the changed ones in a few ranges that
                  // share one offset each: 16 bytes a step
    Squeeze,      // every entry 0 or 1 byte
    SqueezeSimd,  // every entry itself or empty, only a few empty: 16 bytes a step
    Runs,         // only a few bytes do not map to themselves: the runs of the
                  // others are copied whole
    Slots16,      // no entry longer than 16 bytes: one 16-byte copy per byte
    Slots64,      // any table: one slot copy per byte
};

inline constexpr PassKind kPassKinds[] = {
    PassKind::PerByte,     PassKind::Copy,        PassKind::ByteMap,
    PassKind::ByteRanges,  PassKind::Squeeze,     PassKind::SqueezeSimd,
    PassKind::Runs,        PassKind::Slots16,     PassKind::Slots64,
};

// Whether the pass may be carried out this way for this table on this
// machine.
bool PassFits(PassKind kind, const TranslationTable& table);

// The fastest way for this table into a file.
PassKind ChoosePass(const TranslationTable& table);

// TranslateStream carried out the given way; a kind that does not fit the
// table, and any kind for a device, falls back to PerByte.
[[nodiscard]] std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                                           const TranslationTable& table,
                                                           PassKind kind);

}  // namespace mirvo
