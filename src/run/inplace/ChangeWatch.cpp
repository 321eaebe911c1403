#include "run/inplace/ChangeWatch.h"

#include <cstring>

namespace mirvo {

bool HoldsChange(const PassPlan& plan, std::span<const std::uint8_t> block) {
    if (plan.changedCount == 0 || block.empty()) return false;
    // One byte that changes (LF for unix2pc, CR for pc2unix): memchr finds
    // it at the speed of memory.
    if (plan.changedCount == 1) {
        return std::memchr(block.data(), plan.changedBytes[0], block.size()) != nullptr;
    }
    for (const std::uint8_t b : block) {
        if (plan.changedClass[b] != 0) return true;
    }
    return false;
}

bool ChangeWatch::Look(std::span<const std::uint8_t> block) {
    if (guard_ != nullptr && !guard_->Look(block)) return false;
    changed_ = changed_ || HoldsChange(plan_, block);
    return true;
}

}  // namespace mirvo
