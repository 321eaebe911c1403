/*
 * Judges from a file's blocks, taken in order, whether it looks binary, already translated by the
 * table, or already UTF-8. PlanGuard first turns the table into search aids; Start ties a guard to
 * that plan and clears what the last file left. Look then takes each block and returns false as
 * soon as the file is to be held back, while Finish settles what the end of the file alone can
 * show, and Why puts the reason into words. Between blocks the guard keeps the last few bytes and
 * any cut UTF-8 character, so that block borders hide nothing.
 */
#include "run/FileGuard.h"

#include <algorithm>
#include <cstring>

#include "run/NumberText.h"
#include "stream/Kernels.h"
#include "text/Utf8.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace mirvo {

namespace {

// The length a UTF-8 lead byte announces, 0 for a byte that leads nothing.
std::size_t LeadLength(std::uint8_t b) {
    // 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 and above would pass U+10FFFF, so
    // neither counts as a lead.
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

std::string_view AsText(const std::uint8_t* bytes, std::size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

bool PairBit(const GuardPlan& plan, std::uint8_t a, std::uint8_t b) {
    // One bit for each of the 65536 byte pairs, the first byte high: 0xC3 0xBC is bit 50108, which
    // is bit 60 of word 782.
    const std::size_t bit = static_cast<std::size_t>(a) << 8 | b;
    return (plan.pairs[bit / 64] >> (bit % 64) & 1) != 0;
}

constexpr std::string_view kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool IsControl(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b < 0x20 || b == 0x7F;
}

// A replacement as a message shows it: control bytes by their names (CR LF),
// text in quotes ("ü"), anything else byte by byte (0xC3 0x0A).
void Describe(std::string_view bytes, BoundedString<255>& into) {
    if (std::all_of(bytes.begin(), bytes.end(), IsControl)) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            static_cast<void>(into.TryAppend(i == 0 ? "" : " "));
            // 0x7F lies beyond the 32 names, so it must be caught before b is used as an index.
            static_cast<void>(into.TryAppend(b == 0x7F ? "DEL" : kControlNames[b]));
        }
        return;
    }
    if (IsUtf8(bytes) && std::none_of(bytes.begin(), bytes.end(), IsControl)) {
        static_cast<void>(into.TryAppend("\""));
        static_cast<void>(into.TryAppend(bytes));
        static_cast<void>(into.TryAppend("\""));
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        static_cast<void>(into.TryAppend(i == 0 ? "" : " "));
        static_cast<void>(into.TryAppend(HexByte(static_cast<std::uint8_t>(bytes[i])).View()));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The first i from at on, below n - 1, where a lead byte of a UTF-8
// character of two to four bytes is followed by a continuation byte; n when
// there is none. Bytes compare as signed: 0xC2 to 0xF4 lie between -63 and
// -11, 0x80 to 0xBF below -64.
__attribute__((target("avx2"))) std::size_t NextLeadPairAvx2(const std::uint8_t* p, std::size_t at,
                                                             std::size_t n) {
    const __m256i aboveLeads = _mm256_set1_epi8(static_cast<char>(0xC1));
    const __m256i belowLeads = _mm256_set1_epi8(static_cast<char>(0xF5));
    const __m256i belowContinuations = _mm256_set1_epi8(static_cast<char>(0xC0));
    std::size_t i = at;
    // Each step needs 33 bytes, not 32, because w is loaded one byte further on than v.
    for (; i + 33 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const __m256i lead =
            _mm256_and_si256(_mm256_cmpgt_epi8(v, aboveLeads), _mm256_cmpgt_epi8(belowLeads, v));
        const __m256i continued = _mm256_cmpgt_epi8(belowContinuations, w);
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(lead, continued)));
        // The lowest set bit is the earliest pair: for 0x41 0xC3 0xBC at i, bit 1 is set and the
        // result is i + 1.
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    // Without a hit, i is where the unsearched tail begins, fewer than 33 bytes before n; the
    // caller's narrower loops go on from there.
    return i;
}
#endif

// Searches in steps of 32, then 16, then single bytes, each loop taking up where the one before
// stopped. A hit of the AVX2 step comes back as a mere position, and the next loop finds the same
// pair there at once. wide may be true only on a processor with AVX2, or the call would run
// instructions it lacks.
std::size_t NextLeadPair(const std::uint8_t* p, std::size_t at, std::size_t n, bool wide) {
    std::size_t i = at;
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide) i = NextLeadPairAvx2(p, i, n);
#else
    static_cast<void>(wide);
#endif
#if defined(__SSE2__)
    const __m128i aboveLeads = _mm_set1_epi8(static_cast<char>(0xC1));
    const __m128i belowLeads = _mm_set1_epi8(static_cast<char>(0xF5));
    const __m128i belowContinuations = _mm_set1_epi8(static_cast<char>(0xC0));
    for (; i + 17 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(v, aboveLeads), _mm_cmplt_epi8(v, belowLeads));
        const __m128i continued = _mm_cmplt_epi8(w, belowContinuations);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, continued)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    // A lead in the very last byte is not reported, since its continuation would be in the next
    // block; SearchSeam looks at that one.
    for (; i + 1 < n; ++i) {
        if (LeadLength(p[i]) > 0 && (p[i + 1] & 0xC0) == 0x80) return i;
    }
    return n;
}

}  // namespace

