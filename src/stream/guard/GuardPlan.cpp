/*
 * Derives from one translation table the fixed data that the guard's scans read. PlanGuard first
 * gathers a source byte for each distinct replacement that the table would change again, then
 * groups these by first byte with a counting sort, filling the pair bitmap and the summary of
 * first bytes on the way. ChooseSteps comes last and depends only on the processor level. The plan
 * keeps a pointer to the table, so the table must outlive it, and back stays null here.
 */
#include "stream/guard/GuardPlan.h"

#include <algorithm>
#include <string_view>

#if MIRVO_X86
#include "stream/x86/X86Kernels.h"
#endif

namespace mirvo {

namespace {

// The vector steps of the guard's scans for a processor of this level: those
// of SSE2 serve SSSE3 too.
void ChooseSteps(Cpu level, GuardPlan& plan) {
#if MIRVO_X86
    // Tested from the highest level down, since each test also holds for the levels above it.
    // Below Sse2 both pointers stay null.
    if (level >= Cpu::Avx512) {
        plan.leadPairSteps = &kernels::x86::LeadPairStepsAvx512;
        plan.utf8TallySteps = &kernels::x86::Utf8TallyStepsAvx512;
    } else if (level >= Cpu::Avx2) {
        plan.leadPairSteps = &kernels::x86::LeadPairStepsAvx2;
        plan.utf8TallySteps = &kernels::x86::Utf8TallyStepsAvx2;
    } else if (level >= Cpu::Sse2) {
        plan.leadPairSteps = &kernels::x86::LeadPairStepsSse2;
        plan.utf8TallySteps = &kernels::x86::Utf8TallyStepsSse2;
    }
#else
    static_cast<void>(level);
    static_cast<void>(plan);
#endif
}

}  // namespace

GuardPlan PlanGuard(const TranslationTable& table, Cpu level) {
    GuardPlan plan;
    plan.table = &table;
    plan.nulStays = table.MapsToItself(0);
    const auto changes = [&table](char c) {
        return !table.MapsToItself(static_cast<std::uint8_t>(c));
    };

    // The replacements that hold a byte the table changes, each once.
    std::array<std::uint8_t, 256> found{};
    std::size_t count = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string_view entry = table.Lookup(static_cast<std::uint8_t>(b));
        // Dropping entries under two bytes also makes the reads of entry[0] and entry[1] below
        // valid.
        if (entry.size() < 2 || std::none_of(entry.begin(), entry.end(), changes)) continue;
        // Compared by replacement, not by source byte: the lowest source byte stands for all that
        // share one.
        const bool again =
            std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count),
                        [&](std::uint8_t other) { return table.Lookup(other) == entry; });
        if (!again) found[count++] = static_cast<std::uint8_t>(b);
    }
    // Ordered by first byte, counted out.
    std::array<std::uint16_t, 256> perFirst{};
    for (std::size_t k = 0; k < count; ++k) {
        ++perFirst[static_cast<std::uint8_t>(table.Lookup(found[k])[0])];
    }
    // Running totals: two patterns beginning C3 and one beginning E2 give firstStart[0xC3] = 0,
    // [0xC4] = 2 and [0xE3] = 3.
    for (int f = 0; f < 256; ++f) plan.firstStart[f + 1] = plan.firstStart[f] + perFirst[f];
    std::array<std::uint16_t, 256> next{};
    std::copy_n(plan.firstStart.begin(), 256, next.begin());
    plan.firstsAreLeads = count > 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string_view entry = table.Lookup(found[k]);
        const auto first = static_cast<std::uint8_t>(entry[0]);
        const auto second = static_cast<std::uint8_t>(entry[1]);
        // Advances the copy, so firstStart keeps the group bounds.
        plan.patterns[next[first]++] = found[k];
        if (plan.isFirst[first] == 0) {
            plan.isFirst[first] = 1;
            plan.onlyFirst = first;
            ++plan.firstCount;
        }
        // C3 BC gives bit 50108: word 782, bit 60.
        const std::size_t bit = static_cast<std::size_t>(first) << 8 | second;
        plan.pairs[bit / 64] |= std::uint64_t{1} << (bit % 64);
        // One pattern such as CR LF turns this false for good.
        plan.firstsAreLeads =
            plan.firstsAreLeads && LeadLength(first) > 0 && (second & 0xC0) == 0x80;
        plan.longest = std::max(plan.longest, entry.size());
    }
    plan.patternCount = count;

    for (int b = 0x80; b < 256; ++b) {
        plan.utf8Rule = plan.utf8Rule || !table.MapsToItself(static_cast<std::uint8_t>(b));
    }
    plan.crRule = table.Lookup('\r').empty() && table.MapsToItself('\n');
    ChooseSteps(level, plan);
    return plan;
}

}  // namespace mirvo
