// The rule that leaves a file alone under -i, drawn from the table: a NUL
// byte where the table keeps NUL, a replacement the table would change again,
// a UTF-8 file for a table that writes UTF-8. The same answer, at the same
// offset, however the file is cut into blocks.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TestData.h"
#include "run/GuardWords.h"
#include "stream/guard/FileGuard.h"
#include "table/TableLoader.h"
#include "text/Utf8.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

TranslationTable Loaded(const std::string& lines) {
    FakePlatform platform;
    platform.AddFile("t.XL", lines);
    TranslationTable table;
    EXPECT_FALSE(LoadTable(platform, "t.XL", testing::TableFileRoom(), table).has_value());
    return table;
}

TranslationTable Shipped(const std::string& name) {
    return Loaded(testing::ReadFile(testing::kTables / (name + ".XL")));
}

struct Verdict {
    HoldBack reason;
    std::string why;
};

// The guard over bytes in blocks of at most size bytes; a block it refuses
// ends the file. The guard knows the file's size when sized.
Verdict Guard(const GuardPlan& plan, const std::string& bytes, std::size_t size,
              bool sized = false) {
    FileGuard guard;
    guard.Start(plan, false, sized ? bytes.size() : FileGuard::kSizeUnknown);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        if (!guard.Look({p + at, std::min(size, bytes.size() - at)})) break;
    }
    const HoldBack reason = guard.Finish();
    BoundedString<255> words;
    return {reason, std::string(WhyHeldBack(guard, words))};
}

