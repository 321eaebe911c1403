// The Windows platform's own rules: the command line split as the C runtime
// splits it, and the file calls on real files, names in UTF-8 included.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "E2eHelpers.h"
#include "platform/WindowsIdentity.h"
#include "platform/WindowsNames.h"
#include "platform/WindowsPlatform.h"
#include "platform/WindowsReplace.h"

namespace mirvo::testing {
namespace {

std::vector<std::string> Split(std::wstring_view line, std::size_t room = 8) {
    static CommandLineWords splitter;
    std::vector<std::string_view> words(room);
    const std::size_t count = splitter.Split(line, words);
    return {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count)};
}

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
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(Split(c.line), c.words);
    }
}

TEST(WindowsCommandLine, FillsNoMoreWordsThanThereIsRoomFor) {
    EXPECT_EQ(Split(L"mirvo a b c d e f", 4), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(WindowsNames, NamedPipesAreKnownByTheirNamespace) {
    const struct {
        std::wstring_view name;
        bool isPipe;
        bool isLocal;
        std::wstring_view pipe;
    } cases[] = {
        {L"\\\\.\\pipe\\mirvo", true, true, L"mirvo"},
        {L"\\\\?\\pipe\\mirvo", true, true, L"mirvo"},
        {L"//./PIPE/a/b", true, true, L"a/b"},
        {L"\\\\.\\Pipe\\x y.", true, true, L"x y."},
        {L"\\\\server\\pipe\\p", true, false, L"p"},
        // This machine by the names every machine has, and by its own.
        {L"\\\\localhost\\pipe\\p", true, true, L"p"},
        {L"\\\\LocalHost\\pipe\\p", true, true, L"p"},
        {L"\\\\127.0.0.1\\pipe\\p", true, true, L"p"},
        {L"\\\\Host-7\\pipe\\p", true, true, L"p"},
        {L"\\\\host-7.example.org\\pipe\\p", true, true, L"p"},
        {L"\\\\host-70\\pipe\\p", true, false, L"p"},
        {L"\\\\127.0.0.10\\pipe\\p", true, false, L"p"},
        // The namespace itself, and names that only look alike.
        {L"\\\\.\\pipe\\", false, false, L""},
        {L"\\\\.\\pipe", false, false, L""},
        {L"\\\\.\\pipes\\x", false, false, L""},
        {L"\\\\server\\share\\pipe\\x", false, false, L""},
        {L"C:\\pipe\\x", false, false, L""},
        {L"pipe\\x", false, false, L""},
        {L"\\\\\\pipe\\x", false, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const std::wstring_view machine[] = {L"HOST-7", L"host-7.example.org"};
        const PipeName pipe = ParsePipeName(c.name, machine);
        EXPECT_EQ(pipe.isPipe, c.isPipe);
        EXPECT_EQ(pipe.isLocal, c.isLocal);
        EXPECT_EQ(pipe.name, c.pipe);
    }
}

// Where in place must not work: a pipe, or the pipes' namespace itself.
TEST(WindowsNames, ThePipesNamespaceIsToldFromPaths) {
    const struct {
        std::wstring_view name;
        bool inNamespace;
    } cases[] = {
        {L"\\\\.\\pipe\\x", true},
        {L"\\\\.\\pipe\\", true},
        {L"\\\\.\\pipe", true},
        {L"//server/PIPE/", true},
        {L"pipe", false},
        {L"C:\\pipe", false},
        {L"\\\\server\\share\\pipe", false},
        {L"\\\\.\\pipes", false},
        {L"", false},
        // Shorter than the word pipe itself.
        {L"\\\\.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(IsPipeNamespace(c.name), c.inNamespace);
    }
}

// Names as the system reads them: the drive of C:name is no part of the
// entry, nor are the dots and blanks it strips from the end; a colon in the
// last part that no drive has names a stream; the devices every folder has.
TEST(WindowsNames, EntriesStreamsAndDevicesAsTheSystemReadsThem) {
    const std::wstring entry255(255, L'a');
    const struct {
        std::wstring name;
        bool tooLong;
    } lengths[] = {
        {entry255, false},
        {entry255 + L"a", true},
        {L"C:" + entry255, false},
        {L"C:" + entry255 + L"a", true},
        {L"C:\\" + entry255, false},
        {L"x\\" + entry255 + L". .", false},
        // Verbatim, the name is taken as it is.
        {L"\\\\?\\C:\\" + entry255 + L".", true},
    };
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(HasEntryTooLong(c.name), c.tooLong);
    }
    EXPECT_EQ(WithoutTrailingDotsAndBlanks(L"a.txt. . "), L"a.txt");
    EXPECT_EQ(WithoutTrailingDotsAndBlanks(L"..."), L"");

    const struct {
        std::wstring_view name;
        bool stream;
    } streams[] = {
        {L"a.txt:s", true},
        {L"a.txt:s:$DATA", true},
        {L"C:\\d\\a.txt:s", true},
        {L"C:a.txt:s", true},
        {L"d\\x:s", true},
        {L"\\\\?\\C:\\a:s", true},
        {L"C:a.txt", false},
        {L"C:", false},
        {L"C:\\d\\a.txt", false},
        {L"\\\\?\\C:", false},
        {L"\\\\.\\pipe\\a:b", false},
    };
    for (const auto& c : streams) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(IsStreamName(c.name), c.stream);
    }

    for (const std::wstring_view device : {L"NUL", L"con", L"COM1", L"LPT1 ", L"aux."}) {
        EXPECT_TRUE(IsDeviceName(device)) << std::string(device.begin(), device.end());
    }
    for (const std::wstring_view file : {L"a.txt", L"NULL", L"COM", L"nul\\x", L""}) {
        EXPECT_FALSE(IsDeviceName(file)) << std::string(file.begin(), file.end());
    }
}

TEST(WindowsNames, ExtendedLengthFormKeepsTheNameAndItsShare) {
    const struct {
        std::wstring_view absolute;
        std::size_t room;            // units of buffer, the NUL included
        std::wstring_view extended;  // empty: no room
    } cases[] = {
        {L"C:\\a\\b", 64, L"\\\\?\\C:\\a\\b"},
        {L"\\\\server\\share\\f", 64, L"\\\\?\\UNC\\server\\share\\f"},
        // Exactly room for the prefix, the name and the NUL, and one less.
        {L"C:\\a", 9, L"\\\\?\\C:\\a"},
        {L"C:\\a", 8, L""},
        {L"\\\\s\\t", 12, L"\\\\?\\UNC\\s\\t"},
        {L"\\\\s\\t", 11, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.absolute.begin(), c.absolute.end()));
        std::vector<wchar_t> buffer(c.room, L'#');
        std::copy(c.absolute.begin(), c.absolute.end(), buffer.begin());
        const std::size_t length = ToExtendedLength(buffer, c.absolute.size());
        EXPECT_EQ(length, c.extended.size());
        if (length == 0) continue;
        EXPECT_EQ(std::wstring_view(buffer.data(), length), c.extended);
        EXPECT_EQ(buffer[length], L'\0');
    }
    EXPECT_TRUE(IsVerbatimName(L"\\\\?\\C:\\x"));
    EXPECT_TRUE(IsVerbatimName(L"\\\\.\\NUL"));
    EXPECT_FALSE(IsVerbatimName(L"\\\\server\\share"));
    EXPECT_FALSE(IsVerbatimName(L"//?/C:/x"));
}

// A reading of a disk file: 128-bit id and volume, classic id and volume,
// final path; a way that did not answer is left out.
struct Ways {
    std::optional<std::pair<std::uint64_t, std::uint8_t>> longId;
    std::optional<std::pair<std::uint32_t, std::uint64_t>> shortId;
    std::wstring_view path;
};

FileIdentity Disk(const Ways& ways) {
    FileIdentity identity;
    identity.kind = FileKind::Disk;
    if (ways.longId) {
        identity.hasLongId = true;
        identity.longVolume = ways.longId->first;
        identity.longId[15] = ways.longId->second;
    }
    if (ways.shortId) {
        identity.hasShortId = true;
        identity.shortVolume = ways.shortId->first;
        identity.shortId = ways.shortId->second;
    }
    identity.name = ways.path;
    return identity;
}

TEST(WindowsIdentity, TheFirstWayThatAnswersForBothDecides) {
    using L = std::pair<std::uint64_t, std::uint8_t>;
    using S = std::pair<std::uint32_t, std::uint64_t>;
    const std::wstring_view a = L"\\\\?\\C:\\t\\a.txt";
    const struct {
        const char* what;
        Ways first;
        Ways second;
        Sameness sameness;
        bool sameIdOnUnreadVolume;
    } cases[] = {
        {"128-bit id equal",
         {L{7, 1}, S{7, 99}, a},
         {L{7, 1}, S{7, 98}, L"x"},
         Sameness::Same,
         false},
        {"128-bit id differs",
         {L{7, 1}, S{7, 5}, a},
         {L{7, 2}, S{7, 5}, a},
         Sameness::Different,
         false},
        {"128-bit id on two volumes",
         {L{7, 1}, {}, a},
         {L{8, 1}, {}, a},
         Sameness::Different,
         false},
        {"classic id where one has no 128-bit",
         {L{7, 1}, S{7, 5}, {}},
         {{}, S{7, 5}, {}},
         Sameness::Same,
         false},
        {"classic id differs", {{}, S{7, 5}, a}, {{}, S{7, 6}, a}, Sameness::Different, false},
        {"path where no id answers",
         {{}, {}, a},
         {{}, {}, L"\\\\?\\c:\\T\\A.TXT"},
         Sameness::Same,
         false},
        {"other path", {{}, {}, a}, {{}, {}, L"\\\\?\\C:\\t\\b.txt"}, Sameness::Different, false},
        {"nothing for one", {L{7, 1}, S{7, 5}, a}, {}, Sameness::Unknown, false},
        {"nothing at all", {}, {}, Sameness::Unknown, false},
        // A handle that wine inherits from a POSIX shell: id without volume.
        {"id on volume 0", {L{0, 1}, {}, {}}, {L{7, 1}, S{7, 5}, a}, Sameness::Unknown, true},
        {"id on volume 0, then path",
         {L{0, 1}, {}, a},
         {L{7, 1}, S{7, 5}, a},
         Sameness::Same,
         true},
        {"other id on volume 0",
         {L{0, 1}, {}, {}},
         {L{7, 2}, S{7, 5}, a},
         Sameness::Different,
         false},
        {"both on volume 0", {L{0, 1}, {}, {}}, {L{0, 1}, {}, {}}, Sameness::Unknown, true},
        {"classic id on volume 0", {{}, S{0, 5}, {}}, {{}, S{7, 5}, {}}, Sameness::Unknown, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileIdentity first = Disk(c.first);
        const FileIdentity second = Disk(c.second);
        EXPECT_EQ(CompareIdentities(first, second), c.sameness);
        EXPECT_EQ(CompareIdentities(second, first), c.sameness);
        EXPECT_EQ(SameIdOnUnreadVolume(first, second), c.sameIdOnUnreadVolume);
    }
}

TEST(WindowsIdentity, PipesByNameDevicesNeverAndKindsApart) {
    const auto of = [](FileKind kind, std::wstring_view name) {
        FileIdentity identity;
        identity.kind = kind;
        identity.name = name;
        return identity;
    };
    const struct {
        const char* what;
        FileIdentity first;
        FileIdentity second;
        Sameness sameness;
    } cases[] = {
        {"one pipe", of(FileKind::Pipe, L"Win32.Pipes.1"), of(FileKind::Pipe, L"win32.pipes.1"),
         Sameness::Same},
        {"two pipes", of(FileKind::Pipe, L"a"), of(FileKind::Pipe, L"b"), Sameness::Different},
        {"pipe without a name", of(FileKind::Pipe, L""), of(FileKind::Pipe, L""),
         Sameness::Different},
        {"one device", of(FileKind::Character, L""), of(FileKind::Character, L""),
         Sameness::Different},
        {"pipe and file", of(FileKind::Pipe, L"a"), of(FileKind::Disk, L"a"), Sameness::Different},
        {"nothing known", of(FileKind::Other, L""), of(FileKind::Other, L""), Sameness::Different},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompareIdentities(c.first, c.second), c.sameness);
        EXPECT_FALSE(SameIdOnUnreadVolume(c.first, c.second));
    }
}

class WindowsFiles : public ::testing::Test {
   protected:
    static WindowsPlatform& Platform() {
        static WindowsPlatform platform;
        return platform;
    }
    // Joined as bytes: std::filesystem would take a std::string in the ANSI
    // code page, and the platform takes UTF-8.
    std::string Name(const std::string& name) const { return dir_.Path().string() + "\\" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
};

TEST_F(WindowsFiles, WritesAndReadsBackEveryByte) {
    const std::string bytes = AllByteValues(20000) + "\r\n\x1a\r";
    Opened out = Platform().CreateOrEmptyLike(Name("f.bin"), kNoFile);
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(Platform().WriteAll(
                  out.file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
              0);
    EXPECT_EQ(Platform().Close(out.file), 0);
    EXPECT_EQ(dir_.Read("f.bin"), bytes);

    Opened in = Platform().OpenForReading(Name("f.bin"));
    ASSERT_EQ(in.error, 0);
    std::string back;
    std::uint8_t block[8192];
    for (ReadCount r; (r = Platform().Read(in.file, block)).count > 0;) {
        ASSERT_EQ(r.error, 0);
        back.append(reinterpret_cast<const char*>(block), r.count);
    }
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(Platform().Close(in.file), 0);
}

TEST_F(WindowsFiles, CreateEmptiesAnExistingFile) {
    dir_.Write("old", "old contents");
    Opened out = Platform().CreateOrEmptyLike(Name("old"), kNoFile);
    ASSERT_EQ(out.error, 0);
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
    const HANDLE holder = CreateFileW(locked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The system's words are wine's or Windows' own; the failures the
    // platform finds itself read as the C library's.
    using Texts = std::vector<std::string>;
    const Texts fileNotFound = {"File not found", "The system cannot find the file specified"};
    const Texts pathNotFound = {"Path not found", "The system cannot find the path specified"};
    const Texts tooLong = {"File name is too long", "The filename or extension is too long"};
    const struct {
        const char* what;
        Opened opened;
        Texts reasons;
    } cases[] = {
        {"missing file", Platform().OpenForReading(Name("gone")), fileNotFound},
        {"missing directory", Platform().OpenForReading(Name("nodir\\gone")), pathNotFound},
        {"create in a missing directory", Platform().CreateOrEmptyLike(Name("nodir/out"), kNoFile),
         pathNotFound},
        // The system's words do not say so (wine: "Sharing violation").
        {"file in use",
         Platform().CreateOrEmptyLike(Name("locked"), kNoFile),
         {"in use by another program"}},
        {"read a directory", Platform().OpenForReading(Name("sub")), {std::strerror(EISDIR)}},
        {"create a directory",
         Platform().CreateOrEmptyLike(Name("sub"), kNoFile),
         {std::strerror(EISDIR)}},
        // More units than the system takes in a name, or in one entry:
        // the system's words for it.
        {"name too long", Platform().OpenForReading(std::string(kMaxNameUnits + 1, 'a')), tooLong},
        {"entry too long", Platform().CreateOrEmptyLike(Name(std::string(256, 'a')), kNoFile),
         tooLong},
        {"name not UTF-8",
         Platform().CreateOrEmptyLike(Name("bad\xff"), kNoFile),
         {std::strerror(EILSEQ)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.opened.file, kNoFile);
        const std::string reason(Platform().Reason(c.opened.error));
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
    }
    CloseHandle(holder);
}

TEST(WindowsReasons, EverySystemMessageIsOneLineWithoutItsFullStop) {
    static WindowsPlatform platform;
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
    std::filesystem::create_hard_link(dir_.Path() / "Data.txt", dir_.Path() / "link.txt");
    Opened open = Platform().OpenForReading(Name("Data.txt"));
    ASSERT_EQ(open.error, 0);
    std::string slashes = Name("Data.txt");
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    for (const std::string& same : {Name("DATA.TXT"), Name("data.txt"), slashes, Name("link.txt"),
                                    Name("sub\\..\\Data.txt")}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(Platform().CompareWithName(open.file, same), Sameness::Same);
    }
    EXPECT_EQ(Platform().CompareWithName(open.file, Name("other.txt")), Sameness::Different);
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
    Opened nul = Platform().CreateOrEmptyLike("NUL", kNoFile);
    Opened file = Platform().OpenForReading(Name("file"));
    ASSERT_EQ(nul.error, 0);
    EXPECT_TRUE(Platform().IsCharacterDevice(nul.file));
    EXPECT_FALSE(Platform().IsCharacterDevice(file.file));
    EXPECT_EQ(Platform().CompareWithName(nul.file, "NUL"), Sameness::Different);
    EXPECT_EQ(Platform().Close(nul.file), 0);
    EXPECT_EQ(Platform().Close(file.file), 0);
}

TEST_F(WindowsFiles, ANameBeyondAsciiIsTheSameNameOnDisk) {
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e-\xce\xa9.txt";
    Opened out = Platform().CreateOrEmptyLike(Name(name), kNoFile);
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(Platform().Close(out.file), 0);
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        names.push_back(entry.path().filename().wstring());
    }
    EXPECT_EQ(names, std::vector<std::wstring>{L"Gr\u00fc\u00dfe-\u03a9.txt"});
    EXPECT_EQ(Platform().ProbeForReading(Name(name)).answer, ProbeAnswer::Readable);
}

TEST_F(WindowsFiles, TheTableOfOpenFilesIsReusedAfterClose) {
    dir_.Write("f", "x");
    std::vector<FileHandle> open;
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
    EXPECT_EQ(reopened.file, open.back());
    open.back() = reopened.file;
    for (const FileHandle f : open) EXPECT_EQ(Platform().Close(f), 0);
}

// A pipe server with one instance, waiting for its one client.
class PipeServer {
   public:
    explicit PipeServer(const std::wstring& name)
        : handle_(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                   1, 4096, 4096, 0, nullptr)) {}
    ~PipeServer() { CloseHandle(handle_); }
    HANDLE Handle() const { return handle_; }

   private:
    HANDLE handle_;
};

std::wstring UniquePipe() {
    return L"\\\\.\\pipe\\mirvo-probe-" + std::to_wstring(GetCurrentProcessId());
}

TEST_F(WindowsFiles, TheProbeLeavesAPipesOneInstanceFree) {
    const std::wstring name = UniquePipe();
    const PipeServer server(name);
    ASSERT_NE(server.Handle(), INVALID_HANDLE_VALUE);
    const std::string narrow(name.begin(), name.end());
    std::string slashes = narrow;
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    for (const std::string& spelling : {narrow, slashes}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Platform().ProbeForReading(spelling).answer, ProbeAnswer::Readable);
        EXPECT_EQ(Platform().CompareNames(spelling, Name("gone")), Sameness::Different);
    }
    EXPECT_EQ(Platform().ProbeForReading(narrow + "-gone").answer, ProbeAnswer::Missing);
    EXPECT_FALSE(Platform().LeadsToStandardOutput(narrow));
    // Had anything above connected, the one instance would be taken now.
    const HANDLE client =
        CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    const BOOL connected = ConnectNamedPipe(server.Handle(), nullptr);
    EXPECT_TRUE(connected || GetLastError() == ERROR_PIPE_CONNECTED);
    CloseHandle(client);
}

TEST_F(WindowsFiles, NamesBeyondTheShortLimitReachTheirFiles) {
    // Deeper than 260 units, reached by a name with forward slashes and a
    // step back, neither of which the extended-length form takes. The tree
    // is made and removed through that form, which every system takes.
    const std::wstring root = L"\\\\?\\" + dir_.Path().wstring();
    std::vector<std::wstring> made;
    std::string relative;
    for (int i = 0; i < 6; ++i) {
        const std::string part(60, static_cast<char>('a' + i));
        made.push_back((made.empty() ? root : made.back()) + L"\\" + Wide(part));
        ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr)) << GetLastError();
        relative += part + "/";
    }
    const std::string name = Name(relative + "../" + std::string(60, 'f') + "/x.bin");
    ASSERT_GT(name.size(), kShortPathUnits);
    const std::string bytes = "long\r\n";
    Opened out = Platform().CreateOrEmptyLike(name, kNoFile);
    EXPECT_EQ(out.error, 0) << Platform().Reason(out.error);
    if (out.error == 0) {
        EXPECT_EQ(
            Platform().WriteAll(
                out.file, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
            0);
        EXPECT_EQ(Platform().Close(out.file), 0);
        EXPECT_EQ(Platform().ProbeForReading(name).answer, ProbeAnswer::Readable);
        Opened in = Platform().OpenForReading(name);
        EXPECT_EQ(in.error, 0);
        EXPECT_EQ(Platform().CompareWithName(in.file, name), Sameness::Same);
        std::array<std::uint8_t, 16> back{};
        EXPECT_EQ(Platform().Read(in.file, back).count, bytes.size());
        EXPECT_EQ(Platform().Close(in.file), 0);
    }
    const std::wstring file = made[4] + L"\\" + Wide(std::string(60, 'f')) + L"\\x.bin";
    EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir) RemoveDirectoryW(dir->c_str());
}

