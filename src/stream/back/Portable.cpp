#include "stream/back/Portable.h"

#include <cstring>

#include "stream/back/BackStep.h"

namespace mirvo::kernels {

namespace {

// Eight bytes a window, each looked up in the kinds; a window with no byte
// from 0x80 up needs no look-up where every byte below it reads back as
// itself.
template <bool Sign>
struct PortableBackFinder {
    static constexpr std::size_t kWindow = 8;
    const BackTable& back;

    static void CopyWindow(std::uint8_t* to, const std::uint8_t* from) {
        std::memcpy(to, from, kWindow);
    }

    std::uint64_t Hits(const std::uint8_t* p) const {
        if constexpr (Sign) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080U) == 0) return 0;
        }
        std::uint64_t hits = 0;
        for (std::size_t j = 0; j < kWindow; ++j) {
            hits |= std::uint64_t{!back.ComesBackAsItself(p[j])} << j;
        }
        return hits;
    }
};

}  // namespace

bool BackMapBlock(const BackContext& c, std::span<const std::uint8_t> in) {
    const BackTable& back = c.back;
    if (c.pass.mode == BackMode::Mend) return BackScanBlock(c, in);
    StreamState& state = c.state;
    std::uint8_t* out = state.OutBuffer.data();
    std::size_t fill = state.Fill;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t b = in[i];
        if (!back.InverseFound(b)) {
            // The step says what an unmatched byte does.
            StepEnd end = StepEnd::Took;
            if (StepBack(c, in.data() + i, in.size() - i, true, c.pass.inOffset + i, out, fill,
                         end) == 0) {
                state.Fill = fill;
                return false;
            }
        } else {
            out[fill++] = back.Inverse(b);
            c.pass.changed = c.pass.changed || back.Inverse(b) != b;
        }
        if (!WriteIfFull(c.platform, state, fill)) return false;
    }
    state.Fill = fill;
    c.pass.undecided = 0;
    return true;
}

bool BackScanBlock(const BackContext& c, std::span<const std::uint8_t> in) {
    if (c.back.LowSelf()) return BackWindowLoop(PortableBackFinder<true>{c.back}, c, in);
    return BackWindowLoop(PortableBackFinder<false>{c.back}, c, in);
}

}  // namespace mirvo::kernels
