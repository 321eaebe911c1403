// Whether a table can be read back, and what of it cannot come back: the rule
// on small tables that pass and fail it, on every shipped table, and the
// look-up of the longest entry at a place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TestData.h"
#include "table/ReadBack.h"
#include "table/TableLoader.h"

namespace mirvo {
namespace {

// One change to the identity table: the byte and the whole entry it then writes. An empty entry
// deletes the byte.
struct Edit {
    std::uint8_t byte;
    std::string entry;
};

// Every byte that no edit names keeps writing itself, so a case must count those entries too: with
// x to ab alone, a and b are still entries.
TranslationTable TableOf(const std::vector<Edit>& edits) {
    TranslationTable table;
    table.SetIdentity();
    for (const Edit& e : edits) table.SetEntry(e.byte, e.entry);
    return table;
}

// Runs the real loader on a copy of the shipped file held by a fake platform. LoadTable gives a
// value on failure, so an empty result is the good one. EXPECT is used because ASSERT cannot stand
// in a function that returns a value; after a failure the table is still returned.
TranslationTable Shipped(const std::string& name) {
    testing::FakePlatform platform;
    platform.AddFile(name, testing::ReadFile(testing::kTables / name));
    TranslationTable table;
    EXPECT_FALSE(LoadTable(platform, name, testing::TableFileRoom(), table).has_value()) << name;
    return table;
}

// A table fails when one entry begins another and the byte that follows in the longer one can
// itself begin an entry. With x to ab, the text ab may be x, or a and then b.
TEST(ReadBackRule, TablesThatPassAndFail) {
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        bool readsBack;
        // The bytes whose entries clash, not the entries themselves. They are compared in failing
        // cases alone, so the zeros of a passing case mean nothing.
        std::uint8_t shorter = 0;
        std::uint8_t longer = 0;
    };
    // With x to ab and b to c, a still begins ab, but no entry starts with b, so a b after a can
    // belong to x alone. Where x and y both write qb and both q and z write q, the report is
    // expected to name the lowest byte of each pair, q and x.
    const Case cases[] = {
        {"the identity", {}, true},
        {"LF to CR LF: LF begins no entry", {{'\n', "\r\n"}}, true},
        {"a to ab: a is no entry of its own then", {{'a', "ab"}}, true},
        {"x to ab, a and b stay", {{'x', "ab"}}, false, 'a', 'x'},
        {"x to ab, b to c: b begins no entry", {{'x', "ab"}, {'b', "c"}}, true},
        {"x to ab, y to abc: c stays", {{'x', "ab"}, {'y', "abc"}, {'a', "q"}}, false, 'x', 'y'},
        {"x to ab, y to abc, c to d",
         {{'x', "ab"}, {'y', "abc"}, {'a', "q"}, {'b', "r"}, {'c', "d"}},
         true},
        {"an entry two bytes write counts as an entry",
         {{'x', "qb"}, {'y', "qb"}, {'z', "q"}},
         false,
         'q',
         'x'},
        {"deleted bytes begin nothing", {{'x', ""}, {'y', ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBackReport report = AnalyseReadBack(TableOf(c.edits));
        EXPECT_EQ(report.readsBack, c.readsBack);
        if (!c.readsBack) {
            EXPECT_EQ(report.shorter, c.shorter);
            EXPECT_EQ(report.longer, c.longer);
        }
    }
}

// Reading back and losing bytes are separate questions: this table can be split into entries
// without doubt, though x is gone and a Q may have been a, b or Q. The shared count is of bytes,
// three for Q and two for C, not of entries.
TEST(ReadBackRule, BytesThatCannotComeBack) {
    const ReadBackReport report =
        AnalyseReadBack(TableOf({{'x', ""}, {'a', "Q"}, {'b', "Q"}, {'c', "C"}, {'d', "dd"}}));
    EXPECT_TRUE(report.readsBack);
    EXPECT_EQ(report.deletedCount, 1);
    EXPECT_TRUE(report.deleted['x']);
    // a, b and Q write Q; c and C write C.
    EXPECT_EQ(report.sharedCount, 5);
    for (const std::uint8_t b : {'a', 'b', 'Q', 'c', 'C'}) EXPECT_TRUE(report.shared[b]) << b;
    // Neither an entry changed to dd nor one left alone is a loss, as no other byte writes the
    // same.
    EXPECT_FALSE(report.Loses('d'));
    EXPECT_FALSE(report.Loses('z'));
}

TEST(ReadBackRule, EveryShippedTableButTexReadsBack) {
    for (const std::string& name : testing::ShippedTables()) {
        SCOPED_TRACE(name);
        const ReadBackReport report = AnalyseReadBack(Shipped(name));
        EXPECT_EQ(report.readsBack, name != "tex.XL");
    }
}

// The report holds bytes, so their entries are looked up in the table to compare the texts. The
// ASSERT comes first because the two bytes tell nothing about a table that passes.
TEST(ReadBackRule, TexNamesTheFirstPairThatBeginsAlike) {
    const TranslationTable tex = Shipped("tex.XL");
    const ReadBackReport report = AnalyseReadBack(tex);
    ASSERT_FALSE(report.readsBack);
    EXPECT_EQ(tex.Lookup(report.shorter), "!");
    EXPECT_EQ(tex.Lookup(report.longer), "!`");
}

TEST(ReadBackRule, WhatTheShippedTablesLose) {
    EXPECT_EQ(AnalyseReadBack(Shipped("unix2pc.XL")).deletedCount, 0);
    EXPECT_EQ(AnalyseReadBack(Shipped("unix2pc.XL")).sharedCount, 0);
    EXPECT_EQ(AnalyseReadBack(Shipped("utf437.XL")).sharedCount, 0);
    const ReadBackReport pc2unix = AnalyseReadBack(Shipped("pc2unix.XL"));
    EXPECT_EQ(pc2unix.deletedCount, 1);
    EXPECT_TRUE(pc2unix.deleted['\r']);
}

TEST(BackTable, TheLongestEntryAtAPlace) {
    BackTable back;
    // LF and 0xFC no longer write themselves, so neither is an entry alone, while CR and 0xC3 are
    // both entries and the start of longer ones. 0x81 and 0x82 write the same three bytes; the
    // first is expected as the source, with sole false.
    const TranslationTable table = TableOf(
        {{'\n', "\r\n"}, {0xFC, "\xC3\xBC"}, {0x81, "\xEF\xBF\xBD"}, {0x82, "\xEF\xBF\xBD"}});
    back.Build(table);
    using M = BackTable::Match;
    // The flag more says that input may go on after these bytes. A lone CR then has to wait, since
    // an LF could make it CR LF; at the end of input it is CR itself.
    struct Case {
        const char* name;
        std::string at;
        bool more;
        M::What what;
        int length;
        std::uint8_t source;
        bool sole;
    };
    const Case cases[] = {
        {"CR LF", "\r\nx", false, M::Found, 2, '\n', true},
        {"a CR alone", "\rx", false, M::Found, 1, '\r', true},
        {"a CR at the end", "\r", false, M::Found, 1, '\r', true},
        {"a CR before more", "\r", true, M::MoreNeeded, 0, 0, false},
        {"an LF alone", "\nx", false, M::Unmatched, 0, 0, false},
        {"u umlaut", "\xC3\xBCx", false, M::Found, 2, 0xFC, true},
        {"a lead byte the table leaves alone, at the end", "\xC3", false, M::Found, 1, 0xC3, true},
        {"a lead byte before more", "\xC3", true, M::MoreNeeded, 0, 0, false},
        {"two bytes write it", "\xEF\xBF\xBD", false, M::Found, 3, 0x81, false},
        {"a byte the table changes", "\xFC", false, M::Unmatched, 0, 0, false},
        {"itself", "a", false, M::Found, 1, 'a', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const M m =
            back.Longest(reinterpret_cast<const std::uint8_t*>(c.at.data()), c.at.size(), c.more);
        EXPECT_EQ(m.what, c.what);
        if (c.what != M::Found) continue;
        EXPECT_EQ(m.length, c.length);
        EXPECT_EQ(m.source, c.source);
        EXPECT_EQ(m.sole, c.sole);
    }
    // A byte that begins its own entry and a longer one, as CR does, is of kind Entries; LF begins
    // nothing here because its entry starts with CR.
    EXPECT_EQ(back.Kind('a'), BackTable::Begins::Itself);
    EXPECT_EQ(back.Kind('\r'), BackTable::Begins::Entries);
    EXPECT_EQ(back.Kind('\n'), BackTable::Begins::Nothing);
    EXPECT_EQ(back.Kind(0xC3), BackTable::Begins::Entries);
    EXPECT_FALSE(back.LowSelf());
}

// The direct look-up of entries of two and three bytes answers as the
// search does, for every entry of every shipped table and for the bytes
// after its first that no entry has.
TEST(BackTable, TheDirectLookUpAnswersAsTheSearch) {
    for (const std::string& name : testing::ShippedTables()) {
        SCOPED_TRACE(name);
        const TranslationTable table = Shipped(name);
        BackTable back;
        back.Build(table);
        int direct = 0;
        for (int b = 0; b < 256; ++b) {
            std::string at(table.Lookup(static_cast<std::uint8_t>(b)));
            if (at.empty()) continue;
            // The list is built before the loop changes the string, so the first round keeps the
            // entry's true last byte and the second puts 0x7F there.
            for (const char last : {at.back(), '\x7F'}) {
                at.back() = last;
                // The extra bytes give both look-ups something to read past the end of the entry.
                const std::string room = at + "xyz";
                const auto* p = reinterpret_cast<const std::uint8_t*>(room.data());
                std::uint16_t value = 0;
                const std::size_t length = back.Direct(p, value);
                // Zero means the direct look-up gives no answer here, so there is nothing to
                // compare.
                if (length == 0) continue;
                ++direct;
                const BackTable::Match m = back.Longest(p, room.size(), false);
                // The lengths must agree as well: if the search falls back to a shorter entry, the
                // direct look-up of the longer one must say not found.
                const bool found = m.what == BackTable::Match::Found && m.length == length;
                EXPECT_EQ((value & BackTable::kFound) != 0, found) << b;
                if (!found) continue;
                // The low eight bits of the value are the source byte; the flags lie above them.
                EXPECT_EQ(static_cast<std::uint8_t>(value), m.source) << b;
                EXPECT_EQ((value & BackTable::kSole) != 0, m.sole) << b;
            }
        }
        // Without this the test would pass even if the direct look-up never answered.
        if (name.starts_with("utf")) {
            EXPECT_GT(direct, 0);
        }
    }
}

}  // namespace
}  // namespace mirvo