// Windows counts a name's length in UTF-16 units: 32,767 a name, 255 an
// entry. UTF-8 takes up to 3 bytes a unit, so a name of more bytes than any
// POSIX system takes is still a name, and an entry of 255 units is one entry.
TEST_F(WindowsFiles, NamesAreAsLongAsTheSystemCountsThem) {
    std::filesystem::create_directory(dir_.Path() / "sub");
    dir_.Write("in.txt", "abc");
    std::string steps;
    while (steps.size() <= 5000) steps += "sub\\..\\";
    const std::string roundabout = Name(steps + "in.txt");
    ASSERT_GT(roundabout.size(), 4095u);
    EXPECT_EQ(Platform().ProbeForReading(roundabout).answer, ProbeAnswer::Readable);
    const Opened in = Platform().OpenForReading(roundabout);
    EXPECT_EQ(in.error, 0) << Platform().Reason(in.error);
    if (in.file != kNoFile) {
        EXPECT_EQ(Platform().Close(in.file), 0);
    }

    // 255 units of "a", and the longest name of 3-byte characters that a
    // byte-counting file system under the test's directory takes (85 of
    // them, 255 bytes): each is one entry.
    std::string cjk;
    for (int i = 0; i < 85; ++i) cjk += "\xe6\x96\x87";
    for (const std::string& entry : {std::string(255, 'a'), cjk}) {
        const Opened out = Platform().CreateOrEmptyLike(Name(entry), kNoFile);
        EXPECT_EQ(out.error, 0) << Platform().Reason(out.error);
        if (out.file != kNoFile) {
            EXPECT_EQ(Platform().Close(out.file), 0);
        }
        EXPECT_EQ(Platform().ProbeForReading(Name(entry)).answer, ProbeAnswer::Readable);
    }

    // One unit more is an entry the system refuses: the probe says why.
    const Probe probe = Platform().ProbeForReading(Name(std::string(256, 'a')));
    EXPECT_EQ(probe.answer, ProbeAnswer::Unreadable);
    EXPECT_EQ(probe.error, WindowsPlatform::OfSystemError(ERROR_FILENAME_EXCED_RANGE));
}

