// The Windows platform's own rules: the command line split as the C runtime
// splits it, and the file calls on real files, names in UTF-8 included.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "E2eHelpers.h"
#include "platform/WindowsPlatform.h"

namespace mirvo::testing {
namespace {

// Runs one command line through the splitter and copies the words found into strings that own
// their bytes, so a result stays valid after the shared splitter is used again. The room argument
// sets how many words the splitter is given space for.
std::vector<std::string> Split(std::wstring_view line, std::size_t room = 8) {
    // One splitter serves all calls, so each later case also shows that nothing is left over from
    // the line before.
    static CommandLineWords splitter;
    std::vector<std::string_view> words(room);
    const std::size_t count = splitter.Split(line, words);
    // Only the first count entries were filled. The count must not exceed room, or this range
    // would run past the vector.
    return {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The expected words leave out the program's name, so a bare name gives an empty list. Three
// backslashes and a quote after a give one backslash and a literal quote: the first two make a
// pair, the third escapes the quote. With two backslashes the pair gives one backslash and the
// quote is free to open a group, so the space after b stays inside the word.
TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
    using Words = std::vector<std::string>;
    const struct {
        std::wstring_view line;
        Words words;
    } cases[] = {
        {L"mirvo", {}},
        {L"mirvo @unix2pc model.pas", {"@unix2pc", "model.pas"}},
        {L"mirvo  \t a\t\tb  ", {"a", "b"}},
        // The program's name: quotes group, a backslash is no escape.
        {L"\"C:\\Program Files\\mirvo.exe\" in out", {"in", "out"}},
        {L"\"C:\\t\\\" in", {"in"}},
        {L"C:\\a\"b c\"\\mirvo.exe in", {"in"}},
        {L"mirvo \"my file.txt\" x", {"my file.txt", "x"}},
        {L"mirvo a\"b c\"d", {"ab cd"}},
        {L"mirvo \"\" x", {"", "x"}},
        // Backslashes count only before a quote.
        {L"mirvo C:\\t\\in D:\\x\\\\y\\", {"C:\\t\\in", "D:\\x\\\\y\\"}},
        {L"mirvo \"C:\\dir\\\\\" out", {"C:\\dir\\", "out"}},
        {L"mirvo a\\\"b", {"a\"b"}},
        {L"mirvo a\\\\\\\"b", {"a\\\"b"}},
        {L"mirvo a\\\\\"b c\"", {"a\\b c"}},
        {L"mirvo \"a\"\"b\" c", {"a\"b", "c"}},
        {L"mirvo \"open to the end", {"open to the end"}},
        // Beyond ASCII, and beyond the basic plane.
        {L"mirvo Gr\u00fc\u00dfe.txt \U0001F600",
         {"Gr\xc3\xbc\xc3\x9f"
          "e.txt",
          "\xf0\x9f\x98\x80"}},
    };
    for (const auto& c : cases) {
        // The trace narrows each wide character to a char, so names beyond ASCII may look wrong in
        // a failure message. The comparison below still uses the full line.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(Split(c.line), c.words);
    }
}

TEST(WindowsCommandLine, FillsNoMoreWordsThanThereIsRoomFor) {
    // Six words follow the program's name and four fit: the first four are kept in order, and the
    // count returned stops at four as well.
    EXPECT_EQ(Split(L"mirvo a b c d e f", 4), (std::vector<std::string>{"a", "b", "c", "d"}));
}

class WindowsFiles : public ::testing::Test {
protected:
    // One platform is shared by all tests of this fixture, along with its table of open files.
    // Each test has to close what it opens, or the tests after it have fewer places left.
    static WindowsPlatform& Platform() {
        static WindowsPlatform platform;
        return platform;
    }
    // Joined as bytes: std::filesystem would take a std::string in the ANSI
    // code page, and the platform takes UTF-8.
    std::string Name(const std::string& name) const { return dir_.Path().string() + "\\" + name; }

    TempDir dir_;
};

TEST_F(WindowsFiles, WritesAndReadsBackEveryByte) {
    // The tail holds what a text-mode file would change: CR LF could be folded into LF, and 0x1A
    // taken as the end of the file. A lone CR comes last.
    const std::string bytes = AllByteValues(20000) + "\r\n\x1a\r";
    Opened out = Platform().CreateOrEmpty(Name("f.bin"));
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(Platform().WriteAll(
                  out.file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
              0);
    EXPECT_EQ(Platform().Close(out.file), 0);
    // Read back through the test's own helper, so a fault in writing can't be hidden by a matching
    // fault in the platform's reading.
    EXPECT_EQ(dir_.Read("f.bin"), bytes);

    Opened in = Platform().OpenForReading(Name("f.bin"));
    ASSERT_EQ(in.error, 0);
    std::string back;
    std::uint8_t block[8192];
    // A count of zero ends the loop. If reading stops too early, the comparison with the written
    // bytes shows it.
    for (ReadCount r; (r = Platform().Read(in.file, block)).count > 0;) {
        ASSERT_EQ(r.error, 0);
        // Only the first count bytes belong to this read; the rest of the block may still hold an
        // earlier one.
        back.append(reinterpret_cast<const char*>(block), r.count);
    }
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(Platform().Close(in.file), 0);
}

TEST_F(WindowsFiles, CreateEmptiesAnExistingFile) {
    dir_.Write("old", "old contents");
    Opened out = Platform().CreateOrEmpty(Name("old"));
    ASSERT_EQ(out.error, 0);
    // Closed without a single write, so the empty file can only come from the opening itself.
    EXPECT_EQ(Platform().Close(out.file), 0);
    EXPECT_EQ(dir_.Read("old"), "");
}

// A reason goes inside parentheses at the end of a message line.
void ExpectOneLineWithoutFullStop(std::string_view reason) {
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string_view::npos) << reason;
    EXPECT_FALSE(reason.ends_with('.')) << reason;
    EXPECT_FALSE(reason.ends_with(' ') || reason.starts_with(' ')) << reason;
}

TEST_F(WindowsFiles, FailuresGiveTheSystemsReasonOrTheirOwn) {
    std::filesystem::create_directory(dir_.Path() / "sub");
    // Held open by another with no sharing at all.
    const std::wstring locked = (dir_.Path() / "locked").wstring();
    // The share mode of 0 makes any other open fail while this handle lives. It must stay open
    // until the table below is built, since that is when the opens are tried.
    const HANDLE holder = CreateFileW(locked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The system's words are wine's or Windows' own; the failures the
    // platform finds itself read as the C library's.
    using Texts = std::vector<std::string>;
    const Texts fileNotFound = {"File not found", "The system cannot find the file specified"};
    const Texts pathNotFound = {"Path not found", "The system cannot find the path specified"};
    // All the opens run while this table is being filled, and their reasons are asked for only
    // later in the loop. The error value must therefore carry the cause itself; the thread's last
    // error would long have been overwritten.
    const struct {
        const char* what;
        Opened opened;
        Texts reasons;
    } cases[] = {
        {"missing file", Platform().OpenForReading(Name("gone")), fileNotFound},
        {"missing directory", Platform().OpenForReading(Name("nodir\\gone")), pathNotFound},
        {"create in a missing directory", Platform().CreateOrEmpty(Name("nodir/out")),
         pathNotFound},
        {"file in use",
         Platform().CreateOrEmpty(Name("locked")),
         {"Sharing violation",
          "The process cannot access the file because it is being used by another process"}},
        {"read a directory", Platform().OpenForReading(Name("sub")), {std::strerror(EISDIR)}},
        {"create a directory", Platform().CreateOrEmpty(Name("sub")), {std::strerror(EISDIR)}},
        {"name too long",
         Platform().OpenForReading(std::string(kMaxPath + 1, 'a')),
         {std::strerror(ENAMETOOLONG)}},
        {"name not UTF-8", Platform().CreateOrEmpty(Name("bad\xff")), {std::strerror(EILSEQ)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.opened.file, kNoFile);
        const std::string reason(Platform().Reason(c.opened.error));
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
    }
    // Released before the fixture's directory goes, because Windows refuses to delete a file held
    // open without sharing.
    CloseHandle(holder);
}

TEST(WindowsReasons, EverySystemMessageIsOneLineWithoutItsFullStop) {
    static WindowsPlatform platform;
    // Starts at 1 because 0 means success. Codes in this range without a system message must pass
    // the same checks with their substitute text.
    for (unsigned long code = 1; code < 1400; ++code) {
        SCOPED_TRACE(code);
        ExpectOneLineWithoutFullStop(platform.Reason(WindowsPlatform::OfSystemError(code)));
    }
    // A code the system has no words for still names itself.
    EXPECT_EQ(platform.Reason(WindowsPlatform::OfSystemError(0x3FFFFFF0)),
              "system error 1073741808");
    // The system's code 2 and the C library's 2 stay apart.
    EXPECT_NE(platform.Reason(WindowsPlatform::OfSystemError(ERROR_FILE_NOT_FOUND)),
              platform.Reason(ENOENT));
}

TEST_F(WindowsFiles, TheProbeTellsMissingFromThereButUnreadable) {
    dir_.Write("file", "x");
    std::filesystem::create_directory(dir_.Path() / "sub");
    // Held open by another with no sharing at all.
    const HANDLE holder = CreateFileW((dir_.Path() / "held").wstring().c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The error is set only when something is there but can't be read as a file. A missing name
    // carries 0, and so does a name that is not valid UTF-8, which counts as missing here although
    // creating it fails with EILSEQ.
    const struct {
        std::string name;
        ProbeAnswer answer;
        int error;
    } cases[] = {
        {Name("file"), ProbeAnswer::Readable, 0},
        {Name("FILE"), ProbeAnswer::Readable, 0},
        {"NUL", ProbeAnswer::Readable, 0},
        {Name("gone"), ProbeAnswer::Missing, 0},
        {Name("nodir\\gone"), ProbeAnswer::Missing, 0},
        {Name("bad\xff"), ProbeAnswer::Missing, 0},
        {Name("sub"), ProbeAnswer::NotAFile, EISDIR},
        {Name("held"), ProbeAnswer::Unreadable,
         WindowsPlatform::OfSystemError(ERROR_SHARING_VIOLATION)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe probe = Platform().ProbeForReading(c.name);
        EXPECT_EQ(probe.answer, c.answer);
        EXPECT_EQ(probe.error, c.error);
    }
    CloseHandle(holder);
}

TEST_F(WindowsFiles, OneFileByAnySpelling) {
    dir_.Write("Data.txt", "x");
    dir_.Write("other.txt", "y");
    // A hard link is a second name for the same file, so no comparison of path text could find the
    // two equal; the file's identity has to decide.
    std::filesystem::create_hard_link(dir_.Path() / "Data.txt", dir_.Path() / "link.txt");
    Opened open = Platform().OpenForReading(Name("Data.txt"));
    ASSERT_EQ(open.error, 0);
    std::string slashes = Name("Data.txt");
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    // No directory sub exists in this test. Windows removes the sub\.. part from the path text
    // before looking on the disk, so the name still reaches Data.txt.
    for (const std::string& same : {Name("DATA.TXT"), Name("data.txt"), slashes, Name("link.txt"),
                                    Name("sub\\..\\Data.txt")}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(Platform().CompareWithName(open.file, same), Sameness::Same);
    }
    EXPECT_EQ(Platform().CompareWithName(open.file, Name("other.txt")), Sameness::Different);
    // A name that can't be opened as a file, be it missing or a directory, answers Different.
    EXPECT_EQ(Platform().CompareWithName(open.file, Name("gone")), Sameness::Different);
    EXPECT_EQ(Platform().CompareWithName(open.file, dir_.Path().string()), Sameness::Different);

    Opened again = Platform().OpenForReading(Name("data.TXT"));
    Opened other = Platform().OpenForReading(Name("other.txt"));
    EXPECT_EQ(Platform().CompareFiles(open.file, again.file), Sameness::Same);
    EXPECT_EQ(Platform().CompareFiles(open.file, other.file), Sameness::Different);
    for (const FileHandle f : {open.file, again.file, other.file})
        EXPECT_EQ(Platform().Close(f), 0);
}

TEST_F(WindowsFiles, NulIsACharacterDeviceAndAFileIsNot) {
    dir_.Write("file", "x");
    Opened nul = Platform().CreateOrEmpty("NUL");
    Opened file = Platform().OpenForReading(Name("file"));
    ASSERT_EQ(nul.error, 0);
    EXPECT_TRUE(Platform().IsCharacterDevice(nul.file));
    EXPECT_FALSE(Platform().IsCharacterDevice(file.file));
    // Even under its own name the device is not reported as the same file.
    EXPECT_EQ(Platform().CompareWithName(nul.file, "NUL"), Sameness::Different);
    EXPECT_EQ(Platform().Close(nul.file), 0);
    EXPECT_EQ(Platform().Close(file.file), 0);
}

TEST_F(WindowsFiles, ANameBeyondAsciiIsTheSameNameOnDisk) {
    // The literal is cut after \x9f because the e that follows is a hex digit and would be read as
    // part of the escape.
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e-\xce\xa9.txt";
    Opened out = Platform().CreateOrEmpty(Name(name));
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(Platform().Close(out.file), 0);
    std::vector<std::wstring> names;
    // The directory is listed in UTF-16, without the platform's help. The bytes C3 BC must have
    // become the one character U+00FC; read in an ANSI code page they would give a different name.
    // Comparing the whole list also shows that no second file was made.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        names.push_back(entry.path().filename().wstring());
    }
    EXPECT_EQ(names, std::vector<std::wstring>{L"Gr\u00fc\u00dfe-\u03a9.txt"});
    EXPECT_EQ(Platform().ProbeForReading(Name(name)).answer, ProbeAnswer::Readable);
}

TEST_F(WindowsFiles, TheTableOfOpenFilesIsReusedAfterClose) {
    dir_.Write("f", "x");
    std::vector<FileHandle> open;
    // Opens the same file again and again until the table is full, which must show as EMFILE. The
    // assertion on the size keeps the loop finite should the limit never be reported.
    for (;;) {
        const Opened o = Platform().OpenForReading(Name("f"));
        if (o.file == kNoFile) {
            EXPECT_EQ(o.error, EMFILE);
            break;
        }
        open.push_back(o.file);
        ASSERT_LE(open.size(), WindowsPlatform::kMaxOpenFiles);
    }
    EXPECT_GE(open.size(), 3u);
    EXPECT_EQ(Platform().Close(open.back()), 0);
    const Opened reopened = Platform().OpenForReading(Name("f"));
    // Closing the last one left a single free place, so the new handle must be equal to the one
    // just given back.
    EXPECT_EQ(reopened.file, open.back());
    open.back() = reopened.file;
    // Empties the shared table again for the tests that follow.
    for (const FileHandle f : open) EXPECT_EQ(Platform().Close(f), 0);
}

TEST(WindowsPlatformPath, IsTheRunningProgramsFile) {
    static WindowsPlatform platform;
    const std::string path(platform.ProgramPath());
    EXPECT_TRUE(path.ends_with("\\mirvo_unit_tests.exe")) << path;
    // Skips the drive letter itself, which may differ between machines: for C:\dir the two
    // characters after it are the colon and the backslash.
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
}

}  // namespace
}  // namespace mirvo::testing
