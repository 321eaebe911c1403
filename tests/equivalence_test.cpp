// Every way of carrying out the pass against the plain per-byte loop, on the
// same tables and inputs: outfile bytes, write sizes, reads, and what a failed
// read or write leaves behind must all be the same.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "stream/PassHooks.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

struct Outcome {
    std::string out;
    std::vector<std::size_t> writes;
    int reads = 0;
    bool failed = false;
    IoOperation operation = IoOperation::Open;

    bool operator==(const Outcome&) const = default;
};

struct Failing {
    Call call;
    int nth;
    std::size_t stored;
};

Outcome RunPass(const TranslationTable& table, PassKind kind, const std::string& input,
                std::size_t readLimit, const std::vector<Failing>& failures = {},
                bool device = false) {
    FakePlatform platform;
    platform.AddFile("in", input);
    platform.readLimit = readLimit;
    if (device) platform.devices.insert("out");
    for (const Failing& f : failures) platform.Fail(f.call, f.nth, EIO, f.stored);
    static StreamState state;  // as large as the program's, so kept out of the stack
    EXPECT_EQ(OpenFiles(platform, state, "in", "out"), OpenResult::Opened);
    TranslateStreamWith(platform, state, table, kind);
    CloseFiles(platform, state);
    Outcome outcome;
    outcome.out = platform.Contents("out");
    outcome.writes = platform.writeSizes["out"];
    outcome.reads = platform.calls[Call::Read];
    outcome.failed = platform.Pending().IsSet();
    if (outcome.failed) outcome.operation = platform.Pending().Operation();
    return outcome;
}

std::string Entry(std::size_t length, int seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
    return s;
}

struct NamedTable {
    const char* name;
    TranslationTable table;
};

std::vector<NamedTable> Tables() {
    std::vector<NamedTable> tables;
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
    add("four ranges with wrap-around", [](TranslationTable& t) {
        for (int b = 0; b < 10; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b + 200)));
        for (int b = 250; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b - 250)));
        t.SetEntry('A', "B");
        t.SetEntry('C', "D");
    });
    add("reversed bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(255 - b)));
    });
    add("deleting e", [](TranslationTable& t) { t.SetEntry('e', ""); });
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
        const int bytes[] = {0x00, 0x0A, 0x20, 0x41, 0x61, 0x7F, 0x80, 0xFF};
        for (int k = 0; k < 8; ++k) t.SetEntry(static_cast<std::uint8_t>(bytes[k]), Entry(k % 3 == 0 ? 0 : k % 3 == 1 ? 1 : 50, k));
    });
    add("every byte to 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(50, b));
    });
    add("every byte to 0 to 16 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 17), b));
    });
    add("every byte to 0, 1 or 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(b % 3 == 0 ? 0 : b % 3 == 1 ? 1 : 50, b));
    });
    return tables;
}

// Inputs around the block and step sizes, all 256 byte values in each.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    for (const std::size_t size : {0UL, 1UL, 15UL, 16UL, 17UL, 127UL, 128UL, 129UL, 255UL, 256UL,
                                   8191UL, 8192UL, 8193UL, 3 * 8192UL + 77}) {
        std::string s(size, '\0');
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
    std::set<PassKind> exercised;
    const std::vector<std::string> inputs = Inputs();
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (const PassKind kind : kPassKinds) {
            if (kind == PassKind::PerByte || !PassFits(kind, t.table)) continue;
            exercised.insert(kind);
            SCOPED_TRACE(static_cast<int>(kind));
            for (const std::string& input : inputs) {
                SCOPED_TRACE(input.size());
                for (const std::size_t limit : {SIZE_MAX, std::size_t{1000}, std::size_t{7}}) {
                    SCOPED_TRACE(limit);
                    ASSERT_EQ(RunPass(t.table, kind, input, limit),
                              RunPass(t.table, PassKind::PerByte, input, limit));
                }
            }
        }
    }
#if defined(__x86_64__)
    // Every way the pass has was tried on some table.
    EXPECT_EQ(exercised.size(), std::size(kPassKinds) - 1);
#endif
}

TEST(Equivalence, FailuresLeaveWhatThePlainLoopLeaves) {
    const std::vector<std::vector<Failing>> failures = {
        {{Call::Write, 1, 0}},    {{Call::Write, 2, 100}}, {{Call::Write, 3, 8191}},
        {{Call::Read, 1, 0}},     {{Call::Read, 2, 0}},    {{Call::Read, 4, 0}},
        {{Call::Read, 3, 0}, {Call::Write, 1, 50}},
    };
    std::string input(5 * 8192 + 300, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 37) & 0xFF);
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (const PassKind kind : kPassKinds) {
            if (!PassFits(kind, t.table)) continue;
            SCOPED_TRACE(static_cast<int>(kind));
            for (std::size_t f = 0; f < failures.size(); ++f) {
                SCOPED_TRACE(f);
                for (const std::size_t limit : {SIZE_MAX, std::size_t{3000}}) {
                    const Outcome plain = RunPass(t.table, PassKind::PerByte, input, limit, failures[f]);
                    EXPECT_TRUE(plain.failed);
                    ASSERT_EQ(RunPass(t.table, kind, input, limit, failures[f]), plain);
                }
            }
        }
    }
}

TEST(Equivalence, ADeviceGetsEveryEntryAtOnceWhateverTheWay) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('\n', "\r\n");
    table.SetEntry('-', "");
    const std::string input = "ab-\ncd\n" + std::string(200, 'x');
    const Outcome plain = RunPass(table, PassKind::PerByte, input, SIZE_MAX, {}, true);
    EXPECT_EQ(plain.writes.size(), 2 + 1 + 2 + 1 + 200U);
    for (const PassKind kind : kPassKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(RunPass(table, kind, input, SIZE_MAX, {}, true), plain);
    }
}

TEST(Equivalence, TheChosenWayFitsTheTable) {
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(PassFits(ChoosePass(t.table), t.table));
    }
    TranslationTable identity;
    identity.SetIdentity();
    EXPECT_EQ(ChoosePass(identity), PassKind::Copy);
}

}  // namespace
}  // namespace mirvo