// What the console control handler does on Ctrl-C, Ctrl-Break or the
// console's closing, before the process ends: the new file of a replacement
// goes, open or closed, until it has taken its file's place.
TEST_F(WindowsFiles, AnEndingByTheConsoleRemovesOnlyAPartialFile) {
    const std::wstring partial = Wide(Name("f.txt.mirvo-partial-x"));
    const std::wstring file = Wide(Name("f.txt"));
    dir_.Write("f.txt", "old");
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        const HANDLE made = CreatePartialFile(partial.c_str());
        ASSERT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_TRUE(WriteFile(made, "new", 3, nullptr, nullptr));
        if (closed) CloseHandle(made);
        RemovePartialFileNow();
        if (!closed) CloseHandle(made);
        EXPECT_FALSE(dir_.Exists("f.txt.mirvo-partial-x"));
    }
    // Once in place, it is the file, which stays.
    const HANDLE made = CreatePartialFile(partial.c_str());
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(made, "new", 3, nullptr, nullptr));
    CloseHandle(made);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD readOnly = GetFileAttributesW(file.c_str());
    EXPECT_EQ(PutInPlace(partial.c_str(), file.c_str()).error, 0u);
    RemovePartialFileNow();
    EXPECT_EQ(GetFileAttributesW(file.c_str()), readOnly);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir_.Read("f.txt"), "new");
    // Nothing else is left: neither the new file nor the old bytes.
    EXPECT_EQ(Entries(), std::vector<std::string>{"f.txt"});
}

