/*
 * Works out which byte wrote each piece of translated output, and whether a table allows that at
 * all. AnalyseReadBack judges a table by itself. BackTable::Build prepares the lookups, after
 * which Longest finds the longest entry at a position by trying lengths in falling order and
 * asking Find, which probes a hash of the entries. Equal entries count as one, known by the lowest
 * byte that writes it. Build derives its direct tables, pages and byte sets from the hash and
 * length masks, so its steps must keep their order.
 */
#include "table/ReadBack.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

namespace mirvo {

namespace {

// For each byte, the lowest byte with the same entry: the one a distinct
// entry is known by.
std::array<std::uint8_t, 256> Representatives(const TranslationTable& table) {
    std::array<std::uint8_t, 256> first{};
    for (int b = 0; b < 256; ++b) {
        const std::string_view entry = table.Lookup(static_cast<std::uint8_t>(b));
        first[b] = static_cast<std::uint8_t>(b);
        for (int a = 0; a < b; ++a) {
            // Only bytes that stand for themselves are compared, so an entry shared by 5, 9 and 12
            // gives first[9] = first[12] = 5. Empty entries are grouped too, so callers test for
            // those themselves.
            if (first[a] == a && table.Lookup(static_cast<std::uint8_t>(a)) == entry) {
                first[b] = static_cast<std::uint8_t>(a);
                break;
            }
        }
    }
    return first;
}

// The bytes at p, up to 8 of the length, as one number; room bytes are
// there to read.
std::uint64_t KeyOf(const std::uint8_t* p, std::size_t length, std::size_t room) {
    const std::size_t k = length < 8 ? length : 8;
    std::uint64_t key = 0;
    if (room >= 8) {
        std::memcpy(&key, p, 8);
        // Length 2 gives the mask 0xFFFF, which drops the bytes after the entry so that the key
        // does not depend on them. At k = 8 the shift would be by 64, which is undefined, hence
        // the condition.
        if (k < 8) key &= (std::uint64_t{1} << (8 * k)) - 1;
        return key;
    }
    for (std::size_t i = 0; i < k; ++i) key |= std::uint64_t{p[i]} << (8 * i);
    return key;
}

}  // namespace

// Deleted and shared bytes are only counted; readsBack is cleared by the prefix test alone.
ReadBackReport AnalyseReadBack(const TranslationTable& table) {
    ReadBackReport report;
    const std::array<std::uint8_t, 256> first = Representatives(table);
    std::array<int, 256> writers{};
    std::array<std::uint8_t, 256> begins{};
    for (int b = 0; b < 256; ++b) {
        const std::string_view entry = table.Lookup(static_cast<std::uint8_t>(b));
        if (entry.empty()) continue;
        ++writers[first[b]];
        begins[static_cast<std::uint8_t>(entry[0])] = 1;
    }
    for (int b = 0; b < 256; ++b) {
        if (table.Length(static_cast<std::uint8_t>(b)) == 0) {
            report.deleted[b] = 1;
            ++report.deletedCount;
        } else if (writers[first[b]] > 1) {
            report.shared[b] = 1;
            ++report.sharedCount;
        }
    }
    // Each pair of distinct entries where the shorter begins the longer.
    for (int a = 0; a < 256 && report.readsBack; ++a) {
        const std::string_view shorter = table.Lookup(static_cast<std::uint8_t>(a));
        if (first[a] != a || shorter.empty()) continue;
        for (int b = 0; b < 256; ++b) {
            const std::string_view longer = table.Lookup(static_cast<std::uint8_t>(b));
            if (first[b] != b || longer.size() <= shorter.size() || !longer.starts_with(shorter))
                continue;
            // With entries "a", "ab" and "b", the output "ab" is either the second entry or the
            // first and third in a row. If no entry began with "b", an "ab" could only be the
            // longer one, and taking the longest match would be right.
            if (begins[static_cast<std::uint8_t>(longer[shorter.size()])] != 0) {
                report.readsBack = false;
                report.shorter = static_cast<std::uint8_t>(a);
                report.longer = static_cast<std::uint8_t>(b);
                break;
            }
        }
    }
    return report;
}

// Keeps a pointer to the table, which Find reads on each call, so the table must outlive this
// object and stay unchanged until the next Build.
void BackTable::Build(const TranslationTable& table) {
    table_ = &table;
    lengths_.fill(0);
    slots_.fill(0);
    sole_.fill(0);
    inverse_.fill(0);
    inverseFound_.fill(0);
    longest_ = 0;
    const std::array<std::uint8_t, 256> first = Representatives(table);
    std::array<int, 256> writers{};
    for (int b = 0; b < 256; ++b) {
        if (table.Length(static_cast<std::uint8_t>(b)) > 0) ++writers[first[b]];
    }
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::string_view entry = table.Lookup(byte);
        if (entry.empty() || first[b] != b) continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(entry.data());
        sole_[b] = writers[b] == 1 ? 1 : 0;
        // Bit n stands for length n, so an entry must be shorter than 64 bytes. Entries of 1 and 3
        // bytes with the same first byte give 0b1010.
        lengths_[bytes[0]] |= std::uint64_t{1} << entry.size();
        longest_ = entry.size() > longest_ ? entry.size() : longest_;
        std::size_t slot = SlotOf(bytes, entry.size(), TranslationTable::kSlot);
        while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
        // Stored plus one, so that 0 can mark a free slot; byte 255 is held as 256, which needs
        // the 16 bits.
        slots_[slot] = static_cast<std::uint16_t>(b + 1);
        if (entry.size() == 1 && sole_[b] != 0) {
            inverse_[bytes[0]] = byte;
            inverseFound_[bytes[0]] = 1;
        }
    }
    for (int f = 0; f < 256; ++f) {
        const auto byte = static_cast<std::uint8_t>(f);
        if (lengths_[f] == 0) {
            kind_[f] = Begins::Nothing;
        } else if (lengths_[f] == 2 && table.MapsToItself(byte) && sole_[f] != 0) {
            // A mask of 2 is bit 1 alone: no longer entry begins with this byte, and no other byte
            // writes it, so it reads back as itself without a search.
            kind_[f] = Begins::Itself;
        } else {
            kind_[f] = Begins::Entries;
        }
    }
    BuildDirect();
    onePair_ = false;
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (table.MapsToItself(byte)) continue;
        ++changed;
        const std::string_view entry = table.Lookup(byte);
        // Holds for a table that, say, turns 0x0A into 0x0D 0x0A and leaves 0x0D as it is.
        onePair_ = entry.size() == 2 && static_cast<std::uint8_t>(entry[1]) == byte &&
                   static_cast<std::uint8_t>(entry[0]) != byte &&
                   table.MapsToItself(static_cast<std::uint8_t>(entry[0]));
        pairFirst_ = onePair_ ? static_cast<std::uint8_t>(entry[0]) : 0;
        pairSecond_ = byte;
    }
    // The loop leaves the answer for the last changed byte, which counts only if no other byte
    // changed.
    onePair_ = onePair_ && changed == 1;
    utf8Direct_ = true;
    for (int f = 0x80; f < 256; ++f) {
        const std::size_t lead = f >= 0xC0 && f < 0xE0 ? 2 : f >= 0xE0 && f < 0xF0 ? 3 : 0;
        // From 0x80 up, entries may begin only with C0 to DF, all 2 bytes long, or with E0 to EF,
        // all 3 bytes long.
        utf8Direct_ = utf8Direct_ && (lengths_[f] == 0 || (lead != 0 && direct_[f] == lead));
    }
    lowSelf_ = true;
    stopsLow_.fill(0);
    stopsHigh_.fill(0);
    for (int f = 0; f < 256; ++f) {
        if (kind_[f] == Begins::Itself) continue;
        lowSelf_ = lowSelf_ && f >= 0x80;
        auto& half = f < 0x80 ? stopsLow_ : stopsHigh_;
        // The low four bits pick the element and the next three the bit: 0xC3 sets bit 4 of
        // stopsHigh_[3].
        half[f & 0x0F] |= static_cast<std::uint8_t>(1U << ((f >> 4) & 0x07));
    }
    pagesFit_ = utf8Direct_ && lowSelf_ && BuildPages();
}

