// Every way of carrying out the pass against the plain per-byte loop, on the
// same tables and inputs, into a file and into a device: outfile bytes, write
// sizes, reads, and what a failed read or write leaves behind must all be the
// same; and which way each shape of table gets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "stream/PassHooks.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

using Outcome = testing::PassOutcome;

// A failure to plant for one run: call number nth of the kind call is to fail. RunPass supplies
// EIO as the error for each, and stored is passed along with it; the failures below set it above
// zero for writes alone.
struct Failing {
    Call call;
    int nth;
    std::size_t stored;
};

// Whether the processor running the tests has what the way needs; a way of
// another processor, or one that looks up an instruction set, may be absent.
bool MachineHas(PassKind kind) {
    // Each case builds a small table of the shape its way is made for, so that a no from PassFits
    // speaks of the processor and not of the table. A way without a case counts as present
    // everywhere; one that needs special instructions must get a case here, or the check at the
    // end of the first test fails on machines without them.
    TranslationTable table;
    table.SetIdentity();
    switch (kind) {
        case PassKind::ByteRanges: break;
        case PassKind::SqueezeSimd: table.SetEntry('e', ""); break;
        case PassKind::Runs: table.SetEntry('e', "ee"); break;
        case PassKind::ScanAvx2: table.SetEntry(0x80, "ee"); break;
        default: return true;
    }
    return PassFits(kind, table);
}

// Carries out one pass from "in" to "out" by the given way, on a platform made afresh, so that
// call counts and files start anew for each run. A readLimit of SIZE_MAX leaves reads uncut in
// practice; device makes "out" a device instead of a file.
Outcome RunPass(const TranslationTable& table, PassKind kind, const std::string& input,
                std::size_t readLimit, const std::vector<Failing>& failures = {},
                bool device = false) {
    FakePlatform platform;
    platform.AddFile("in", input);
    platform.readLimit = readLimit;
    if (device) platform.devices.insert("out");
    for (const Failing& f : failures) platform.Fail(f.call, f.nth, EIO, f.stored);
    // Shared by all calls, so two runs must not overlap.
    static StreamState state;  // as large as the program's, so kept out of the stack
    const Outcome outcome = testing::RunPassWay(platform, state, table, kind);
    // Without this, two runs that both failed to open their files could compare as equal and prove
    // nothing.
    EXPECT_TRUE(outcome.opened);
    return outcome;
}

// Makes an entry that is the same on every run. Entry(3, 2) is the bytes 62, 69, 76. Since 31 is
// odd, seeds 0 to 255 all give different first bytes, so a way that picks the entry of the wrong
// byte shows up in the comparison.
std::string Entry(std::size_t length, int seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
    return s;
}

// Every byte from 0x80 up to two or three bytes, as a table from a code page
// to UTF-8 has them.
void CodePageToUtf8(TranslationTable& t) {
    // The 48 bytes from 0x80 to 0xAF get two bytes and the 80 from 0xB0 up get three; bytes below
    // 0x80 keep what the caller's table had for them.
    for (int b = 0x80; b < 0x100; ++b) {
        t.SetEntry(static_cast<std::uint8_t>(b), b < 0xB0 ? std::string{'\xC3', static_cast<char>(b - 0x40)}
                                                          : std::string{'\xE2', '\x94', static_cast<char>(b - 0x30)});
    }
}

// The name goes into the trace of a failing check, so it should tell the tables apart.
struct NamedTable {
    const char* name;
    TranslationTable table;
};

