/*
 * Gathers in one walk over the 256 entries what the fit test and the kernels need to know of a
 * table. Bytes that stay leave the loop early, so the class, the list and the ranges describe
 * changed bytes only.
 */
#include "stream/PassPlan.h"

#include <algorithm>

namespace mirvo {

PassPlan PlanPass(const TranslationTable& table) {
    PassPlan plan;
    plan.identity = table.IsIdentity();
    plan.singleBytes = table.AllSingleBytes();
    plan.atMostOne = true;
    plan.selfOrEmpty = true;
    plan.lowUnchanged = true;
    plan.shortest = TranslationTable::kMaxEntry;
    plan.changedShortest = TranslationTable::kMaxEntry;
    bool inRange = false;
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::size_t length = table.Length(byte);
        const std::uint8_t* slot = table.Slot(byte);
        // A missing byte is stored as 0, and the length plane tells it from an entry that really
        // holds 0.
        plan.planes.first[b] = length > 0 ? slot[0] : 0;
        plan.planes.second[b] = length > 1 ? slot[1] : 0;
        plan.planes.third[b] = length > 2 ? slot[2] : 0;
        plan.planes.length[b] = static_cast<std::uint8_t>(length);
        plan.shortest = std::min(plan.shortest, length);
        plan.longest = std::max(plan.longest, length);
        plan.atMostOne = plan.atMostOne && length <= 1;
        if (table.MapsToItself(byte)) {
            plan.highUnchanged += b >= 0x80 ? 1 : 0;
            inRange = false;
            continue;
        }
        plan.changedClass[b] = 1;
        plan.changedShortest = std::min(plan.changedShortest, length);
        // The high nibble picks the table and the bit, the low nibble the element: 0xC3 sets bit 4
        // of classHigh[3].
        const unsigned row = b >> 4;
        (row < 8 ? plan.classLow : plan.classHigh)[b & 15] |=
            static_cast<std::uint8_t>(1U << (row & 7));
        plan.lowUnchanged = plan.lowUnchanged && b >= 0x80;
        plan.selfOrEmpty = plan.selfOrEmpty && length == 0;
        // The list stops at its capacity while the count goes on.
        if (plan.changedCount < kMaxListedChanged) plan.changedBytes[plan.changedCount] = byte;
        ++plan.changedCount;
        if (length != 1) {
            inRange = false;
            continue;
        }
        // The difference wraps modulo 256. Mapping a–z to A–Z gives 0xE0 throughout, hence one
        // range whose span ends at 25, one less than its bytes.
        const auto offset = static_cast<std::uint8_t>(table.ByteMap()[byte] - byte);
        // Past kMaxRanges nothing is stored or extended, so each further one-byte change counts as
        // a range of its own.
        ByteRange* last = plan.rangeCount > 0 && plan.rangeCount <= kMaxRanges
                              ? &plan.ranges[plan.rangeCount - 1]
                              : nullptr;
        if (inRange && last != nullptr && last->offset == offset) {
            ++last->span;
        } else {
            if (plan.rangeCount < kMaxRanges) plan.ranges[plan.rangeCount] = {byte, 0, offset};
            ++plan.rangeCount;
            inRange = true;
        }
    }
    return plan;
}

}  // namespace mirvo
