#include "stream/guard/GuardPlan.h"

#include <algorithm>
#include <string_view>

#include "text/Utf8.h"

#if MIRVO_X86
#include "stream/x86/X86Kernels.h"
#endif

namespace mirvo {

namespace {

LeadPairSteps StepsFor(Cpu level) {
#if MIRVO_X86
    if (level >= Cpu::Avx2) return &kernels::x86::LeadPairStepsAvx2;
    if (level >= Cpu::Sse2) return &kernels::x86::LeadPairStepsSse2;
#else
    static_cast<void>(level);
#endif
    return nullptr;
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
        if (entry.size() < 2 || std::none_of(entry.begin(), entry.end(), changes)) continue;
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
    for (int f = 0; f < 256; ++f) plan.firstStart[f + 1] = plan.firstStart[f] + perFirst[f];
    std::array<std::uint16_t, 256> next{};
    std::copy_n(plan.firstStart.begin(), 256, next.begin());
    plan.firstsAreLeads = count > 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string_view entry = table.Lookup(found[k]);
        const auto first = static_cast<std::uint8_t>(entry[0]);
        const auto second = static_cast<std::uint8_t>(entry[1]);
        plan.patterns[next[first]++] = found[k];
        if (plan.isFirst[first] == 0) {
            plan.isFirst[first] = 1;
            plan.onlyFirst = first;
            ++plan.firstCount;
        }
        const std::size_t bit = static_cast<std::size_t>(first) << 8 | second;
        plan.pairs[bit / 64] |= std::uint64_t{1} << (bit % 64);
        plan.firstsAreLeads =
            plan.firstsAreLeads && LeadLength(first) > 0 && (second & 0xC0) == 0x80;
        plan.longest = std::max(plan.longest, entry.size());
    }
    plan.patternCount = count;

    // Every changed byte from 0x80 up becomes one UTF-8 character, some of
    // them beyond ASCII.
    bool everyOne = true;
    bool beyondAscii = false;
    for (int b = 0x80; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (table.MapsToItself(byte)) continue;
        const std::string_view entry = table.Lookup(byte);
        everyOne = everyOne && !entry.empty() && Utf8CharacterLength(entry) == entry.size();
        beyondAscii = beyondAscii || entry.size() > 1;
    }
    plan.utf8Table = everyOne && beyondAscii;
    plan.leadPairSteps = StepsFor(level);
    return plan;
}

}  // namespace mirvo