// The shapes of table that three of the tests below run through. They differ in what the ways care
// about: entry lengths from 0 to 50 bytes, few or many changed bytes, and changes below or above
// 0x80. A new table here is picked up by all three.
std::vector<NamedTable> Tables() {
    std::vector<NamedTable> tables;
    // Starts every table from the identity, so an edit names just the bytes it changes.
    const auto add = [&tables](const char* name, auto edit) {
        NamedTable t{name, {}};
        t.table.SetIdentity();
        edit(t.table);
        tables.push_back(t);
    };
    add("identity", [](TranslationTable&) {});
    add("upper-casing", [](TranslationTable& t) {
        for (int c = 'a'; c <= 'z'; ++c) t.SetEntry(static_cast<std::uint8_t>(c), std::string(1, static_cast<char>(c - 32)));
    });
    // The ranges are 0 to 9, 250 to 255, 'A' and 'C'. The second wraps: 250 becomes 0, which is
    // 250 + 6 modulo 256. 'B' stays as it is and so keeps 'A' and 'C', both moved up by one, from
    // joining into one range.
    add("four ranges with wrap-around", [](TranslationTable& t) {
        for (int b = 0; b < 10; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b + 200)));
        for (int b = 250; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b - 250)));
        t.SetEntry('A', "B");
        t.SetEntry('C', "D");
    });
    // Every byte changes, and no two neighbours by the same difference: 0 moves by 255, 1 by 253.
    // No range longer than one byte can be formed.
    add("reversed bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(255 - b)));
    });
    add("deleting e", [](TranslationTable& t) { t.SetEntry('e', ""); });
    // Both ends of the byte range, and 0x80, the first value that is negative as a signed char.
    add("deleting four bytes", [](TranslationTable& t) {
        for (const int b : {0x00, 0x0A, 0x80, 0xFF}) t.SetEntry(static_cast<std::uint8_t>(b), "");
    });
    add("deleting and mapping", [](TranslationTable& t) {
        t.SetEntry('e', "");
        t.SetEntry('a', "A");
        t.SetEntry(0xFF, "");
    });
    add("LF to CR LF", [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); });
    add("eight entries of 0, 1 and 50 bytes", [](TranslationTable& t) {
        // The index k picks the length: 0x00, 0x41 and 0x80 are deleted, 0x0A, 0x61 and 0xFF
        // become one byte, 0x20 and 0x7F become 50.
        const int bytes[] = {0x00, 0x0A, 0x20, 0x41, 0x61, 0x7F, 0x80, 0xFF};
        for (int k = 0; k < 8; ++k) t.SetEntry(static_cast<std::uint8_t>(bytes[k]), Entry(k % 3 == 0 ? 0 : k % 3 == 1 ? 1 : 50, k));
    });
    add("every byte to 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(50, b));
    });
    // The remainder of 17 gives every length from 0 to 16; the 16 multiples of 17, from 0 to 255,
    // are deleted.
    add("every byte to 0 to 16 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 17), b));
    });
    add("every byte to 0, 1 or 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(b % 3 == 0 ? 0 : b % 3 == 1 ? 1 : 50, b));
    });
    add("code page to UTF-8", [](TranslationTable& t) { CodePageToUtf8(t); });
    // Steps of 3 taken modulo 21 give the lengths 2, 5, 8, 11, 14, 17 and 20 in turn, so none of
    // these entries is empty.
    add("some high bytes to up to 20 bytes", [](TranslationTable& t) {
        for (int b = 0x80; b < 0x100; b += 3) t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 21), b));
    });
    // Changes 32 bytes, all in the lower half, where the two tables before this one change none.
    add("many bytes below 0x80 to 2 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 0x80; b += 4) t.SetEntry(static_cast<std::uint8_t>(b), Entry(2, b));
    });
    return tables;
}

// Inputs around the block and step sizes, all 256 byte values in each.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    for (const std::size_t size : {0UL, 1UL, 15UL, 16UL, 17UL, 127UL, 128UL, 129UL, 255UL, 256UL,
                                   8191UL, 8192UL, 8193UL, 3 * 8192UL + 77}) {
        std::string s(size, '\0');
        // As 131 is odd, each full stretch of 256 bytes holds every value once. Adding i / 256
        // shifts each stretch by one, so byte 256 is 1 where byte 0 is 0, and output taken from
        // the wrong stretch is noticed.
        for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
        inputs.push_back(s);
    }
    // Text-like: long runs of unchanged bytes with line ends and e's.
    std::string text;
    while (text.size() < 20000) text += "the quick brown fox jumps over the lazy dog, see\n";
    inputs.push_back(text);
    return inputs;
}

