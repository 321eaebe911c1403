// Whether a pass meets a byte the table changes: a file in which none is
// met is left as it is, its inode and times kept.
#pragma once

#include <cstdint>
#include <span>

#include "stream/BlockGuard.h"
#include "stream/PassPlan.h"

namespace mirvo {

// Looks at each block after the guard (when there is one), until the first
// byte that changes.
class ChangeWatch final : public BlockGuard {
   public:
    ChangeWatch(BlockGuard* guard, const PassPlan& plan) : guard_(guard), plan_(plan) {}
    bool Look(std::span<const std::uint8_t> block) override;
    bool Changed() const { return changed_; }

   private:
    BlockGuard* guard_;
    const PassPlan& plan_;
    bool changed_ = false;
};

// Whether block holds a byte whose entry is not the byte itself.
bool HoldsChange(const PassPlan& plan, std::span<const std::uint8_t> block);

}  // namespace mirvo
