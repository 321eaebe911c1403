// The translation table: identity, stores, cuts, and what it knows of itself.
#include <gtest/gtest.h>

#include <string>

#include "table/TranslationTable.h"

namespace mirvo {
namespace {

TEST(TranslationTable, IdentityMapsEveryByteToItself) {
    TranslationTable table;
    table.SetIdentity();
    for (int b = 0; b < 256; ++b) {
        // Built with a count of 1, so that byte 0 is compared as a string of one NUL and not as an
        // empty one.
        ASSERT_EQ(table.Lookup(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));
    }
    EXPECT_TRUE(table.IsIdentity());
    EXPECT_TRUE(table.AllSingleBytes());
}

TEST(TranslationTable, SetEntryStoresReplacesAndCuts) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('\n', "\r\n");
    EXPECT_EQ(table.Lookup('\n'), "\r\n");
    // An entry holds 50 bytes; the other 10 are dropped without an error. The stores after it
    // replace the entry whole, and an empty one removes the byte.
    table.SetEntry('x', std::string(60, 'y'));
    EXPECT_EQ(table.Lookup('x'), std::string(50, 'y'));
    table.SetEntry('x', "z");
    EXPECT_EQ(table.Lookup('x'), "z");
    table.SetEntry('x', "");
    EXPECT_EQ(table.Lookup('x'), "");
    // The length is given because the NUL would otherwise end the literal at once.
    table.SetEntry(0xFF, std::string("\0\xff", 2));
    EXPECT_EQ(table.Lookup(0xFF), std::string("\0\xff", 2));
    EXPECT_EQ(table.Lookup('a'), "a");
}

TEST(TranslationTable, KnowsWhenEveryEntryIsOneByte) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('a', "A");
    EXPECT_TRUE(table.AllSingleBytes());
    EXPECT_FALSE(table.IsIdentity());
    EXPECT_EQ(table.ByteMap()['a'], 'A');
    EXPECT_FALSE(table.MapsToItself('a'));
    // An empty entry is not a single byte either.
    table.SetEntry('e', "");
    EXPECT_FALSE(table.AllSingleBytes());
    // Restoring both entries makes the table an identity again: the answer follows the present
    // entries, not whether anything was ever stored.
    table.SetEntry('e', "e");
    table.SetEntry('a', "a");
    EXPECT_TRUE(table.IsIdentity());
}

}  // namespace
}  // namespace mirvo