TEST(Equivalence, EveryWayGivesThePlainLoopsBytesAndWrites) {
    // Ways that do not fit a table are skipped without a word, so the set records which ones ran
    // at all; the loop at the end checks it.
    std::set<PassKind> exercised;
    const std::vector<std::string> inputs = Inputs();
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (const PassKind kind : kPassKinds) {
            if (kind == PassKind::PerByte || !PassFits(kind, t.table)) continue;
            exercised.insert(kind);
            SCOPED_TRACE(PassKindName(kind));
            for (const std::string& input : inputs) {
                SCOPED_TRACE(input.size());
                // The limit of 1000 makes reads end at places that are no multiple of 16 or of a
                // block; 7 makes each read shorter than a single 16-byte step.
                for (const std::size_t limit : {SIZE_MAX, std::size_t{1000}, std::size_t{7}}) {
                    SCOPED_TRACE(limit);
                    for (const bool device : {false, true}) {
                        SCOPED_TRACE(device ? "device" : "file");
                        // An assertion, so that the first difference ends the test. The traces
                        // then name the table, the way, the input size, the read limit and the
                        // target.
                        ASSERT_EQ(RunPass(t.table, kind, input, limit, {}, device),
                                  RunPass(t.table, PassKind::PerByte, input, limit, {}, device));
                    }
                }
            }
        }
    }
    // Every way this machine has was tried on some table.
    for (const PassKind kind : kPassKinds) {
        // Fails when a way this machine can run fitted none of the tables, which would otherwise
        // pass untested.
        if (kind != PassKind::PerByte && MachineHas(kind)) {
            EXPECT_TRUE(exercised.count(kind)) << PassKindName(kind);
        }
    }
}

TEST(Equivalence, FailuresLeaveWhatThePlainLoopLeaves) {
    // Each row is planted in one run. In the last row whichever of the two failures comes first
    // ends the pass, and the order must be the plain loop's.
    const std::vector<std::vector<Failing>> failures = {
        {{Call::Write, 1, 0}},    {{Call::Write, 2, 100}}, {{Call::Write, 3, 8191}},
        {{Call::Read, 1, 0}},     {{Call::Read, 2, 0}},    {{Call::Read, 4, 0}},
        {{Call::Read, 3, 0}, {Call::Write, 1, 50}},
    };
    // Five blocks and 300 bytes, to be long enough for the third write and the fourth read to come
    // about with every table.
    std::string input(5 * 8192 + 300, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 37) & 0xFF);
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (const PassKind kind : kPassKinds) {
            if (!PassFits(kind, t.table)) continue;
            SCOPED_TRACE(PassKindName(kind));
            for (std::size_t f = 0; f < failures.size(); ++f) {
                SCOPED_TRACE(f);
                // Shorter reads make the numbered calls fall at other places in the input.
                for (const std::size_t limit : {SIZE_MAX, std::size_t{3000}}) {
                    const Outcome plain = RunPass(t.table, PassKind::PerByte, input, limit, failures[f]);
                    // Shows that the planted failure was reached; if both runs simply ended well,
                    // their being equal would say nothing about failures.
                    EXPECT_TRUE(plain.Failed());
                    ASSERT_EQ(RunPass(t.table, kind, input, limit, failures[f]), plain);
                }
            }
        }
    }
}