// Collects the replacements whose presence in a file suggests an earlier run, and groups them by
// first byte for the searches. The plan keeps a pointer to the table and names each replacement by
// a byte that yields it, so the table must outlive the plan unchanged.
GuardPlan PlanGuard(const TranslationTable& table) {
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
        // A replacement made wholly of bytes the table leaves alone would survive a second run, so
        // it is no reason to hold a file back. CR LF for LF is kept, as its LF would be translated
        // again. The two-byte minimum is also what lets entry[1] be read below.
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
    // Running totals: the patterns beginning with f take the slots from firstStart[f] up to, not
    // including, firstStart[f + 1]. With two beginning with 0x0D and one with 0xC3, the first
    // group has slots 0 and 1, the second slot 2.
    for (int f = 0; f < 256; ++f) plan.firstStart[f + 1] = plan.firstStart[f] + perFirst[f];
    // The next free slot of each group, in a copy, because firstStart must keep the group borders
    // for Matches.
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
            // Holds the first byte met last, so it means something only while firstCount is 1,
            // which SearchBlock checks.
            plan.onlyFirst = first;
            ++plan.firstCount;
        }
        const std::size_t bit = static_cast<std::size_t>(first) << 8 | second;
        plan.pairs[bit / 64] |= std::uint64_t{1} << (bit % 64);
        // One pattern that does not begin with a lead and a continuation byte turns this off for
        // the whole plan, since the search for lead pairs would pass over it.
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
        // A byte that is deleted, or becomes two characters, rules the table out. 0xFC becoming
        // 0xC3 0xBC passes: one character of length 2, the size of the entry.
        everyOne = everyOne && !entry.empty() && Utf8CharacterLength(entry) == entry.size();
        beyondAscii = beyondAscii || entry.size() > 1;
    }
    plan.utf8Table = everyOne && beyondAscii;
    plan.wide = RunCpu() >= Cpu::Avx2;
    return plan;
}

// Must come before the first Look of a file, which uses plan_ unchecked; the plan has to live as
// long as the guard uses it. The carried and partial bytes need no clearing, as their lengths of 0
// make them unread.
void FileGuard::Start(const GuardPlan& plan) {
    plan_ = &plan;
    reason_ = HoldBack::None;
    offset_ = 0;
    pattern_ = 0;
    seen_ = 0;
    pending_ = false;
    utf8_ = true;
    beyondAscii_ = false;
    partialLength_ = 0;
    carryLength_ = 0;
}

// Returns false so that Look can pass it straight on as its own refusal.
bool FileGuard::Found(HoldBack reason, std::uint64_t offset, std::uint8_t pattern) {
    reason_ = reason;
    offset_ = offset;
    pattern_ = pattern;
    return false;
}

bool FileGuard::Matches(const std::uint8_t* at, std::size_t room, std::uint8_t first,
                        std::uint8_t& pattern) const {
    // room is what is left from at to the end of the bytes at hand. The pair bit turns most
    // positions away before any replacement is compared, and the room test keeps at[1] within
    // bounds.
    if (room < 2 || !PairBit(*plan_, first, at[1])) return false;
    for (std::size_t k = plan_->firstStart[first]; k < plan_->firstStart[first + 1]; ++k) {
        const std::string_view entry = plan_->table->Lookup(plan_->patterns[k]);
        // A replacement longer than room cannot match here; when it runs over the block's end,
        // SearchSeam tries it again with the next block.
        if (entry.size() <= room && std::memcmp(at, entry.data(), entry.size()) == 0) {
            pattern = plan_->patterns[k];
            return true;
        }
    }
    return false;
}

