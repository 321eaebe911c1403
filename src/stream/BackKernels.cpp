#include "stream/BackKernels.h"

#include <algorithm>
#include <cstring>

#include "stream/Buffers.h"
#include "stream/back/BackStep.h"
#include "stream/back/Portable.h"

#if MIRVO_X86
#include "stream/x86/X86BackKernels.h"
#endif

namespace mirvo {

namespace {

#if MIRVO_X86
#define MIRVO_X86_BLOCK(block) &kernels::x86::block
#else
#define MIRVO_X86_BLOCK(block) nullptr
#endif

#define MIRVO_PORTABLE_BACK_KERNEL(Name, needs, limits, block) \
    BackKernelInfo{BackKernel::Name, #Name, needs, limits, block},
#define MIRVO_X86_BACK_KERNEL(Name, needs, limits, block) \
    BackKernelInfo{BackKernel::Name, #Name, needs, limits, MIRVO_X86_BLOCK(block)},

using namespace kernels;

constexpr BackKernelInfo kInfos[] = {MIRVO_PORTABLE_BACK_KERNELS(MIRVO_PORTABLE_BACK_KERNEL)
                                         MIRVO_X86_BACK_KERNELS(MIRVO_X86_BACK_KERNEL)};

#undef MIRVO_PORTABLE_BACK_KERNEL
#undef MIRVO_X86_BACK_KERNEL
#undef MIRVO_X86_BLOCK

constexpr bool InListOrder() {
    for (std::size_t k = 0; k < std::size(kInfos); ++k) {
        if (kInfos[k].kernel != kBackKernels[k]) return false;
    }
    return std::size(kInfos) == std::size(kBackKernels);
}
static_assert(InListOrder());

constexpr std::uint8_t kMark[] = {0xEF, 0xBB, 0xBF};

// Whether the n bytes at p begin a byte order mark.
bool BeginsMark(const std::uint8_t* p, std::size_t n) {
    return std::memcmp(p, kMark, std::min(n, sizeof kMark)) == 0;
}

// What of bytes (at offset `at` of infile) the carry keeps for the next
// block.
void Carry(BackPass& pass, const std::uint8_t* bytes, std::size_t n, std::uint64_t at) {
    std::memmove(pass.carry.data(), bytes, n);
    pass.carryLength = n;
    pass.carryAt = at;
}

// The byte order mark at the start of infile: how many bytes of block it
// takes, or all of them into the carry while they may still begin one.
std::size_t DropMark(BackPass& pass, std::span<const std::uint8_t> block) {
    if (!BeginsMark(block.data(), block.size())) return 0;
    if (block.size() < sizeof kMark) {
        Carry(pass, block.data(), block.size(), 0);
        return block.size();
    }
    pass.markDropped = true;
    pass.changed = true;
    return sizeof kMark;
}

// The carried bytes and the head of the new block, read back together until
// the step passes into the block; more: whether bytes may follow the head.
// Answers how many bytes of the block were taken, and false once a write
// failed or the pass stopped.
bool ReadSeam(const BackContext& c, std::span<const std::uint8_t> block, bool more,
              std::size_t& taken) {
    BackPass& pass = c.pass;
    StreamState& state = c.state;
    std::array<std::uint8_t, kBackCarry + kBackCarry> seam{};
    const std::size_t carried = pass.carryLength;
    const std::size_t head = std::min(block.size(), kBackCarry);
    std::copy_n(pass.carry.begin(), carried, seam.begin());
    std::copy_n(block.begin(), head, seam.begin() + static_cast<std::ptrdiff_t>(carried));
    const std::size_t length = carried + head;
    std::size_t pos = 0;
    pass.carryLength = 0;
    if (pass.dropMark && pass.carryAt == 0 && BeginsMark(seam.data(), length)) {
        if (length < sizeof kMark && more) {
            Carry(pass, seam.data(), length, 0);
            taken = block.size();
            return true;
        }
        if (length >= sizeof kMark) {
            pass.markDropped = true;
            pass.changed = true;
            pos = sizeof kMark;
        }
    }
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    while (pos < carried || (pos < length && !more)) {
        kernels::StepEnd end = kernels::StepEnd::Took;
        const std::size_t took = kernels::StepBack(c, seam.data() + pos, length - pos, more,
                                                   pass.carryAt + pos, out, fill, end);
        if (took == 0) {
            state.Fill = fill;
            if (end == kernels::StepEnd::Stopped) return false;
            // A short block: all of it waits with the carried bytes.
            Carry(pass, seam.data() + pos, length - pos, pass.carryAt + pos);
            taken = block.size();
            return true;
        }
        pos += took;
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    state.Fill = fill;
    taken = pos > carried ? pos - carried : 0;
    return true;
}

}  // namespace

const BackKernelInfo& InfoOf(BackKernel kernel) {
    return kInfos[static_cast<std::size_t>(kernel)];
}

const char* KernelName(BackKernel kernel) {
    return InfoOf(kernel).name;
}

bool Available(BackKernel kernel, Cpu cpu) {
    const BackKernelInfo& info = InfoOf(kernel);
    return (kernel == BackKernel::BackPerByte || info.block != nullptr) && info.needs.cpu <= cpu;
}

bool Fits(BackKernel kernel, const BackTable& back, Cpu cpu) {
    const BackNeeds& needs = InfoOf(kernel).needs;
    return Available(kernel, cpu) && (!needs.singleBytes || back.SingleBytes()) &&
           (!needs.lowSelf || back.LowSelf()) && (!needs.utf8Direct || back.Utf8Direct()) &&
           (!needs.onePair || back.OnePair());
}

BackKernel ChooseBackKernel(const BackTable& back, Cpu cpu) {
    if (Fits(BackKernel::BackMap, back, cpu)) return BackKernel::BackMap;
    if (Fits(BackKernel::BackUtf8Avx512, back, cpu)) return BackKernel::BackUtf8Avx512;
    if (Fits(BackKernel::BackPairAvx512, back, cpu)) return BackKernel::BackPairAvx512;
    if (Fits(BackKernel::BackScanAvx512, back, cpu)) return BackKernel::BackScanAvx512;
    if (Fits(BackKernel::BackScanAvx2, back, cpu)) return BackKernel::BackScanAvx2;
    return BackKernel::BackScan;
}

void ReadBackWith(const BackContext& c, BackKernel kernel) {
    const BackKernelInfo& info =
        InfoOf(Fits(kernel, c.back, ProcessorCpu()) ? kernel : BackKernel::BackPerByte);
    StreamState& state = c.state;
    BackPass& pass = c.pass;
    std::uint64_t offset = 0;  // of the block in infile
    pass.carryLength = 0;
    while (!state.WriteFailed) {
        if (!ReadBlock(c.platform, state)) break;
        const std::span<const std::uint8_t> block(state.InBuffer.data(), state.BytesRead);
        std::size_t taken = 0;
        if (pass.carryLength > 0) {
            if (!ReadSeam(c, block, true, taken)) return;
        } else if (offset == 0 && pass.dropMark) {
            taken = DropMark(pass, block);
        }
        state.BufPos = state.BytesRead;
        if (taken < block.size()) {
            pass.inOffset = offset + taken;
            const std::span<const std::uint8_t> rest = block.subspan(taken);
            const bool goOn = info.block != nullptr ? info.block(c, rest)
                                                    : kernels::StepThrough(c, rest, 0, state.Fill);
            if (!goOn) return;
            const std::size_t undecided = pass.undecided;
            Carry(pass, rest.data() + rest.size() - undecided, undecided,
                  pass.inOffset + rest.size() - undecided);
        }
        offset += block.size();
    }
    if (state.Failure || state.WriteFailed || pass.carryLength == 0) return;
    // The end of infile: what was carried is read back as it stands.
    std::size_t taken = 0;
    static_cast<void>(ReadSeam(c, {}, false, taken));
}

std::optional<IoFailure> ReadBackStream(Platform& platform, StreamState& state,
                                        const BackTable& back, BackPass& pass) {
    ReadBackWith({back, platform, state, pass}, ChooseBackKernel(back, RunCpu()));
    return state.Failure;
}

}  // namespace mirvo