// Replacements that fail as ReplaceFileW documents it can, given a backup
// name: nothing moved (1175, 1176), or the file moved to the backup name
// (1177); and one that fails as it does without a backup name, the file
// gone from its name. The file must never be lost.
BOOL WINAPI NothingMoved(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
    return FALSE;
}
BOOL WINAPI ReplacementNotMoved(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}
BOOL WINAPI FileAtTheBackupName(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID, LPVOID) {
    if (!MoveFileExW(replaced, backup, 0)) return FALSE;
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}
BOOL WINAPI FileRemoved(LPCWSTR replaced, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetFileAttributesW(replaced, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(replaced)) return FALSE;
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

TEST_F(WindowsFiles, AFailedReplacementNeverLosesTheFile) {
    const struct {
        const char* what;
        ReplaceCall replace;
        DWORD error;
        bool away;
    } cases[] = {
        {"1175", NothingMoved, ERROR_UNABLE_TO_REMOVE_REPLACED, false},
        {"1176", ReplacementNotMoved, ERROR_UNABLE_TO_MOVE_REPLACEMENT, false},
        {"1177", FileAtTheBackupName, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false},
        {"1176, no backup made", FileRemoved, ERROR_UNABLE_TO_MOVE_REPLACEMENT, true},
    };
    const std::wstring partial = Wide(Name("f.txt.mirvo-partial-x"));
    const std::wstring file = Wide(Name("f.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.Write("f.txt", "old");
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
        const DWORD readOnly = GetFileAttributesW(file.c_str());
        const HANDLE made = CreatePartialFile(partial.c_str());
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(WriteFile(made, "new", 3, nullptr, nullptr));
        CloseHandle(made);
        const Placed placed = PutInPlace(partial.c_str(), file.c_str(), c.replace);
        EXPECT_EQ(placed.error, c.error);
        EXPECT_EQ(placed.away, c.away);
        EXPECT_EQ(placed.aside, nullptr);
        // The translation is where it was, and the file too, read-only still,
        // unless the system removed it.
        EXPECT_EQ(dir_.Read("f.txt.mirvo-partial-x"), "new");
        if (c.away) {
            EXPECT_EQ(Entries(), std::vector<std::string>{"f.txt.mirvo-partial-x"});
        } else {
            EXPECT_EQ(Entries(), (std::vector<std::string>{"f.txt", "f.txt.mirvo-partial-x"}));
            EXPECT_EQ(GetFileAttributesW(file.c_str()), readOnly);
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(dir_.Read("f.txt"), "old");
        }
        // Left as the run leaves it: no console ending may take the only
        // copy of the translation.
        RemovePartialFileNow();
        EXPECT_EQ(dir_.Exists("f.txt.mirvo-partial-x"), c.away);
        DeleteFileW(partial.c_str());
    }
}

// The file moved to the backup name, and its own name taken meanwhile, so
// that it cannot go back (so it is, under wine, with a file whose name
// differs in case only: tests/windows_shell_test.sh).
BOOL WINAPI NameTakenMeanwhile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                               LPVOID, LPVOID) {
    if (!FileAtTheBackupName(replaced, replacement, backup, flags, nullptr, nullptr) &&
        GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        return FALSE;
    }
    const HANDLE other = CreateFileW(replaced, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return FALSE;
    WriteFile(other, "other", 5, nullptr, nullptr);
    CloseHandle(other);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

TEST_F(WindowsFiles, AFileThatCannotGoBackStaysUnderTheBackupName) {
    dir_.Write("a.txt", "old");
    const std::wstring partial = Wide(Name("a.txt.mirvo-partial-x"));
    const HANDLE made = CreatePartialFile(partial.c_str());
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(made, "new", 3, nullptr, nullptr));
    CloseHandle(made);
    const Placed placed =
        PutInPlace(partial.c_str(), Wide(Name("a.txt")).c_str(), NameTakenMeanwhile);
    EXPECT_EQ(placed.error, static_cast<DWORD>(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2));
    ASSERT_TRUE(placed.away);
    ASSERT_NE(placed.aside, nullptr);
    const std::wstring aside(placed.aside);
    const std::string backup(aside.begin() + static_cast<long>(aside.rfind(L'\\') + 1),
                             aside.end());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "a.txt.mirvo-partial-x", backup}));
    EXPECT_EQ(dir_.Read(backup), "old");
    EXPECT_EQ(dir_.Read("a.txt"), "other");
    RemovePartialFileNow();
    EXPECT_EQ(dir_.Read("a.txt.mirvo-partial-x"), "new");
}

// The file replaced keeps its name as the folder has it, whatever the
// letter case of the name it was given by.
TEST_F(WindowsFiles, TheReplacedFileKeepsItsNameOnDisk) {
    dir_.Write("ReadMe.txt", "old");
    const std::wstring partial = Wide(Name("README.TXT.mirvo-partial-x"));
    const HANDLE made = CreatePartialFile(partial.c_str());
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(made, "new", 3, nullptr, nullptr));
    CloseHandle(made);
    EXPECT_EQ(PutInPlace(partial.c_str(), Wide(Name("README.TXT")).c_str()).error, 0u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"ReadMe.txt"});
    EXPECT_EQ(dir_.Read("ReadMe.txt"), "new");
}

TEST(WindowsPlatformPath, IsTheRunningProgramsFile) {
    static WindowsPlatform platform;
    const std::string path(platform.ProgramPath());
    EXPECT_TRUE(path.ends_with("\\mirvo_unit_tests.exe")) << path;
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
}

}  // namespace
}  // namespace mirvo::testing