// A replacement that begins in the bytes carried over and ends in this
// block. Those that lie whole in one block are the blocks' own finds.
bool FileGuard::SearchSeam(std::span<const std::uint8_t> block) {
    if (carryLength_ == 0) return false;
    std::array<std::uint8_t, 2 * TranslationTable::kMaxEntry> seam{};
    std::copy_n(carry_.begin(), carryLength_, seam.begin());
    // A replacement that begins at the last carried byte needs at most longest - 1 bytes more, so
    // no more of the block is joined on.
    const std::size_t head = std::min(block.size(), plan_->longest - 1);
    std::copy_n(block.begin(), head, seam.begin() + static_cast<std::ptrdiff_t>(carryLength_));
    const std::size_t length = carryLength_ + head;
    for (std::size_t s = 0; s < carryLength_; ++s) {
        std::uint8_t pattern = 0;
        if (plan_->isFirst[seam[s]] != 0 && Matches(&seam[s], length - s, seam[s], pattern)) {
            // seen_ is the offset at which this block begins, and the carried bytes end just
            // before it: with seen_ 4096, 3 bytes carried and s 1, the offset is 4094.
            offset_ = seen_ - carryLength_ + s;
            pattern_ = pattern;
            return true;
        }
    }
    return false;
}

// Picks the cheapest scan the plan allows: memchr for a single first byte, lead pairs when all
// patterns begin with one, else a lookup for each byte. Each goes upwards and stops at the first
// match, so the offset is the lowest in the block.
bool FileGuard::SearchBlock(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::uint8_t pattern = 0;
    const auto hit = [&](std::size_t i) {
        if (!Matches(p + i, n - i, p[i], pattern)) return false;
        offset_ = seen_ + i;
        pattern_ = pattern;
        return true;
    };
    if (plan_->firstCount == 1) {
        const std::uint8_t first = plan_->onlyFirst;
        for (const std::uint8_t* at = p; at < p + n;) {
            const void* found = std::memchr(at, first, static_cast<std::size_t>(p + n - at));
            if (found == nullptr) return false;
            at = static_cast<const std::uint8_t*>(found);
            if (hit(static_cast<std::size_t>(at - p))) return true;
            ++at;
        }
        return false;
    }
    std::size_t i = 0;
    if (plan_->firstsAreLeads) {
        // Only a lead byte with a continuation byte after it can begin one.
        for (i = NextLeadPair(p, 0, n, plan_->wide); i + 1 < n;
             i = NextLeadPair(p, i + 1, n, plan_->wide)) {
            if (hit(i)) return true;
        }
        return false;
    }
    for (; i + 1 < n; ++i) {
        if (plan_->isFirst[p[i]] != 0 && hit(i)) return true;
    }
    return false;
}

void FileGuard::CheckUtf8(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::size_t i = 0;
    if (partialLength_ > 0) {
        // The rest of a character that the last block cut.
        const std::size_t need = LeadLength(partial_[0]);
        const std::size_t take = std::min(need - partialLength_, n);
        std::copy_n(p, take, partial_.begin() + static_cast<std::ptrdiff_t>(partialLength_));
        partialLength_ += take;
        // A very short block may still not complete the character; it then waits for another.
        if (partialLength_ < need) return;
        partialLength_ = 0;
        // When the character was cut, only its lead and continuation bytes were looked at; the
        // full test is possible now that it is whole.
        if (Utf8CharacterLength(AsText(partial_.data(), need)) != need) {
            utf8_ = false;
            return;
        }
        beyondAscii_ = true;
        i = take;
    }
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            // Eight bytes without a high bit are ASCII and are skipped together. memcpy allows an
            // unaligned p + i, and the mask is the same in either byte order.
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i < n && p[i] < 0x80) {
            ++i;
            continue;
        }
        if (i >= n) break;
        const std::size_t length = Utf8CharacterLength(AsText(p + i, n - i));
        if (length == 0) {
            const std::size_t need = LeadLength(p[i]);
            // Tells a character cut by the block's end from a broken one. A block ending in 0xE2
            // 0x82 needs 3 bytes and has 2, so they are kept; 0xE2 0x41 fails at once. A byte that
            // is no lead needs 0 and so never counts as cut.
            const bool cut = need > n - i && std::all_of(p + i + 1, p + n, [](std::uint8_t b) {
                                 return (b & 0xC0) == 0x80;
                             });
            if (!cut) {
                utf8_ = false;
                return;
            }
            partialLength_ = n - i;
            std::copy_n(p + i, partialLength_, partial_.begin());
            return;
        }
        beyondAscii_ = true;
        i += length;
    }
}