// Relies on direct_ and the direct tables. On false the pages may be half filled, so they count
// only when pagesFit_ is set.
bool BackTable::BuildPages() {
    const TranslationTable& table = *table_;
    WindowPages& w = pages_;
    w = WindowPages{};
    w.twoLeads.fill(WindowPages::kNoPage);
    for (auto& seconds : w.threeSeconds) seconds.fill(WindowPages::kNoPage);
    for (int b = 0x80; b < 256; ++b) {
        const std::uint8_t* e = table.Slot(static_cast<std::uint8_t>(b));
        const std::size_t length = table.Length(static_cast<std::uint8_t>(b));
        if (length < 2 || length > 3 || direct_[e[0]] != length) continue;
        std::uint8_t* page = nullptr;
        if (length == 2) {
            page = &w.twoLeads[e[0] & 0x3F];
        } else {
            std::size_t lead = 0;
            while (lead < WindowPages::kThreeLeads && w.threeLeads[lead] != 0 &&
                   w.threeLeads[lead] != e[0]) {
                ++lead;
            }
            if (lead == WindowPages::kThreeLeads) return false;
            w.threeLeads[lead] = e[0];
            page = &w.threeSeconds[lead][e[1] & 0x3F];
        }
        if (*page == WindowPages::kNoPage) {
            if (w.pages == WindowPages::kPages) return false;
            *page = static_cast<std::uint8_t>(w.pages++);
        }
        const std::uint16_t value = DirectValue(e[0], e[1], length == 3 ? e[2] : 0);
        const auto source = static_cast<std::uint8_t>(value);
        if (source < 0x80) return false;
        const std::size_t at = e[length - 1] & 0x3F;
        // 0 marks an entry with several writers; the test above keeps 0 from being a real source.
        w.sole[*page][at] = (value & kSole) != 0 ? source : 0;
        w.found[*page][at] = 0x80;
    }
    return true;
}

