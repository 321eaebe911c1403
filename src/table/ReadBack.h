// Reading a table's output back: which byte wrote each piece of it.
//
// Every entry of a table is a piece its output can be made of; a byte the
// table leaves alone is its own entry. The output reads back by taking, at
// each place, the longest entry that matches there. That reading is the only
// one when, for every two entries of which one begins the other, the byte
// after the shorter begins no entry: a reading that took the shorter would be
// stuck at the very next byte. A table for which that fails cannot be read
// back ("!" and "!`" under a table to TeX: both begin alike, and "`" is an
// entry of its own).
//
// An entry that two or more bytes write cannot tell which of them it was,
// and a deleted byte leaves nothing to find: those bytes cannot come back.
// Where such an entry stands in the output it matches, and is unmatched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/TranslationTable.h"

namespace mirvo {

// What the analysis finds of a table.
struct ReadBackReport {
    bool readsBack = true;
    // When it does not: the source bytes of two entries of which the first
    // begins the second, and the byte after it begins an entry.
    std::uint8_t shorter = 0;
    std::uint8_t longer = 0;
    // 1 for each byte that cannot come back, and why.
    std::array<std::uint8_t, 256> deleted{};
    std::array<std::uint8_t, 256> shared{};
    int deletedCount = 0;
    int sharedCount = 0;

    bool Loses(std::uint8_t b) const { return deleted[b] != 0 || shared[b] != 0; }
};

ReadBackReport AnalyseReadBack(const TranslationTable& table);

// The look-up of entries by their bytes, built once a run: for each byte
// what the entries that begin with it are, and every distinct entry in a
// hash of its bytes, so that finding the longest match at a place takes one
// look-up for each length that an entry beginning there has.
class BackTable {
   public:
    // What the entries that begin with a byte are.
    enum class Begins : std::uint8_t {
        Nothing,  // no entry begins with it: the byte is unmatched
        Itself,   // it is its own entry, written by it alone, and begins no other
        Entries,  // anything else: the entries are looked up
    };

    // The longest entry at a place: its length and the byte that writes it
    // (the lowest, when several do: sole is then false). Unmatched when no
    // entry matches there; MoreNeeded when an entry longer than the bytes
    // at hand begins with that byte and more may follow.
    struct Match {
        enum What : std::uint8_t { Found, Unmatched, MoreNeeded };
        What what = Unmatched;
        std::uint8_t length = 0;
        std::uint8_t source = 0;
        bool sole = false;
    };

    // The table must outlive the look-ups.
    void Build(const TranslationTable& table);

    Begins Kind(std::uint8_t b) const { return kind_[b]; }
    const TranslationTable& Table() const { return *table_; }
    // Whether byte b is its own entry and written by nobody else.
    bool ComesBackAsItself(std::uint8_t b) const { return kind_[b] == Begins::Itself; }
    // Every byte below 0x80 comes back as itself.
    bool LowSelf() const { return lowSelf_; }
    // The bytes that do not come back as themselves alone, as two tables of
    // 16 bytes indexed by a byte's low four bits: bit h of entry l of the
    // first is byte h * 16 + l, of the second byte (h + 8) * 16 + l.
    const std::array<std::uint8_t, 16>& StopsLow() const { return stopsLow_; }
    const std::array<std::uint8_t, 16>& StopsHigh() const { return stopsHigh_; }
    // Every byte but one is itself, and that one, second, becomes first and
    // itself, first a byte that stays (LF to CR LF): the way back removes
    // each first before a second.
    bool OnePair() const { return onePair_; }
    std::uint8_t PairFirst() const { return pairFirst_; }
    std::uint8_t PairSecond() const { return pairSecond_; }
    // Every entry that is not empty one byte long.
    bool SingleBytes() const { return longest_ <= 1; }
    // With SingleBytes: the byte that writes b, where exactly one does.
    bool InverseFound(std::uint8_t b) const { return inverseFound_[b] != 0; }
    std::uint8_t Inverse(std::uint8_t b) const { return inverse_[b]; }

    // The longest entry at p, of which room bytes are at hand; more: whether
    // bytes may follow them.
    Match Longest(const std::uint8_t* p, std::size_t room, bool more) const;

