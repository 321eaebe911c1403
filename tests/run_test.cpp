// The whole run over the fake platform: its last line and exit status for
// success and for each kind of file failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "run/Run.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

int RunMirvo(FakePlatform& platform, const std::vector<std::string_view>& words) {
    static RunState state;
    state = RunState{};
    return RunProgram(platform, state, words);
}

TEST(Run, TranslatesAndReportsSuccess) {
    FakePlatform platform;
    platform.AddFile("unix2pc.XL", "^J ^M^J\r\n");
    platform.AddFile("a.txt", "one\ntwo\n");
    EXPECT_EQ(RunMirvo(platform, {"@unix2pc", "a.txt"}), 0);
    EXPECT_EQ(platform.Contents("a.uni"), "one\r\ntwo\r\n");
    EXPECT_EQ(platform.out, "Using local translation file.\r\nTranslation succesful!\r\n");
}

TEST(Run, FileFailuresEndWithTheirMessageAndStatusOne) {
    struct Case {
        Call call;
        int nth;
        int error;
        std::string message;
        bool outfileExists;
    };
    const Case cases[] = {
        {Call::OpenForReading, 1, EACCES, "Cannot open file: t.XL (Permission denied)", false},
        {Call::Read, 1, EIO, "Read error in file: t.XL (Input/output error)", false},
        {Call::OpenForReading, 2, EACCES, "Cannot open file: in (Permission denied)", false},
        {Call::CreateOrEmpty, 1, ENOENT, "Cannot create file: out (No such file or directory)",
         false},
        {Call::Read, 3, EIO, "Read error in file: in (Input/output error)", true},
        {Call::Write, 1, ENOSPC, "Write error in file: out (No space left on device)", true},
        {Call::Write, 1, EFBIG, "Write error in file: out (File too large)", true},
        {Call::Close, 3, EIO, "Cannot close file: out (Input/output error)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        platform.AddFile("in", "abc");
        platform.Fail(c.call, c.nth, c.error);
        EXPECT_EQ(RunMirvo(platform, {"@t", "in", "out"}), 1);
        EXPECT_EQ(platform.out, "Using local translation file.\r\n" + c.message + "\r\n");
        EXPECT_EQ(platform.files.count("out") == 1, c.outfileExists);
        EXPECT_EQ(platform.Contents("in"), "abc");
    }
}

TEST(Run, RefusesToWriteOverInfile) {
    FakePlatform platform;
    platform.AddFile("MIRVO.XL", "");
    platform.AddFile("a.XLT", "keep");
    EXPECT_EQ(RunMirvo(platform, {"a.XLT"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\nInfile and outfile are the same file: a.XLT\r\n");
    EXPECT_EQ(platform.Contents("a.XLT"), "keep");
}

}  // namespace
}  // namespace mirvo
