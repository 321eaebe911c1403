#include "stream/Stream.h"

#include "stream/BlockPasses.h"

#include <algorithm>
#include <cstring>

namespace mirvo {

namespace {

bool FlushOut(Platform& platform, StreamState& state) {
    if (state.fill == 0 || state.writeFailed) return !state.writeFailed;
    const bool ok = WriteOut(platform, state, {state.OutBuffer.data(), state.fill});
    state.fill = 0;
    return ok;
}

// One read of a whole block into InBuffer; false at the end or on failure.
bool ReadBlock(Platform& platform, StreamState& state) {
    const ReadCount read = platform.Read(state.infile, state.InBuffer);
    if (read.error != 0 && !state.failure) {
        state.failure = IoFailure{IoOperation::Read, state.infileName, read.error};
    }
    state.BytesRead = read.error == 0 ? read.count : 0;
    state.BufPos = 0;
    return state.BytesRead > 0;
}

// The plain loop, entry by entry.
void TranslateByteByByte(Platform& platform, StreamState& state, const TranslationTable& table) {
    std::uint8_t b = 0;
    while (!state.writeFailed && NextByte(platform, state, b)) {
        if (!AppendBytes(platform, state, table.Slot(b), table.Length(b))) return;
        // A device receives every entry as soon as it is complete.
        if (state.outfileIsDevice) FlushOut(platform, state);
    }
}

// The fastest way for a table of this plan into a file.
PassKind ChooseFromPlan(const blockpass::PassPlan& plan) {
    const auto fits = [&plan](PassKind kind) { return blockpass::Fits(kind, plan); };
    if (plan.identity) return PassKind::Copy;
    if (plan.singleBytes) return fits(PassKind::ByteRanges) ? PassKind::ByteRanges : PassKind::ByteMap;
    if (fits(PassKind::SqueezeSimd)) return PassKind::SqueezeSimd;
    if (plan.atMostOne) return PassKind::Squeeze;
    if (fits(PassKind::Runs)) return PassKind::Runs;
    return fits(PassKind::Slots16) ? PassKind::Slots16 : PassKind::Slots64;
}

std::optional<IoFailure> TranslateWithPlan(Platform& platform, StreamState& state,
                                           const TranslationTable& table,
                                           const blockpass::PassPlan& plan, PassKind kind) {
    if (state.outfileIsDevice || !blockpass::Fits(kind, plan)) kind = PassKind::PerByte;
    if (kind == PassKind::PerByte) {
        TranslateByteByByte(platform, state, table);
        return state.failure;
    }
    // The same reads as NextByte makes: one per block, a new one only when
    // the current block is used up.
    while (!state.writeFailed) {
        if (state.BufPos >= state.BytesRead && !ReadBlock(platform, state)) break;
        if (!blockpass::TranslateBlock(kind, plan, platform, state, table)) break;
        state.BufPos = state.BytesRead;
    }
    return state.failure;
}

// Opens infile, or takes standard input as it is.
Opened OpenInfile(Platform& platform, const StreamFile& infile) {
    if (infile.isStandardStream) return {platform.StandardInput(), 0};
    return platform.OpenForReading(infile.name);
}

}  // namespace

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
    if (state.BufPos >= state.BytesRead && !ReadBlock(platform, state)) return false;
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

bool WriteOut(Platform& platform, StreamState& state, std::span<const std::uint8_t> bytes) {
    const int error = platform.WriteAll(state.outfile, bytes);
    if (error == 0) return true;
    state.writeFailed = true;
    if (!state.failure) state.failure = IoFailure{IoOperation::Write, state.outfileName, error};
    return false;
}

std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                         const TranslationTable& table) {
    const blockpass::PassPlan plan = blockpass::PlanPass(table);
    return TranslateWithPlan(platform, state, table, plan, ChooseFromPlan(plan));
}

bool PassFits(PassKind kind, const TranslationTable& table) {
    return blockpass::Fits(kind, blockpass::PlanPass(table));
}

PassKind ChoosePass(const TranslationTable& table) {
    return ChooseFromPlan(blockpass::PlanPass(table));
}

std::optional<IoFailure> TranslateStreamWith(Platform& platform, StreamState& state,
                                             const TranslationTable& table, PassKind kind) {
    return TranslateWithPlan(platform, state, table, blockpass::PlanPass(table), kind);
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