// What each rule asks of a table, for the shipped tables and a few of a
// user's.
TEST(GuardPlan, FromTheTable) {
    struct Case {
        std::string name;
        TranslationTable table;
        bool nulStays;
        bool utf8Rule;
        bool crRule;
        std::size_t patterns;
    };
    std::vector<Case> cases = {
        {"unix2pc", Shipped("unix2pc"), true, false, false, 1},
        {"pc2unix", Shipped("pc2unix"), true, false, true, 0},
        // Replacements that the table never changes again, or one-byte ones.
        {"tex", Shipped("tex"), true, true, false, 0},
        {"pc2iso", Shipped("pc2iso"), true, true, false, 0},
        {"iso2pc", Shipped("iso2pc"), true, true, false, 0},
        {"MIRVO", Shipped("MIRVO"), true, false, false, 0},
        {"letters", Loaded("a A\r\nb B\r\n"), true, false, false, 0},
        // High bytes to ASCII only: a UTF-8 file is spoilt all the same.
        {"high bytes to ASCII", Loaded("\x81 u\r\n\x84 a\r\n"), true, true, false, 0},
        {"a table for binary data", Loaded("^@ ^@^@\r\n"), false, false, false, 1},
        // CR deleted but LF changed too: no line end is lost to it.
        {"CR deleted, LF changed", Loaded("^M\r\n^J ^M^J\r\n"), true, false, false, 1},
    };
    for (const char* name : {"utf437", "utf8859-1", "utf1252", "utfkoi8r", "utfmac"}) {
        cases.push_back({name, Shipped(name), true, true, false, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardPlan plan = PlanGuard(c.table);
        EXPECT_EQ(plan.nulStays, c.nulStays);
        EXPECT_EQ(plan.utf8Rule, c.utf8Rule);
        EXPECT_EQ(plan.crRule, c.crRule);
        if (c.name.starts_with("utf")) {
            EXPECT_GT(plan.patternCount, 0U);
        } else {
            EXPECT_EQ(plan.patternCount, c.patterns);
        }
    }
}

std::string Repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(FileGuard, HoldsBackWhatTheTableWouldSpoil) {
    const TranslationTable unix2pc = Shipped("unix2pc");
    const TranslationTable pc2unix = Shipped("pc2unix");
    const TranslationTable utf437 = Shipped("utf437");
    const TranslationTable utf1252 = Shipped("utf1252");
    const TranslationTable pc2iso = Shipped("pc2iso");
    const TranslationTable tex = Shipped("tex");
    const TranslationTable keepsNul = Loaded("a b\r\n");
    const TranslationTable changesNul = Loaded("^@ 0\r\n");
    const TranslationTable mixedFirsts = Loaded("a xb\r\nb yb\r\n");
    const TranslationTable toAscii = Loaded("\x81 u\r\n\x84 a\r\n");
    struct Case {
        std::string name;
        const TranslationTable& table;
        std::string bytes;
        HoldBack reason;
        std::string why;
    };
    using enum HoldBack;
    const std::string cp437 =
        "Gr\x81\xe1"
        "e \xc9\xcd\xcd\xbb \xb3\x84\xb3";
    const std::string cyrillic = "\xd0\xb4";       // "д", which utf1252 never writes
    const std::string japanese = "\xe6\x97\xa5";   // "日"
    const std::string emoji = "\xf0\x9f\x98\x80";  // U+1F600
    const Case cases[] = {
        {"LF lines", unix2pc, "a\nb\n", None, ""},
        {"CR LF lines", unix2pc, "a\r\nb\r\n", Translated,
         "looks translated already: CR LF at offset 1"},
        {"CR CR LF lines", unix2pc, "a\r\r\nb\r\r\n", Translated,
         "looks translated already: CR LF at offset 2"},
        {"a CR alone", unix2pc, "a\rb\n", None, ""},
        {"a NUL byte", unix2pc, std::string("ab\ncd\0e", 7), Binary,
         "looks binary: a NUL byte at offset 5"},
        {"a NUL byte after CR LF", keepsNul, std::string("\r\n\0", 3), Binary,
         "looks binary: a NUL byte at offset 2"},
        {"a table that changes NUL", changesNul, std::string("a\0b", 3), None, ""},

        // UTF-16 with a byte-order mark, no NUL in it.
        {"UTF-16 LE", unix2pc, "\xff\xfe\x11\x04\n\x00", ByteOrderMark,
         "looks binary: a UTF-16 byte-order mark at offset 0"},
        {"UTF-16 BE", unix2pc, "\xfe\xff\x04\x11", ByteOrderMark,
         "looks binary: a UTF-16 byte-order mark at offset 0"},
        {"a byte-order mark not at the start", unix2pc, "a\xff\xfe\n", None, ""},
        {"one byte of a mark", unix2pc, "\xff", None, ""},
        {"a mark, for a table that changes NUL", changesNul, "\xff\xfe\x11\x04", None, ""},

        {"UTF-8", utf437,
         "Gr\xc3\xbc\xc3\x9f"
         "e\n",
         Utf8, "already UTF-8"},
        {"UTF-8 of characters the table does not write", utf437, "\xe6\x97\xa5\xe6\x9c\xac\n", Utf8,
         "already UTF-8"},
        {"code page 437", utf437, cp437, None, ""},
        {"ASCII", utf437, "plain text\n", None, ""},
        {"code page 437 with a UTF-8 ü in it", utf437, cp437 + "\xc3\xbc", Translated,
         "looks translated already: \"\xc3\xbc\" at offset 14"},
        {"UTF-8, then a byte that is not", utf437, "x\xc3\xbc" + std::string(30, 'y') + "\x81",
         Translated, "looks translated already: \"\xc3\xbc\" at offset 1"},
        {"a three-byte replacement", utf437, "\xcd\xe2\x95\x90\xcd", Translated,
         "looks translated already: \"\xe2\x95\x90\" at offset 1"},
        {"the first replacement named", utf437, "\x81 \xe2\x95\x90 \xc3\xbc \xe2\x95\x90",
         Translated, "looks translated already: \"\xe2\x95\x90\" at offset 2"},

        // A character cut by the end of the file: UTF-8 all the same.
        {"UTF-8 cut short at the end", utf437, "\xc3\xbc\xc3", Utf8, "already UTF-8"},
        {"3 bytes cut after 2", utf1252, japanese + "\xe6\x97", Utf8, "already UTF-8"},
        {"4 bytes cut after 1", utf1252, emoji + "\xf0", Utf8, "already UTF-8"},
        {"4 bytes cut after 2", utf1252, emoji + "\xf0\x9f", Utf8, "already UTF-8"},
        {"4 bytes cut after 3", utf1252, emoji + "\xf0\x9f\x98", Utf8, "already UTF-8"},
        {"a lone lead byte at the end is a letter", utf1252, "Caf\xe9", None, ""},
        {"a cut that no character begins with", utf1252, japanese + "\xe0\x80", None, ""},
        {"a cut in the middle", utf1252, japanese + "\xe6\x97x" + japanese, None, ""},

        // Mostly UTF-8: a malformed byte for every 16 of weight.
        {"16 characters and a stray byte", utf1252, Repeated(cyrillic, 16) + "\x81", MostlyUtf8,
         "mostly UTF-8: a malformed byte at offset 32"},
        {"15 characters and a stray byte", utf1252, Repeated(cyrillic, 15) + "\x81", None, ""},
        {"4 of 3 bytes and a stray byte", utf1252, "\x81" + Repeated(japanese, 4), MostlyUtf8,
         "mostly UTF-8: a malformed byte at offset 0"},
        {"4 of 4 bytes and a stray byte", utf1252, Repeated(emoji, 2) + "\xff" + Repeated(emoji, 2),
         MostlyUtf8, "mostly UTF-8: a malformed byte at offset 8"},
        {"3 of 3 bytes and a stray byte", utf1252, "\x81" + Repeated(japanese, 3), None, ""},
        {"weight 32, two stray bytes", utf1252,
         Repeated(cyrillic, 5) + "\xa0" + Repeated(japanese, 2) + Repeated(cyrillic, 19) + "\xa0",
         MostlyUtf8, "mostly UTF-8: a malformed byte at offset 10"},
        {"weight 31, two stray bytes", utf1252,
         Repeated(cyrillic, 5) + "\xa0" + Repeated(japanese, 2) + Repeated(cyrillic, 18) + "\xa0",
         None, ""},
        {"a character broken after its lead is two bytes", utf1252,
         Repeated(japanese, 7) + "\xe6\x97x", None, ""},
        {"a character broken, weight 32", utf1252, Repeated(japanese, 8) + "\xe6\x97x", MostlyUtf8,
         "mostly UTF-8: a malformed byte at offset 24"},

        // The UTF-8 rule holds for every table that changes bytes from 0x80
        // up, and for no other.
        {"UTF-8 under pc2iso", pc2iso, "Gr\xc3\xbc\xc3\x9f", Utf8, "already UTF-8"},
        {"UTF-8 under tex", tex, "na\xc3\xafve\n", Utf8, "already UTF-8"},
        {"UTF-8 under a table to ASCII", toAscii, "\xc3\xbc", Utf8, "already UTF-8"},
        {"UTF-8 under unix2pc", unix2pc, "Gr\xc3\xbc\xc3\x9f\n", None, ""},
        {"one-byte replacements say nothing", pc2iso, "\x81\x84\xe1", None, ""},

        // Lines ended by CR alone, for a table that deletes CR.
        {"classic Mac lines", pc2unix, "one\rtwo\rthree\r", CrLines,
         "lines end in CR alone at offset 3"},
        {"a CR at the very end", pc2unix, "one two\r", CrLines,
         "lines end in CR alone at offset 7"},
        {"CR LF lines under pc2unix", pc2unix, "one\r\ntwo\r\n", None, ""},
        {"a stray CR in CR LF lines", pc2unix, "a\r\r\n", None, ""},
        {"CR alone, then CR LF", pc2unix, "one\rtwo\r\n", None, ""},
        {"CR alone, then CR LF further on", pc2unix, "a\rb\rc" + std::string(40, 'd') + "\r\n",
         None, ""},
        {"LF lines under pc2unix", pc2unix, "one\ntwo\n", None, ""},
        {"CR alone under a table that keeps CR", unix2pc, "one\rtwo\r", None, ""},

        {"replacements of several first bytes", mixedFirsts, "aaxbb", Translated,
         "looks translated already: \"xb\" at offset 2"},
        {"the last two bytes", mixedFirsts, "aaaaybb", Translated,
         "looks translated already: \"yb\" at offset 4"},
        {"no replacement whole", mixedFirsts, "aaaay", None, ""},
    };
    for (const Case& c : cases) {
        const GuardPlan plan = PlanGuard(c.table);
        for (const std::size_t size :
             {std::size_t{8192}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
              std::size_t{16}, std::size_t{17}}) {
            for (const bool sized : {false, true}) {
                SCOPED_TRACE(c.name + ", blocks of " + std::to_string(size) +
                             (sized ? ", sized" : ""));
                const Verdict verdict = Guard(plan, c.bytes, size, sized);
                EXPECT_EQ(verdict.reason, c.reason);
                EXPECT_EQ(verdict.why, c.why);
            }
        }
    }
}

// The guard under each level of the processor; a level it lacks is skipped.
class GuardLevels : public ::testing::TestWithParam<Cpu> {
   protected:
    void SetUp() override {
        if (GetParam() > ProcessorCpu()) {
            GTEST_SKIP() << "this processor (level " << CpuName(ProcessorCpu()) << ") lacks the "
                         << CpuName(GetParam()) << " level: its scans are not run";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, GuardLevels,
                         ::testing::Values(Cpu::Portable, Cpu::Sse2, Cpu::Ssse3, Cpu::Avx2,
                                           Cpu::Avx512),
                         [](const ::testing::TestParamInfo<Cpu>& info) {
                             return std::string(CpuName(info.param));
                         });

// The scan of each level for a UTF-8 character finds one at every offset of
// a block, at the edges of its 16-, 32- and 64-byte steps (which need one byte
// more than the step) and one past them, and across the end of a block.
TEST_P(GuardLevels, FindsAReplacementAtEveryOffset) {
    const TranslationTable utf437 = Shipped("utf437");
    const GuardPlan plan = PlanGuard(utf437, GetParam());
    for (const std::size_t length :
         {3, 16, 17, 18, 32, 33, 34, 48, 49, 50, 63, 64, 65, 66, 80, 127, 128, 129, 130}) {
        for (std::size_t at = 0; at + 2 <= length; ++at) {
            SCOPED_TRACE("at " + std::to_string(at) + " of " + std::to_string(length));
            std::string bytes(length, '\x81');  // code page 437, no UTF-8
            bytes.replace(at, 2, "\xc3\xbc");   // "ü", as utf437 writes 0x81
            const Verdict verdict = Guard(plan, bytes, length);
            EXPECT_EQ(verdict.reason, HoldBack::Translated);
            EXPECT_EQ(verdict.why,
                      "looks translated already: \"\xc3\xbc\" at offset " + std::to_string(at));
        }
    }
    for (std::size_t at = 0; at < 70; ++at) {
        SCOPED_TRACE(at);
        std::string bytes(80, '\x81');
        bytes.replace(at, 3, "\xe2\x95\x90");  // "═", as utf437 writes 0xCD
        const Verdict verdict = Guard(plan, bytes, 64);
        EXPECT_EQ(verdict.reason, HoldBack::Translated);
        EXPECT_EQ(verdict.why,
                  "looks translated already: \"\xe2\x95\x90\" at offset " + std::to_string(at));
    }
    const TranslationTable unix2pc = Shipped("unix2pc");
    const std::string across = std::string(8191, 'x') + "\r\n";
    EXPECT_EQ(Guard(PlanGuard(unix2pc, GetParam()), across, 8192).why,
              "looks translated already: CR LF at offset 8191");
}

// A character cut by the 8192-byte read, its lead byte in one block and the
// rest in the next, for leads C2-DF, E0-EF and F0-F4 and every cut; and
// the same with the rest broken.
TEST(FileGuard, JoinsACharacterCutByTheRead) {
    const TranslationTable utf1252 = Shipped("utf1252");
    const GuardPlan plan = PlanGuard(utf1252);
    for (const std::string character :
         {"\xd0\xb4", "\xe0\xa4\x85", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"}) {
        for (std::size_t cut = 1; cut < character.size(); ++cut) {
            SCOPED_TRACE(std::to_string(character.size()) + " bytes cut after " +
                         std::to_string(cut));
            const std::string before = std::string(8192 - cut, 'a');
            EXPECT_EQ(Guard(plan, before + character + "b", 8192).reason, HoldBack::Utf8);
            std::string broken = before + character + "b";
            broken[8192] = 'x';
            EXPECT_EQ(Guard(plan, broken, 8192).reason, HoldBack::None);
        }
    }
}

// How a decoder reading the file from its start judges it: the UTF-8 rules
// without the guard's steps, to hold the count of each level against.
HoldBack DecodedVerdict(const std::string& bytes, std::uint64_t& firstMalformed) {
    std::uint64_t malformed = 0;
    std::uint64_t chars = 0;
    std::uint64_t weight = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8CharacterLength(std::string_view(bytes).substr(i));
        if (length >= 2) {
            ++chars;
            weight += length == 2 ? 1 : 4;
            i += length;
            continue;
        }
        // A well-formed start of a character cut by the end of the file.
        const std::size_t need = LeadLength(b);
        const std::string rest = bytes.substr(i);
        if (need > rest.size()) {
            std::string whole = rest;
            // Completed as the smallest character of its lead would be.
            const char* const fill = b == 0xE0   ? "\xa0\x80\x80"
                                     : b == 0xF0 ? "\x90\x80\x80"
                                                 : "\x80\x80\x80";
            whole += std::string(fill).substr(rest.size() - 1, need - rest.size());
            if (Utf8CharacterLength(whole) == need) break;
        }
        if (malformed++ == 0) firstMalformed = i;
        ++i;
    }
    if (malformed == 0) return chars > 0 ? HoldBack::Utf8 : HoldBack::None;
    return weight >= 4 && 16 * malformed <= weight ? HoldBack::MostlyUtf8 : HoldBack::None;
}

// The count of UTF-8 of each level over texts of characters of every length
// and stray bytes of every kind, at every alignment, as one block and in
// blocks of 7 and 8192 bytes: the same verdict and offset as a decoder's.
TEST_P(GuardLevels, CountsUtf8AsADecoderReadsIt) {
    const TranslationTable utf1252 = Shipped("utf1252");
    const GuardPlan plan = PlanGuard(utf1252, GetParam());
    const std::string pieces[] = {
        "a", " ", "\xd0\xb4", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xef\xbb\xbf"};
    const std::string strays[] = {"\x81",     "\xff",         "\xe6x",
                                  "\xe0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                  "\xc0\xaf", "\xe6\x97"};
    std::mt19937 random(7);
    int mostly = 0;
    for (int round = 0; round < 400; ++round) {
        const std::size_t count = round < 380 ? random() % 90 : 7000;
        const unsigned strayShare = random() % 3 == 0 ? 0 : 20 + random() % 40;
        std::string bytes;
        for (std::size_t k = 0; k < count; ++k) {
            if (strayShare > 0 && random() % strayShare == 0) {
                bytes += strays[random() % std::size(strays)];
            } else {
                bytes += pieces[random() % std::size(pieces)];
            }
        }
        if (random() % 4 == 0) bytes += std::string("\xf0\x9f\x98").substr(0, 1 + random() % 3);
        std::uint64_t first = 0;
        const HoldBack expected = DecodedVerdict(bytes, first);
        mostly += expected == HoldBack::MostlyUtf8 ? 1 : 0;
        std::string why;
        if (expected == HoldBack::Utf8) why = "already UTF-8";
        if (expected == HoldBack::MostlyUtf8) {
            why = "mostly UTF-8: a malformed byte at offset " + std::to_string(first);
        }
        for (const std::size_t size : {bytes.size() + 1, std::size_t{7}, std::size_t{8192}}) {
            // Knowing the size, the count may stop early, never wrongly.
            for (const bool sized : {false, true}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", blocks of " +
                             std::to_string(size) + (sized ? ", sized" : ""));
                const Verdict verdict = Guard(plan, bytes, size, sized);
                EXPECT_EQ(verdict.reason, expected);
                EXPECT_EQ(verdict.why, why);
            }
        }
    }
    EXPECT_GT(mostly, 20);  // the texts reach the rule
}

TEST(FileGuard, NamesTheReplacementFound) {
    const TranslationTable table = Loaded("^@ ^@^A\r\nb ^Mb\r\n^? ^?^?\r\n");
    const GuardPlan plan = PlanGuard(table);
    EXPECT_EQ(Guard(plan, "\x7f\x7f", 8192).why, "looks translated already: DEL DEL at offset 0");
    EXPECT_EQ(Guard(plan, "\rb", 8192).why, "looks translated already: 0x0D 0x62 at offset 0");
    EXPECT_EQ(Guard(plan, std::string("\0\x01", 2), 8192).why,
              "looks translated already: NUL SOH at offset 0");
}

}  // namespace
}  // namespace mirvo

namespace mirvo {
namespace {

// Under a table that can be read back, the guard reads the file back: both
// entries of changed bytes and bytes no entry matches make it partly
// translated, after the binary and UTF-8 rules, whatever the blocks.
TEST(FileGuard, PartlyTranslatedWhereTheReadingBackFindsBoth) {
    const TranslationTable unix2pc = Shipped("unix2pc");
    const TranslationTable utf437 = Shipped("utf437");
    struct Case {
        std::string name;
        const TranslationTable& table;
        std::string bytes;
        HoldBack reason;
        std::string why;
    };
    using enum HoldBack;
    const Case cases[] = {
        {"CR LF and an LF alone", unix2pc, "a\r\nb\nc", Partly,
         "partly translated: CR LF at offset 1, LF at offset 4"},
        {"an LF alone first", unix2pc, "a\nb\r\n", Partly,
         "partly translated: CR LF at offset 3, LF at offset 1"},
        {"CR LF across blocks, the LF alone far after", unix2pc,
         std::string(8191, 'a') + "\r\n" + std::string(9000, 'b') + "\n", Partly,
         "partly translated: CR LF at offset 8191, LF at offset 17193"},
        {"CR LF only", unix2pc, "a\r\nb\r\n", Translated,
         "looks translated already: CR LF at offset 1"},
        {"LF only", unix2pc, "a\nb\n", None, ""},
        // A rule decides where the guard knows it: the NUL comes before the LF
        // alone that makes the file partly translated.
        {"a NUL says more", unix2pc, std::string("a\r\n\0b\n", 7), Binary,
         "looks binary: a NUL byte at offset 3"},
        {"UTF-8 and a raw byte", utf437, "\xC3\xBC and \x81", Partly,
         "partly translated: \"\xC3\xBC\" at offset 0, 0x81 at offset 7"},
        {"UTF-8 the table does not write", utf437,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5\xE6\x9C\xAC",
         Utf8, "already UTF-8"},
        {"raw code page bytes", utf437,
         "Gr\x81\xE1"
         "e",
         None, ""},
    };
    for (const Case& c : cases) {
        BackTable back;
        back.Build(c.table);
        GuardPlan plan = PlanGuard(c.table);
        plan.back = &back;
        for (const std::size_t size : {std::size_t{8192}, std::size_t{1}, std::size_t{2},
                                       std::size_t{3}, std::size_t{100}}) {
            SCOPED_TRACE(c.name + ", blocks of " + std::to_string(size));
            const Verdict verdict = Guard(plan, c.bytes, size);
            EXPECT_EQ(verdict.reason, c.reason);
            EXPECT_EQ(verdict.why, c.why);
        }
    }
}

}  // namespace
}  // namespace mirvo
