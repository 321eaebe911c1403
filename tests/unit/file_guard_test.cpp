// The rule that leaves a file alone under -i, drawn from the table: a NUL
// byte where the table keeps NUL, a replacement the table would change again,
// a UTF-8 file for a table that writes UTF-8. The same answer, at the same
// offset, however the file is cut into blocks.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "TestData.h"
#include "run/FileGuard.h"
#include "table/TableLoader.h"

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
// ends the file.
Verdict Guard(const GuardPlan& plan, const std::string& bytes, std::size_t size) {
    FileGuard guard;
    guard.Start(plan);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        if (!guard.Look({p + at, std::min(size, bytes.size() - at)})) break;
    }
    const HoldBack reason = guard.Finish();
    return {reason, std::string(guard.Why())};
}

TEST(GuardPlan, FromTheTable) {
    const TranslationTable unix2pc = Shipped("unix2pc");
    const GuardPlan lines = PlanGuard(unix2pc);
    EXPECT_TRUE(lines.nulStays);
    EXPECT_FALSE(lines.utf8Table);
    EXPECT_EQ(lines.patternCount, 1U);
    for (const char* name : {"utf437", "utf8859-1", "utf1252", "utfkoi8r", "utfmac"}) {
        SCOPED_TRACE(name);
        const TranslationTable table = Shipped(name);
        EXPECT_TRUE(PlanGuard(table).utf8Table);
    }
    // Longer replacements that the table never changes again, and one-byte
    // ones: nothing to look for but the NUL byte.
    for (const char* name : {"pc2unix", "tex", "pc2iso", "iso2pc", "MIRVO"}) {
        SCOPED_TRACE(name);
        const TranslationTable table = Shipped(name);
        const GuardPlan plan = PlanGuard(table);
        EXPECT_EQ(plan.patternCount, 0U);
        EXPECT_FALSE(plan.utf8Table);
        EXPECT_TRUE(plan.nulStays);
    }
    const TranslationTable upper = Loaded("a A\r\nb B\r\n");
    EXPECT_EQ(PlanGuard(upper).patternCount, 0U);
    const TranslationTable binary = Loaded("^@ ^@^@\r\n");
    EXPECT_FALSE(PlanGuard(binary).nulStays);
    EXPECT_EQ(PlanGuard(binary).patternCount, 1U);
}

TEST(FileGuard, HoldsBackWhatTheTableWouldSpoil) {
    const TranslationTable unix2pc = Shipped("unix2pc");
    const TranslationTable utf437 = Shipped("utf437");
    const TranslationTable pc2iso = Shipped("pc2iso");
    const TranslationTable keepsNul = Loaded("a b\r\n");
    const TranslationTable changesNul = Loaded("^@ 0\r\n");
    const TranslationTable mixedFirsts = Loaded("a xb\r\nb yb\r\n");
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
    const Case cases[] = {
        {"LF lines", unix2pc, "a\nb\n", None, ""},
        {"CR LF lines", unix2pc, "a\r\nb\r\n", Translated,
         "looks translated already: CR LF at offset 1"},
        {"a CR alone", unix2pc, "a\rb\n", None, ""},
        {"a NUL byte", unix2pc, std::string("ab\ncd\0e", 7), Binary,
         "looks binary: a NUL byte at offset 5"},
        {"a NUL byte after CR LF", keepsNul, std::string("\r\n\0", 3), Binary,
         "looks binary: a NUL byte at offset 2"},
        {"a table that changes NUL", changesNul, std::string("a\0b", 3), None, ""},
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
        {"UTF-8 cut short at the end", utf437, "\xc3\xbc\xc3", Translated,
         "looks translated already: \"\xc3\xbc\" at offset 0"},
        {"one-byte replacements say nothing", pc2iso, "\x81\x84\xe1", None, ""},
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
            SCOPED_TRACE(c.name + ", blocks of " + std::to_string(size));
            const Verdict verdict = Guard(plan, c.bytes, size);
            EXPECT_EQ(verdict.reason, c.reason);
            EXPECT_EQ(verdict.why, c.why);
        }
    }
}

// The vector scan of the UTF-8 tables finds a character at every offset of a
// block and across the end of one.
TEST(FileGuard, FindsAReplacementAtEveryOffset) {
    const TranslationTable utf437 = Shipped("utf437");
    const GuardPlan plan = PlanGuard(utf437);
    for (std::size_t at = 0; at < 70; ++at) {
        SCOPED_TRACE(at);
        std::string bytes(80, '\x81');         // code page 437, no UTF-8
        bytes.replace(at, 3, "\xe2\x95\x90");  // "═", as utf437 writes 0xCD
        const Verdict verdict = Guard(plan, bytes, 64);
        EXPECT_EQ(verdict.reason, HoldBack::Translated);
        EXPECT_EQ(verdict.why,
                  "looks translated already: \"\xe2\x95\x90\" at offset " + std::to_string(at));
    }
    const TranslationTable unix2pc = Shipped("unix2pc");
    const std::string across = std::string(8191, 'x') + "\r\n";
    EXPECT_EQ(Guard(PlanGuard(unix2pc), across, 8192).why,
              "looks translated already: CR LF at offset 8191");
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
