// The progress line: drawn on standard error once a run has gone on for a
// second, redrawn in place and cleared at the end; never off a terminal or
// under -q unless --progress asks for it.
#include "run/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "FakeRun.h"

namespace mirvo {
namespace {

using testing::FakePlatform;
using testing::RunMirvo;

constexpr std::string_view kClear = "\r\x1b[K";

TEST(Progress, ShownOnATerminalAfterASecondAndCleared) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        bool terminal;
        std::uint64_t step;  // milliseconds a look at the clock finds passed
        std::string shown;   // a text of the line; empty: no line at all
    };
    const Case cases[] = {
        {"a file of known size", {"@t", "in", "out"}, true, 300, "KB of 65.5 KB ("},
        {"time left", {"@t", "in", "out"}, true, 300, "left"},
        {"standard input: bytes only", {"@t", "-", "out"}, true, 300, "mirvo: "},
        {"a run of less than a second", {"@t", "in", "out"}, true, 10, ""},
        {"no terminal", {"@t", "in", "out"}, false, 300, ""},
        {"no terminal, asked for", {"--progress", "@t", "in", "out"}, false, 300, " of 65.5 KB"},
        {"quiet", {"-q", "@t", "in", "out"}, true, 300, ""},
        {"quiet, asked for", {"-q", "--progress", "@t", "in", "out"}, true, 300, " of 65.5 KB"},
        {"in place: files", {"-i", "@t", "a", "b", "c", "d", "e"}, true, 400, "of 5 files"},
        {"--check: files", {"--check", "@t", "a", "b", "c", "d", "e"}, true, 400, "of 5 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.AddFile("t.XL", "x y\r\n");
        const std::string input(64 * 1024, 'x');
        platform.AddFile("in", input);
        platform.AddFile("<stdin>", input);
        for (const char* name : {"a", "b", "c", "d", "e"}) platform.AddFile(name, "x\n");
        // Short reads: each one looks at the clock.
        platform.readLimit = 4096;
        platform.standardErrorIsTerminal = c.terminal;
        platform.clockStep = c.step;
        RunMirvo(platform, c.words);
        std::string err = platform.err;
        const std::string local = "Using local translation file.\r\n";
        if (err.starts_with(local)) err.erase(0, local.size());
        if (c.shown.empty()) {
            EXPECT_EQ(err.find('\r'), std::string::npos) << err;
            continue;
        }
        EXPECT_TRUE(err.starts_with(std::string(kClear) + "mirvo: ")) << err;
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        // Cleared once at the end: nothing after it.
        EXPECT_TRUE(err.ends_with(kClear)) << err;
        if (c.words[0] == "@t") {
            EXPECT_EQ(platform.Contents("out"), std::string(64 * 1024, 'y'));
        }
    }
}

TEST(Progress, AMessageOfInPlaceTakesTheLineOffFirst) {
    FakePlatform platform;
    platform.AddFile("t.XL", "x y\r\n");
    for (const char* name : {"a", "b", "c"}) platform.AddFile(name, "x\n");
    platform.directories.insert("dir");
    platform.standardErrorIsTerminal = true;
    platform.clockStep = 600;
    EXPECT_EQ(RunMirvo(platform, {"-i", "@t", "a", "b", "dir", "c"}), 1);
    const std::size_t line = platform.err.find("Not translated: dir");
    ASSERT_NE(line, std::string::npos) << platform.err;
    ASSERT_GE(line, kClear.size());
    EXPECT_EQ(platform.err.substr(line - kClear.size(), kClear.size()), kClear) << platform.err;
}

}  // namespace
}  // namespace mirvo