void FileGuard::Carry(std::span<const std::uint8_t> block) {
    if (plan_->patternCount == 0) return;
    // A replacement that reaches into the next block has at most longest - 1 of its bytes before
    // it.
    const std::size_t keep = plan_->longest - 1;
    if (block.size() >= keep) {
        std::copy_n(block.end() - static_cast<std::ptrdiff_t>(keep), keep, carry_.begin());
        carryLength_ = keep;
        return;
    }
    // A short block: what was carried moves up to make room for it.
    const std::size_t total = std::min(carryLength_ + block.size(), keep);
    // Only the newest bytes stay: with keep 3, "abc" carried and a block "d", total is 3 and old
    // is 2, which leaves "bcd". The copy goes towards the front, so the overlap does no harm.
    const std::size_t old = total - block.size();
    std::copy(carry_.begin() + static_cast<std::ptrdiff_t>(carryLength_ - old),
              carry_.begin() + static_cast<std::ptrdiff_t>(carryLength_), carry_.begin());
    std::copy(block.begin(), block.end(), carry_.begin() + static_cast<std::ptrdiff_t>(old));
    carryLength_ = total;
}

// Takes the blocks in file order, without gaps, since offsets and seams are reckoned from the ones
// before. Once it has returned false it goes on doing so until the next Start.
bool FileGuard::Look(std::span<const std::uint8_t> block) {
    if (reason_ != HoldBack::None) return false;
    const GuardPlan& plan = *plan_;
    // When the table translates NUL, such bytes are expected in its input and say nothing about
    // the file.
    if (plan.nulStays) {
        if (const void* nul = std::memchr(block.data(), 0, block.size()); nul != nullptr) {
            const auto at =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - block.data());
            return Found(HoldBack::Binary, seen_ + at, 0);
        }
    }
    // Goes before the decision below, so that a block that breaks UTF-8 releases a find still
    // pending from an earlier block.
    if (plan.utf8Table && utf8_) CheckUtf8(block);
    // After one find there is no more searching, so offset_ and pattern_ stay those of the first.
    // The seam goes before the block because its offsets are lower.
    if (plan.patternCount > 0 && !pending_ && (SearchSeam(block) || SearchBlock(block))) {
        // While the file may prove to be UTF-8, that says more.
        pending_ = true;
    }
    if (pending_ && !(plan.utf8Table && utf8_))
        return Found(HoldBack::Translated, offset_, pattern_);
    // The carried bytes and seen_ move on only after the searches, which need both as they stood
    // before this block.
    Carry(block);
    seen_ += block.size();
    return true;
}

HoldBack FileGuard::Finish() {
    if (reason_ != HoldBack::None || plan_ == nullptr) return reason_;
    // A file that ends inside a character is not UTF-8, and one of ASCII alone shows nothing;
    // either can still be held back for a pending find.
    if (plan_->utf8Table && utf8_ && partialLength_ == 0 && beyondAscii_) {
        reason_ = HoldBack::Utf8;
    } else if (pending_) {
        reason_ = HoldBack::Translated;
    }
    return reason_;
}

// To be asked once Look has refused or Finish has settled the reason. The view is of why_, which
// the next call rewrites.
std::string_view FileGuard::Why() {
    why_ = {};
    const Number offset(offset_);
    switch (reason_) {
        case HoldBack::None: break;
        case HoldBack::Binary:
            static_cast<void>(
                why_.TryAssign({"looks binary: a NUL byte at offset ", offset.View()}));
            break;
        case HoldBack::Translated:
            static_cast<void>(why_.TryAssign({"looks translated already: "}));
            Describe(plan_->table->Lookup(pattern_), why_);
            static_cast<void>(why_.TryAppend(" at offset "));
            static_cast<void>(why_.TryAppend(offset.View()));
            break;
        case HoldBack::Utf8: static_cast<void>(why_.TryAssign({"already UTF-8"})); break;
    }
    return why_.View();
}

}  // namespace mirvo