    // The entries of two or three bytes (a code page's in UTF-8) looked up
    // by their bytes, without a search, where every entry that begins with
    // the byte at p has that one length: that length, or 0 when Longest must
    // answer. value then holds kFound and kSole and the source byte, or 0
    // where no entry of that length is there. Three bytes at p are at hand.
    static constexpr std::uint16_t kFound = 0x100;
    static constexpr std::uint16_t kSole = 0x200;
    std::size_t Direct(const std::uint8_t* p, std::uint16_t& value) const {
        value = DirectValue(p[0], p[1], p[2]);
        return direct_[p[0]];
    }
    std::uint16_t DirectValue(std::uint8_t a, std::uint8_t b, std::uint8_t c) const {
        // Both looked up, one taken: a code page's text mixes entries of two
        // and three bytes at random, which a branch would guess wrong.
        const std::uint16_t pair = directTables_.tables.byPair[a << 8 | b];
        const std::uint16_t third = directTables_.tables.third[(pair & 0xFF) << 8 | c];
        const auto three = static_cast<std::uint16_t>(-static_cast<int>(direct_[a] == 3));
        return static_cast<std::uint16_t>(pair ^ ((pair ^ third) & three));
    }
    // The two tables of DirectValue, for look-ups of many places at once:
    // by the first two bytes, and by a page and the third byte.
    const std::uint16_t* PairValues() const { return directTables_.tables.byPair.data(); }
    const std::uint16_t* ThirdValues() const { return directTables_.tables.third.data(); }
    // The entries of Direct again, for a look-up of a window's characters in
    // vector registers: a page of 64 bytes for each lead byte of two-byte
    // characters and for each first two bytes of three-byte ones, indexed by
    // the character's last byte less its top two bits. Built where every
    // byte below 0x80 comes back as itself (the sources of these entries are
    // then all from 0x80 up) and the entries fit in kPages pages under at
    // most kThreeLeads lead bytes of three-byte characters.
    struct WindowPages {
        static constexpr std::size_t kPages = 16;
        static constexpr std::size_t kThreeLeads = 2;
        static constexpr std::uint8_t kNoPage = 0xFF;
        // The page of a two-byte character by its lead byte's low six bits.
        std::array<std::uint8_t, 64> twoLeads;
        // The lead bytes of three-byte characters (0 for none) and the page
        // of each by its second byte's low six bits.
        std::array<std::uint8_t, kThreeLeads> threeLeads;
        std::array<std::array<std::uint8_t, 64>, kThreeLeads> threeSeconds;
        // By page: the byte that alone writes the entry, 0 where none does;
        // 0x80 where an entry is, whoever writes it.
        std::array<std::array<std::uint8_t, 64>, kPages> sole;
        std::array<std::array<std::uint8_t, 64>, kPages> found;
        std::size_t pages;
    };
    // Null where the entries do not fit the pages.
    const WindowPages* Pages() const { return pagesFit_ ? &pages_ : nullptr; }
    // Every entry that begins with a byte from 0x80 up is looked up by
    // Direct, with the length that byte announces as a UTF-8 lead byte.
    bool Utf8Direct() const { return utf8Direct_; }

   private:
    static constexpr std::size_t kSlots = 1024;
    void BuildDirect();
    bool BuildPages();
    std::size_t SlotOf(const std::uint8_t* p, std::size_t length, std::size_t room) const;
    // The distinct entry of these bytes (room of them at hand): its lowest source byte + 1, or 0.
    std::uint16_t Find(const std::uint8_t* p, std::size_t length, std::size_t room) const;

    const TranslationTable* table_ = nullptr;
    std::array<Begins, 256> kind_{};
    // Bit l of lengths_[f]: an entry of length l begins with byte f.
    std::array<std::uint64_t, 256> lengths_{};
    std::array<std::uint16_t, kSlots> slots_{};
    std::array<std::uint8_t, 256> sole_{};
    std::array<std::uint8_t, 256> inverse_{};
    std::array<std::uint8_t, 256> inverseFound_{};
    std::size_t longest_ = 0;
    // Direct: each byte's one length of 2 or 3, or 0; by the first two bytes
    // an entry's value (length 2) or its page of third bytes (length 3),
    // from 1 up: page 0 holds no entry.
    static constexpr std::size_t kPages = 256;
    std::array<std::uint8_t, 256> direct_{};
    // Their 256 KiB are touched only by Build: until then the union holds
    // nothing of them, so that a table in static storage costs no memory
    // until a run reads back.
    struct DirectTables {
        std::array<std::uint16_t, 65536> byPair;
        std::array<std::uint16_t, 256 * kPages> third;
    };
    union DirectStore {
        char none;
        DirectTables tables;  // from Build on
        constexpr DirectStore() : none() {}
    };
    DirectStore directTables_;
    WindowPages pages_{};
    bool pagesFit_ = false;
    bool lowSelf_ = false;
    bool utf8Direct_ = false;
    bool onePair_ = false;
    std::uint8_t pairFirst_ = 0;
    std::uint8_t pairSecond_ = 0;
    alignas(16) std::array<std::uint8_t, 16> stopsLow_{};
    alignas(16) std::array<std::uint8_t, 16> stopsHigh_{};
};

}  // namespace mirvo