// Needs lengths_, sole_ and the filled slots. A lead byte gets a direct length only if all its
// entries share that length, so a byPair element is never both a value and a page number.
void BackTable::BuildDirect() {
    const TranslationTable& table = *table_;
    std::construct_at(&directTables_.tables);
    auto& byPair = directTables_.tables.byPair;
    auto& third = directTables_.tables.third;
    direct_.fill(0);
    for (int f = 0; f < 256; ++f) {
        if (lengths_[f] == std::uint64_t{1} << 2) direct_[f] = 2;
        if (lengths_[f] == std::uint64_t{1} << 3) direct_[f] = 3;
    }
    // Page numbers start at 1 because 0 in byPair means no entry.
    std::size_t pages = 1;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::size_t length = table.Length(byte);
        if (length < 2 || length > 3 || direct_[table.Slot(byte)[0]] != length) continue;
        const std::uint8_t* e = table.Slot(byte);
        // The lowest byte that writes it, and whether it alone does.
        const std::uint16_t held = Find(e, length, TranslationTable::kSlot);
        const auto source = static_cast<std::uint8_t>(held - 1);
        const auto value =
            static_cast<std::uint16_t>(kFound | (sole_[source] != 0 ? kSole : 0) | source);
        std::uint16_t& pair = byPair[e[0] << 8 | e[1]];
        if (length == 2) {
            pair = value;
            continue;
        }
        if (pair == 0) {
            if (pages == kPages) {
                // More pages than kept: the byte's entries are searched.
                direct_[e[0]] = 0;
                continue;
            }
            pair = static_cast<std::uint16_t>(pages++);
        }
        third[pair << 8 | e[2]] = value;
    }
}

std::size_t BackTable::SlotOf(const std::uint8_t* p, std::size_t length, std::size_t room) const {
    // Lengths below 64 fit the top six bits; they tell apart entries that differ only in trailing
    // zero bytes.
    const std::uint64_t key = KeyOf(p, length, room) ^ (std::uint64_t{length} << 58);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54);
}

// Ends at the first free slot. Entries alike in length and first 8 bytes share a hash, so the
// whole entry is compared.
std::uint16_t BackTable::Find(const std::uint8_t* p, std::size_t length, std::size_t room) const {
    for (std::size_t slot = SlotOf(p, length, room);; slot = (slot + 1) % kSlots) {
        const std::uint16_t held = slots_[slot];
        if (held == 0) return 0;
        const auto source = static_cast<std::uint8_t>(held - 1);
        if (table_->Length(source) == length && std::memcmp(table_->Slot(source), p, length) == 0) {
            return held;
        }
    }
}

// Needs at least one byte at p. The source given is the lowest byte that writes the entry, and the
// last field tells whether it is the only one.
BackTable::Match BackTable::Longest(const std::uint8_t* p, std::size_t room, bool more) const {
    std::uint64_t lengths = lengths_[p[0]];
    while (lengths != 0) {
        const auto length = static_cast<std::size_t>(63 - std::countl_zero(lengths));
        lengths &= ~(std::uint64_t{1} << length);
        if (length > room) {
            // A longer entry might still match once more bytes arrive, so a shorter one is not
            // settled for yet.
            if (more) return {Match::MoreNeeded};
            continue;
        }
        if (const std::uint16_t held = Find(p, length, room); held != 0) {
            const auto source = static_cast<std::uint8_t>(held - 1);
            return {Match::Found, static_cast<std::uint8_t>(length), source, sole_[source] != 0};
        }
    }
    return {};
}

}  // namespace mirvo
