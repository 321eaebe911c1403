// The state of the translating pass: the two files, the two buffers, where
// the pass stands in them, and the kernels' scratch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "stream/BlockGuard.h"
#include "stream/BlockWatcher.h"
#include "stream/PairTable.h"

namespace mirvo {

inline constexpr std::size_t kBlockSize = 8192;

// OutBuffer holds up to kBlockSize bytes waiting for outfile; a file gets
// them in writes of exactly kBlockSize bytes, and the remainder at close. An
// entry that crosses the end of the block is split: its first bytes complete
// the block and the rest start the next one. Behind the block lie kOutSlack
// spare bytes, so that a kernel may, at any fill position below kBlockSize,
// put out a window of up to 32 input bytes whole, each with an entry of up to
// 50 bytes copied as a whole 64-byte slot, before it looks at the fill again:
// 32 * 50 + 64 + 32 = 1696 bytes at most, rounded up. The spare bytes are
// never written out as such.
inline constexpr std::size_t kOutSlack = 2048;

// What kernels keep across the blocks of one pass: the pair table and how
// far its pass has come. The table's 512 KiB are touched only by a pass that
// builds it: until then the union holds nothing of it, so that a new state,
// the run's in static storage as a temporary one, sets none of its bytes;
// and a copy of a state starts its pair pass anew instead of copying the
// table.
struct PassScratch {
    union Pairs {
        char none;
        PairTable table;  // from BuiltPairTable (parts/Pairs.h) on
        constexpr Pairs() : none() {}
    };

    PairPass pairPass;
    Pairs pairs;

    constexpr PassScratch() = default;
    constexpr PassScratch(const PassScratch&) {}
    constexpr PassScratch& operator=(const PassScratch&) {
        pairPass = {};
        return *this;
    }
};

// A file channel of the pass: a handle, kNoFile when none is open. It is
// kept as the handle plus one, so that zero bytes hold no file: a state that
// starts as zero bytes (the run's, in static storage, which the program
// never has to set at start) holds none.
class Channel {
   public:
    constexpr Channel() = default;
    constexpr Channel(FileHandle file) : plusOne_(file + 1) {}
    constexpr operator FileHandle() const { return plusOne_ - 1; }

   private:
    FileHandle plusOne_ = 0;
};

// The two files of a pass, open, and what is known of them: all that a
// pass starts from (StartPass, Stream.h).
struct PassFiles {
    Channel Infile = kNoFile;
    Channel Outfile = kNoFile;
    std::string_view InfileName;
    std::string_view OutfileName;
    // A character device gets, before each read of infile, all that the last
    // read translated to, so that a terminal sees each line once it is typed.
    bool OutfileIsDevice = false;
    // Looks at each block before it is translated (in place), or nothing.
    BlockGuard* Guard = nullptr;
    // Told of each block read (progress on a terminal), or nothing.
    BlockWatcher* Watcher = nullptr;
};

// Its members are named as the program's own things, capitalised: InBuffer,
// OutBuffer, BytesRead, BufPos. StartPass (Stream.h) sets every member but
// the buffers and the pair table: a new member is set there too. OutBuffer
// comes last, so that the slack behind it is the last thing a store past it
// could reach.
struct StreamState {
    PassFiles Files;
    // Set once a write of outfile has failed: nothing more is written, so
    // that outfile holds exactly the bytes the system accepted, in order.
    bool WriteFailed = false;
    // Set once the guard has refused a block: the pass reads no more.
    bool InfileAtEnd = false;
    // The first failed read or write of the pass.
    std::optional<IoFailure> Failure;
    std::size_t BytesRead = 0;  // bytes of the current block, 0..kBlockSize
    std::size_t BufPos = 0;     // index in InBuffer of the next byte to hand out
    std::size_t Fill = 0;       // bytes waiting in OutBuffer, 0..kBlockSize
    PassScratch Scratch;
    alignas(64) std::array<std::uint8_t, kBlockSize> InBuffer{};
    alignas(64) std::array<std::uint8_t, kBlockSize + kOutSlack> OutBuffer{};
};

}  // namespace mirvo