TEST(Equivalence, ADeviceGetsWhatEachReadGaveBeforeTheNextRead) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('\n', "\r\n");
    table.SetEntry('-', "");
    TranslationTable fifty;
    fifty.SetIdentity();
    // Only the sizes of the writes are compared below, so all entries may be the same.
    for (int b = 0; b < 256; ++b) fifty.SetEntry(static_cast<std::uint8_t>(b), std::string(50, 'x'));
    // The table is held by reference; both tables are declared before the cases and outlive them.
    struct Case {
        const char* name;
        const TranslationTable& table;
        std::string input;
        std::size_t readLimit;
        std::vector<std::size_t> writes;
    };
    // With reads of 4 bytes, "ab-\n" becomes "ab\r\n" (4 bytes), "cd\ne" becomes "cd\r\ne" (5) and
    // "f" stays (1). For fifty, the first read of 180 bytes gives 9000, written as 8192 and 808,
    // and the other 20 bytes give 1000.
    const Case cases[] = {
        // A line a read, as a terminal delivers them: each line at once.
        {"lines", table, "ab-\ncd\nef", 4, {4, 5, 1}},
        {"one read", table, "ab-\ncd\nef", SIZE_MAX, {10}},
        // More than a block from one read: full blocks, then the rest.
        {"fifty", fifty, std::string(200, 'a'), 180, {8192, 808, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PassKind kind : kPassKinds) {
            if (!PassFits(kind, c.table)) continue;
            SCOPED_TRACE(PassKindName(kind));
            // Compared with fixed numbers and not with the plain loop, so a change that moved
            // every way alike would be caught too.
            EXPECT_EQ(RunPass(c.table, kind, c.input, c.readLimit, {}, true).writes, c.writes);
        }
    }
}

TEST(Equivalence, TheChosenWayFitsTheTable) {
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        // The tests above try just the ways that PassFits accepts, so a choice outside them would
        // run unchecked.
        EXPECT_TRUE(PassFits(ChoosePass(t.table), t.table));
    }
}

// The way each shape of table gets: the first of its list that this machine
// has. A change that sends a table down a slower way fails here.
TEST(Equivalence, EachShapeOfTableGetsItsWay) {
    // The edit is a plain function pointer, so its lambdas cannot capture anything. The ways are
    // listed best first, with what a machine lacking the first one should get after it.
    struct Case {
        const char* shape;
        void (*edit)(TranslationTable&);
        std::vector<PassKind> ways;
    };
    const Case cases[] = {
        {"identity", [](TranslationTable&) {}, {PassKind::Copy}},
        {"one-byte map", [](TranslationTable& t) {
             for (int c = 'a'; c <= 'z'; ++c) t.SetEntry(static_cast<std::uint8_t>(c), std::string(1, static_cast<char>(c - 32)));
         }, {PassKind::ByteRanges, PassKind::ByteMap}},
        {"one-byte map, scattered", [](TranslationTable& t) {
             // Byte b moves by 2b, so 7 becomes 21 and 14 becomes 42: changes that stand alone and
             // share no difference.
             for (int b = 0; b < 256; b += 7) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b * 3)));
         }, {PassKind::ByteMap}},
        {"few deletions", [](TranslationTable& t) {
             t.SetEntry('e', "");
             t.SetEntry('\r', "");
         }, {PassKind::SqueezeSimd, PassKind::Squeeze}},
        {"deletions and one-byte changes", [](TranslationTable& t) {
             // One changed byte beside the deletion is enough to take SqueezeSimd off the list.
             t.SetEntry('e', "");
             t.SetEntry('a', "A");
         }, {PassKind::Squeeze}},
        {"few changes", [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); }, {PassKind::Runs, PassKind::Scan}},
        {"many changes over ASCII", CodePageToUtf8, {PassKind::ScanAvx2, PassKind::Scan}},
        {"many changes with long entries", [](TranslationTable& t) {
             // Entries of 20 and 17 bytes, with one of the changed bytes, '~', below 0x80.
             for (int b = 0x80; b < 0xC0; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(20, b));
             t.SetEntry('~', "\\textasciitilde{}");
         }, {PassKind::ScanAvx2, PassKind::Scan}},
        {"50-byte entries", [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(50, b));
         }, {PassKind::Slots64}},
        {"every byte up to 16 bytes", [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 17), b));
         }, {PassKind::Slots16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        TranslationTable table;
        table.SetIdentity();
        c.edit(table);
        // The plain loop is expected if no listed way fits. The break matters: without it the last
        // fitting way would be expected instead of the first.
        PassKind expected = PassKind::PerByte;
        for (const PassKind kind : c.ways) {
            if (PassFits(kind, table)) {
                expected = kind;
                break;
            }
        }
        // Compares names, so that a failure prints which way was chosen and which was expected.
        EXPECT_EQ(PassKindName(ChoosePass(table)), std::string(PassKindName(expected)));
    }
}

}  // namespace
}  // namespace mirvo
