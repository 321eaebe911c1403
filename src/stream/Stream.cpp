#include "stream/Stream.h"

#include "stream/Buffers.h"
#include "stream/Kernels.h"
#include "stream/PassPlan.h"

namespace mirvo {

namespace {

// Opens infile, or takes standard input as it is.
Opened OpenInfile(Platform& platform, const StreamFile& infile) {
    if (infile.isStandardStream) return {platform.StandardInput(), 0};
    return platform.OpenForReading(infile.name);
}

// An infile whose server sends its bytes once (a named pipe): outfile is
// opened first, without emptying it, so that whatever can fail about it has
// failed before the connection takes the server's bytes. When infile then
// fails, an outfile made for the run is removed and any other is left as it
// was.
OpenOutcome OpenServedInfile(Platform& platform, StreamState& state, StreamFile infile,
                             StreamFile outfile) {
    Result<Unemptied> opened{{platform.StandardOutput(), false}, 0};
    if (!outfile.isStandardStream) opened = platform.OpenUnemptied(outfile.name);
    if (opened.error != 0) return {IoFailure{IoOperation::Create, outfile.name, opened.error}};
    const Unemptied& out = opened.value;
    const auto letGo = [&] {
        // Nothing was written; failures to close or remove change nothing.
        if (outfile.isStandardStream) return;
        static_cast<void>(out.created ? platform.Discard(out.file, outfile.name)
                                      : platform.Close(out.file));
    };
    const Opened in = platform.OpenForReading(infile.name);
    if (in.file == kNoFile) {
        letGo();
        return {IoFailure{IoOperation::Open, infile.name, in.error}};
    }
    const Sameness sameness = platform.CompareFiles(in.file, out.file);
    const int emptied =
        sameness != Sameness::Different || outfile.isStandardStream ? 0 : platform.Empty(out.file);
    if (sameness != Sameness::Different || emptied != 0) {
        static_cast<void>(platform.Close(in.file));
        letGo();
        if (sameness != Sameness::Different) return {std::nullopt, sameness};
        return {IoFailure{IoOperation::Create, outfile.name, emptied}};
    }
    state.Files.Infile = in.file;
    state.Files.Outfile = out.file;
    state.Files.OutfileIsDevice = platform.IsCharacterDevice(state.Files.Outfile);
    return {};
}

}  // namespace

OpenOutcome OpenFiles(Platform& platform, StreamState& state, StreamFile infile,
                      StreamFile outfile) {
    StartPass(state, {.InfileName = infile.name, .OutfileName = outfile.name});
    if (!infile.isStandardStream && !outfile.isStandardStream &&
        platform.CompareNames(infile.name, outfile.name) == Sameness::Same) {
        return {std::nullopt, Sameness::Same};
    }
    if (!infile.isStandardStream && platform.ConnectsToServer(infile.name)) {
        return OpenServedInfile(platform, state, infile, outfile);
    }
    const Opened in = OpenInfile(platform, infile);
    if (in.file == kNoFile) return {IoFailure{IoOperation::Open, infile.name, in.error}};
    const Sameness sameness = outfile.isStandardStream
                                  ? platform.CompareFiles(in.file, platform.StandardOutput())
                                  : platform.CompareWithName(in.file, outfile.name);
    Opened out;
    if (sameness == Sameness::Different) {
        // Standard input lends outfile no permission bits: a new one gets the
        // usual default.
        const FileHandle model = infile.isStandardStream ? kNoFile : in.file;
        out = outfile.isStandardStream ? Opened{platform.StandardOutput(), 0}
                                       : platform.CreateOrEmptyLike(outfile.name, model);
    }
    if (sameness != Sameness::Different || out.file == kNoFile) {
        // Nothing was read; a failure to let go of infile changes nothing.
        static_cast<void>(platform.Close(in.file));
        if (sameness != Sameness::Different) return {std::nullopt, sameness};
        return {IoFailure{IoOperation::Create, outfile.name, out.error}};
    }
    state.Files.Infile = in.file;
    state.Files.Outfile = out.file;
    state.Files.OutfileIsDevice = platform.IsCharacterDevice(state.Files.Outfile);
    return {};
}

void StartPass(StreamState& state, const PassFiles& files) {
    state.Files = files;
    state.WriteFailed = false;
    state.InfileAtEnd = false;
    state.Failure.reset();
    state.BytesRead = 0;
    state.BufPos = 0;
    state.Fill = 0;
    state.Scratch.pairPass = {};
}

PassChoice ChoosePass(const TranslationTable& table) {
    PassChoice choice;
    choice.plan = PlanPass(table);
    choice.kernel = ChooseKernel(choice.plan, RunCpu());
    return choice;
}

std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                         const TranslationTable& table) {
    return TranslateStream(platform, state, table, ChoosePass(table));
}

std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                         const TranslationTable& table, const PassChoice& choice) {
    TranslateWith({choice.plan, table, platform, state}, choice.kernel);
    return state.Failure;
}

std::optional<IoFailure> CountStream(Platform& platform, StreamState& state,
                                     const PassChoice& choice, ChangeCount& count) {
    const std::array<std::uint8_t, 256>& changes = choice.plan.changedClass;
    ForEachBlock(platform, state, [&](std::span<const std::uint8_t> in) {
        std::uint64_t changed = 0;
        for (const std::uint8_t b : in) changed += changes[b];
        count.changed += changed;
        count.bytes += in.size();
        return true;
    });
    return state.Failure;
}

std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state) {
    std::optional<IoFailure> failure;
    const auto close = [&](Channel& file, std::string_view name) {
        if (file == kNoFile) return;
        const int error = platform.Close(file);
        if (error != 0 && !failure) failure = IoFailure{IoOperation::Close, name, error};
        file = kNoFile;
    };
    close(state.Files.Infile, state.Files.InfileName);
    // A last write that failed lost bytes of outfile; a failed close of
    // infile, which was only read, lost none: the write is the one told.
    if (state.Files.Outfile != kNoFile && !FlushOutBuffer(platform, state)) failure = state.Failure;
    close(state.Files.Outfile, state.Files.OutfileName);
    return failure;
}

}  // namespace mirvo
