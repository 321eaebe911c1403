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

// Opens infile, or takes standard input as it is.
Opened OpenInfile(Platform& platform, const StreamFile& infile) {
    if (infile.isStandardStream) return {platform.StandardInput(), 0};
    return platform.OpenForReading(infile.name);
}

}  // namespace

bool ReadIn(Platform& platform, StreamState& state) {
    // A device takes what the last read gave before the next read waits for
    // more.
    if (state.outfileIsDevice && !FlushOut(platform, state)) return false;
    const ReadCount read = platform.Read(state.infile, state.InBuffer);
    if (read.error != 0 && !state.failure) {
        state.failure = IoFailure{IoOperation::Read, state.infileName, read.error};
    }
    state.BytesRead = read.error == 0 ? read.count : 0;
    state.BufPos = 0;
    return state.BytesRead > 0;
}

bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes) {
    if (state.writeFailed) return false;
    const int error = platform.WriteAll(state.outfile, bytes);
    if (error == 0) return true;
    state.writeFailed = true;
    if (!state.failure) state.failure = IoFailure{IoOperation::Write, state.outfileName, error};
    return false;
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

OpenOutcome OpenFiles(Platform& platform, StreamState& state, StreamFile infile,
                      StreamFile outfile) {
    state = StreamState{};
    state.infileName = infile.name;
    state.outfileName = outfile.name;
    const Opened in = OpenInfile(platform, infile);
    if (in.file == kNoFile) return {IoFailure{IoOperation::Open, infile.name, in.error}, false};
    const bool sameFile = outfile.isStandardStream
                              ? platform.IsSameRegularFile(in.file, platform.StandardOutput())
                              : platform.IsSameRegularFile(in.file, outfile.name);
    Opened out;
    if (!sameFile) {
        out = outfile.isStandardStream ? Opened{platform.StandardOutput(), 0}
                                       : platform.CreateOrEmpty(outfile.name);
    }
    if (sameFile || out.file == kNoFile) {
        // Nothing was read; a failure to let go of infile changes nothing.
        static_cast<void>(platform.Close(in.file));
        if (sameFile) return {std::nullopt, true};
        return {IoFailure{IoOperation::Create, outfile.name, out.error}, false};
    }
    state.infile = in.file;
    state.outfile = out.file;
    state.outfileIsDevice = platform.IsCharacterDevice(state.outfile);
    return {};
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

std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                         const TranslationTable& table) {
    const PassPlan plan = PlanPass(table);
    TranslateWithPlan(platform, state, table, plan, ChooseFromPlan(plan));
    return state.failure;
}

bool PassFits(PassKind kind, const TranslationTable& table) {
    return blockpass::Fits(kind, PlanPass(table));
}

PassKind ChoosePass(const TranslationTable& table) { return ChooseFromPlan(PlanPass(table)); }

std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                             const TranslationTable& table, PassKind kind) {
    TranslateWithPlan(platform, state, table, PlanPass(table), kind);
    return state.failure;
}

std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state) {
    std::optional<IoFailure> failure;
    const auto close = [&](FileHandle& file, std::string_view name) {
        if (file == kNoFile) return;
        const int error = platform.Close(file);
        if (error != 0 && !failure) failure = IoFailure{IoOperation::Close, name, error};
        file = kNoFile;
    };
    close(state.infile, state.infileName);
    if (state.outfile != kNoFile && !FlushOut(platform, state) && !failure) failure = state.failure;
    close(state.outfile, state.outfileName);
    return failure;
}

}  // namespace mirvo
