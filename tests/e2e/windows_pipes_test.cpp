// The built program with named pipes, served as Windows programs serve them:
// every way a server ends its bytes is the end of the input, and a pipe is
// connected to (which takes the server's one instance and its bytes) only
// once nothing about outfile can fail any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "E2eHelpers.h"
#include "WindowsPipeServer.h"

namespace mirvo::testing {
namespace {

const std::string kProgram = MIRVO_BINARY;

const std::string kTranslated = "Using local translation file.\r\nTranslation succesful!\r\n";

std::string Capitals(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), 'a', 'A');
    return bytes;
}

// Why a call failed, from the end of a message line: "... (REASON)\r\n".
std::string ReasonIn(const std::string& line) {
    const std::size_t open = line.rfind(" (");
    if (open == std::string::npos || !line.ends_with(")\r\n")) return "?";
    return line.substr(open + 2, line.size() - open - 5);
}

TEST(WindowsPipes, EveryWayAServerEndsIsTheEndOfTheInput) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    // More than one block, and more than one message.
    const std::string input = AllByteValues(30000);
    using P = PipeServer;
    const struct {
        const char* what;
        P::Way way;
    } cases[] = {
        {"closes", {P::Direction::Sends, P::Ending::Close, P::Mode::Bytes}},
        {"flushes and disconnects", {P::Direction::Sends, P::Ending::FlushAndDisconnect}},
        {"messages, then closes", {P::Direction::Sends, P::Ending::Close, P::Mode::Messages}},
        {"messages, then flushes and disconnects",
         {P::Direction::Sends, P::Ending::FlushAndDisconnect, P::Mode::Messages}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pipe = PipeNamed("ends-" + std::to_string(n++));
        PipeServer server(pipe, c.way, input);
        ASSERT_TRUE(server.Created());
        const Outcome o = RunIn(dir.Path(), kProgram, {"@t", pipe, "out"});
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_EQ(o.out, kTranslated);
        EXPECT_TRUE(server.Sent());
        EXPECT_EQ(dir.Read("out"), Capitals(input));
    }
}

TEST(WindowsPipes, APipeIsAnInfileAndAnOutfile) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    const std::string input = AllByteValues(20000);
    dir.Write("in", input);
    // Spelled with forward slashes, as the outfile.
    std::string pipe = PipeNamed("out");
    std::replace(pipe.begin(), pipe.end(), '\\', '/');
    PipeServer server(pipe, PipeServer::Direction::Takes);
    const Outcome o = RunIn(dir.Path(), kProgram, {"@t", "in", pipe});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out, kTranslated);
    EXPECT_EQ(server.Taken(), Capitals(input));
}

// Each refusal comes before the connection: the server's instance is still
// free afterwards, with all its bytes.
TEST(WindowsPipes, NothingIsTakenFromAPipeWhenOutfileFails) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    std::filesystem::create_directory(dir.Path() / "sub");
    const HANDLE holder = CreateFileW((dir.Path() / "held").wstring().c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string input = "abc";
    // Wine's words, then Windows' own.
    const std::vector<std::string> pathNotFound = {"Path not found",
                                                   "The system cannot find the path specified"};
    const std::vector<std::string> inUse = {"in use by another program"};
    const struct {
        const char* what;
        std::string outfile;  // none: derived
        std::string line;     // what the run says, up to any reason
        std::vector<std::string> reasons;
    } cases[] = {
        {"derived", "", "No outfile can be derived from a pipe: give outfile\r\n", {}},
        {"in a missing folder", "nodir\\out", "Cannot create file: nodir\\out (", pathNotFound},
        {"held without sharing", "held", "Cannot create file: held (", inUse},
        {"a directory", "sub", "Cannot create file: sub (", {std::strerror(EISDIR)}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pipe = PipeNamed("refused-" + std::to_string(n++));
        PipeServer server(pipe, PipeServer::Direction::Sends, input);
        std::vector<std::string> words = {"@t", pipe};
        if (!c.outfile.empty()) words.push_back(c.outfile);
        const Outcome o = RunIn(dir.Path(), kProgram, words);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.starts_with("Using local translation file.\r\n" + c.line)) << o.out;
        if (!c.reasons.empty()) {
            const std::string reason = ReasonIn(o.out);
            EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end())
                << reason;
        }
        EXPECT_EQ(server.ReadAsClient(), input);
        EXPECT_TRUE(server.Sent());
    }
    CloseHandle(holder);
    EXPECT_EQ(dir.Read("held"), "");
}

// A pipe is no file to translate into itself, and is never connected to for
// it.
TEST(WindowsPipes, InPlaceLeavesAPipeAlone) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    const std::string pipe = PipeNamed("in-place");
    PipeServer server(pipe, PipeServer::Direction::Sends, "abc");
    const Outcome o = RunIn(dir.Path(), kProgram, {"-i", "@t", pipe});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(server.ReadAsClient(), "abc");
}

// A server that only takes bytes refuses a client that would read: the
// connection fails after outfile was opened, and outfile is as it was.
TEST(WindowsPipes, AFailedConnectionLeavesOutfileAsItWas) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("old", "kept");
    for (const std::string outfile : {"new", "old"}) {
        SCOPED_TRACE(outfile);
        const std::string pipe = PipeNamed("wrong-way-" + outfile);
        PipeServer server(pipe, PipeServer::Direction::Takes);
        const Outcome o = RunIn(dir.Path(), kProgram, {"@t", pipe, outfile});
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(
            o.out.starts_with("Using local translation file.\r\nCannot open file: " + pipe + " ("))
            << o.out;
    }
    EXPECT_FALSE(dir.Exists("new"));
    EXPECT_EQ(dir.Read("old"), "kept");
}

// \\localhost, \\127.0.0.1, \\. and the computer's own name are this machine.
TEST(WindowsPipes, OnePipeByAnyNameOfThisMachineIsOneFile) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    std::array<wchar_t, 256> units{};
    DWORD length = static_cast<DWORD>(units.size());
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, units.data(), &length));
    const std::string computer(units.data(), units.data() + length);
    const std::string name = "mirvo-twice-" + std::to_string(GetCurrentProcessId());
    const struct {
        std::string infile;
        std::string outfile;
    } cases[] = {
        {"\\\\.\\pipe\\" + name, "\\\\.\\pipe\\" + name},
        {"\\\\.\\PIPE\\" + name, "\\\\localhost\\pipe\\" + name},
        {"\\\\127.0.0.1\\pipe\\" + name, "//./pipe/" + name},
        {"\\\\" + computer + "\\pipe\\" + name, "\\\\?\\pipe\\" + name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.infile + " " + c.outfile);
        PipeServer server("\\\\.\\pipe\\" + name, PipeServer::Direction::Sends, "abc");
        const Outcome o = RunIn(dir.Path(), kProgram, {"@t", c.infile, c.outfile});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "Using local translation file.\r\nInfile and outfile are the same file: " +
                             c.outfile + "\r\n");
        EXPECT_EQ(server.ReadAsClient(), "abc");
    }
}

}  // namespace
}  // namespace mirvo::testing
