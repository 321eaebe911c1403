#include "stream/Stream.h"

#include <algorithm>
#include <cstring>

#include "stream/BlockPasses.h"
#include "stream/PassHooks.h"
#include "stream/PassOutput.h"

namespace mirvo {

namespace {

bool FlushOut(Platform& platform, StreamState& state) {
    if (state.fill == 0 || state.writeFailed) return !state.writeFailed;
    const bool ok = WriteOut(platform, state, {state.OutBuffer.data(), state.fill});
    state.fill = 0;
    return ok;
}

// The plain loop, entry by entry.
void TranslateByteByByte(Platform& platform, StreamState& state, const TranslationTable& table) {
    std::uint8_t b = 0;
    while (NextByte(platform, state, b)) {
        if (!AppendBytes(platform, state, table.Slot(b), table.Length(b))) return;
    }
}

// The fastest way that fits a table of this plan, the processor-specific
// ones first where they fit.
PassKind ChooseFromPlan(const PassPlan& plan) {
    const auto fits = [&plan](PassKind kind) { return blockpass::Fits(kind, plan); };
    if (plan.identity) return PassKind::Copy;
    if (plan.singleBytes) return fits(PassKind::ByteRanges) ? PassKind::ByteRanges : PassKind::ByteMap;
    if (fits(PassKind::SqueezeSimd)) return PassKind::SqueezeSimd;
    if (plan.atMostOne) return PassKind::Squeeze;
    if (fits(PassKind::Runs)) return PassKind::Runs;
    // Where at least half the bytes stay, text is mostly made of them.
    if (plan.specialCount <= 128) {
        return fits(PassKind::ScanAvx2) ? PassKind::ScanAvx2 : PassKind::Scan;
    }
    return fits(PassKind::Slots16) ? PassKind::Slots16 : PassKind::Slots64;
}

void TranslateWithPlan(Platform& platform, StreamState& state, const TranslationTable& table,
                       const PassPlan& plan, PassKind kind) {
    if (!blockpass::Fits(kind, plan)) kind = PassKind::PerByte;
    if (kind == PassKind::PerByte) {
        TranslateByteByByte(platform, state, table);
        return;
    }
    // The same reads as NextByte makes: one per block, a new one only when
    // the current block is used up.
    while (!state.writeFailed) {
        if (state.BufPos >= state.BytesRead && !ReadIn(platform, state)) return;
        if (!blockpass::TranslateBlock(kind, plan, platform, state, table)) return;
        state.BufPos = state.BytesRead;
    }
}

}  // namespace

bool ReadIn(Platform& platform, StreamState& state) {
    // A device takes what the last read gave before the next read waits for
    // more.
    if (state.outfileIsDevice && !FlushOut(platform, state)) return false;
    const long count = platform.ReadBlock(state.infile, state.InBuffer);
    state.BytesRead = count > 0 ? static_cast<std::size_t>(count) : 0;
    state.BufPos = 0;
    return state.BytesRead > 0;
}

bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes) {
    if (state.writeFailed) return false;
    state.writeFailed = !platform.WriteBlock(state.outfile, bytes);
    return !state.writeFailed;
}

std::size_t WriteFullBlock(Platform& platform, StreamState& state, std::size_t fill) {
    if (!WriteOut(platform, state, {state.OutBuffer.data(), kBlockSize})) {
        state.fill = 0;
        return kWriteFailed;
    }
    const std::size_t rest = fill - kBlockSize;
    std::memmove(state.OutBuffer.data(), state.OutBuffer.data() + kBlockSize, rest);
    return rest;
}

OpenResult OpenFiles(Platform& platform, StreamState& state, std::string_view infile,
                     std::string_view outfile) {
    state = StreamState{};
    state.infile = platform.OpenForReading(infile);
    if (state.infile == kNoFile) return OpenResult::Failed;
    if (platform.IsSameFile(state.infile, outfile)) {
        platform.Close(state.infile);
        state.infile = kNoFile;
        return OpenResult::SameFile;
    }
    state.outfile = platform.CreateOrEmpty(outfile);
    if (state.outfile == kNoFile) {
        platform.Close(state.infile);
        state.infile = kNoFile;
        return OpenResult::Failed;
    }
    state.outfileIsDevice = platform.IsCharacterDevice(state.outfile);
    return OpenResult::Opened;
}

bool NextByte(Platform& platform, StreamState& state, std::uint8_t& b) {
    if (state.BufPos >= state.BytesRead && !ReadIn(platform, state)) return false;
    b = state.InBuffer[state.BufPos++];
    return true;
}

bool AppendBytes(Platform& platform, StreamState& state, const std::uint8_t* bytes,
                 std::size_t count) {
    while (count > 0) {
        const std::size_t n = std::min(count, kBlockSize - state.fill);
        std::memcpy(state.OutBuffer.data() + state.fill, bytes, n);
        state.fill += n;
        bytes += n;
        count -= n;
        if (state.fill == kBlockSize && !FlushOut(platform, state)) return false;
    }
    return true;
}

void TranslateStream(Platform& platform, StreamState& state, const TranslationTable& table) {
    const PassPlan plan = PlanPass(table);
    TranslateWithPlan(platform, state, table, plan, ChooseFromPlan(plan));
}

bool PassFits(PassKind kind, const TranslationTable& table) {
    return blockpass::Fits(kind, PlanPass(table));
}

PassKind ChoosePass(const TranslationTable& table) { return ChooseFromPlan(PlanPass(table)); }

void TranslateStreamWith(Platform& platform, StreamState& state, const TranslationTable& table,
                         PassKind kind) {
    TranslateWithPlan(platform, state, table, PlanPass(table), kind);
}

void CloseFiles(Platform& platform, StreamState& state) {
    if (state.infile != kNoFile) platform.Close(state.infile);
    state.infile = kNoFile;
    if (state.outfile != kNoFile) {
        FlushOut(platform, state);
        platform.Close(state.outfile);
    }
    state.outfile = kNoFile;
}

}  // namespace mirvo
