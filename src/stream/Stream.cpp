#include "stream/Stream.h"

#include <algorithm>
#include <cstring>

#include "stream/BlockPasses.h"
#include "stream/PassHooks.h"
#include "stream/PassOutput.h"

namespace mirvo {

namespace {

bool FlushOut(Platform& platform, StreamState& state) {
    if (state.Fill == 0 || state.WriteFailed) return !state.WriteFailed;
    const bool ok = WriteOut(platform, state, {state.OutBuffer.data(), state.Fill});
    state.Fill = 0;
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
    while (!state.WriteFailed) {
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
    if (state.OutfileIsDevice && !FlushOut(platform, state)) return false;
    state.BufPos = 0;
    if (state.InfileAtEnd) {
        state.BytesRead = 0;
        return false;
    }
    const ReadCount read = platform.Read(state.Infile, state.InBuffer);
    if (read.error != 0 && !state.Failure) {
        state.Failure = IoFailure{IoOperation::Read, state.InfileName, read.error};
    }
    state.BytesRead = read.error == 0 ? read.count : 0;
    state.InfileAtEnd = state.InfileEndsAtShortRead && state.BytesRead < state.InBuffer.size();
    return state.BytesRead > 0;
}

bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes) {
    if (state.WriteFailed) return false;
    const int error = platform.WriteAll(state.Outfile, bytes);
    if (error == 0) return true;
    state.WriteFailed = true;
    if (!state.Failure) state.Failure = IoFailure{IoOperation::Write, state.OutfileName, error};
    return false;
}

std::size_t WriteFullBlock(Platform& platform, StreamState& state, std::size_t fill) {
    if (!WriteOut(platform, state, {state.OutBuffer.data(), kBlockSize})) {
        state.Fill = 0;
        return kWriteFailed;
    }
    const std::size_t rest = fill - kBlockSize;
    std::memmove(state.OutBuffer.data(), state.OutBuffer.data() + kBlockSize, rest);
    return rest;
}

OpenOutcome OpenFiles(Platform& platform, StreamState& state, StreamFile infile,
                      StreamFile outfile) {
    state = StreamState{};
    state.InfileName = infile.name;
    state.OutfileName = outfile.name;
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
    state.Infile = in.file;
    state.Outfile = out.file;
    state.OutfileIsDevice = platform.IsCharacterDevice(state.Outfile);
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
        const std::size_t n = std::min(count, kBlockSize - state.Fill);
        std::memcpy(state.OutBuffer.data() + state.Fill, bytes, n);
        state.Fill += n;
        bytes += n;
        count -= n;
        if (state.Fill == kBlockSize && !FlushOut(platform, state)) return false;
    }
    return true;
}

std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                         const TranslationTable& table) {
    const PassPlan plan = PlanPass(table);
    TranslateWithPlan(platform, state, table, plan, ChooseFromPlan(plan));
    return state.Failure;
}

bool PassFits(PassKind kind, const TranslationTable& table) {
    return blockpass::Fits(kind, PlanPass(table));
}

PassKind ChoosePass(const TranslationTable& table) { return ChooseFromPlan(PlanPass(table)); }

std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                             const TranslationTable& table, PassKind kind) {
    TranslateWithPlan(platform, state, table, PlanPass(table), kind);
    return state.Failure;
}

std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state) {
    std::optional<IoFailure> failure;
    const auto close = [&](FileHandle& file, std::string_view name) {
        if (file == kNoFile) return;
        const int error = platform.Close(file);
        if (error != 0 && !failure) failure = IoFailure{IoOperation::Close, name, error};
        file = kNoFile;
    };
    close(state.Infile, state.InfileName);
    if (state.Outfile != kNoFile && !FlushOut(platform, state) && !failure) failure = state.Failure;
    close(state.Outfile, state.OutfileName);
    return failure;
}

}  // namespace mirvo
