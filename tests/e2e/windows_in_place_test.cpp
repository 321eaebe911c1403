// The built program translating files into themselves as Windows keeps
// files: a file keeps its attributes (read-only, hidden, system), its own
// access list rather than its folder's, and its times under -k; a name whose
// characters take more bytes than units is cut, if at all, at a whole
// character. Wine keeps attributes and access lists (as the Unix mode); a
// creation time and alternate data streams only real Windows can show.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eHelpers.h"

namespace mirvo::testing {
namespace {

const std::string kProgram = MIRVO_BINARY;

std::vector<std::string> PartialFiles(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".mirvo-partial-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// The owner and access list of a file, as text.
std::string AccessOf(const std::wstring& name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return "(unreadable)";
    }
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kWhat, &text,
                                                         nullptr);
    const std::string access = text == nullptr ? "(none)" : std::string(text, text + wcslen(text));
    LocalFree(text);
    LocalFree(descriptor);
    return access;
}

// An access list that lets the user running the test alone at the file.
bool LetOnlyMeAt(const std::wstring& name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    const bool known = GetTokenInformation(token, TokenUser, user, sizeof user, &length);
    CloseHandle(token);
    LPWSTR sid = nullptr;
    if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
        return false;
    }
    const std::wstring text = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    const bool set = SetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

TEST(WindowsInPlace, AFileKeepsItsAttributesAndItsOwnAccess) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    const struct {
        const char* name;
        DWORD attributes;
        bool ownAccess;
    } cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE, false},
        {"read-only.txt", FILE_ATTRIBUTE_READONLY, false},
        {"hidden-system.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {"all-three.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
         true},
        {"mine-alone.txt", FILE_ATTRIBUTE_ARCHIVE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.name, "banana");
        const std::wstring name = (dir.Path() / c.name).wstring();
        if (c.ownAccess) {
            ASSERT_TRUE(LetOnlyMeAt(name)) << GetLastError();
        }
        ASSERT_TRUE(SetFileAttributesW(name.c_str(), c.attributes)) << GetLastError();
        const DWORD before = GetFileAttributesW(name.c_str());
        const std::string access = AccessOf(name);
        const Outcome o = RunIn(dir.Path(), kProgram, {"-i", "@t", c.name});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "Using local translation file.\r\n");
        EXPECT_EQ(GetFileAttributesW(name.c_str()), before);
        EXPECT_EQ(AccessOf(name), access);
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(dir.Read(c.name), "bAnAnA");
    }
    EXPECT_EQ(PartialFiles(dir), std::vector<std::string>{});
}

TEST(WindowsInPlace, KeepDateKeepsTheTimesOfAReadOnlyFile) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("f.txt", "abc");
    const std::wstring name = (dir.Path() / "f.txt").wstring();
    {
        const HANDLE file =
            CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // 2001-02-03, as 100 ns from 1601.
        const ULONGLONG ticks = 126256608000000000ULL;
        const FILETIME then{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(SetFileTime(file, nullptr, &then, &then));
        CloseHandle(file);
    }
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &before));
    const Outcome o = RunIn(dir.Path(), kProgram, {"-i", "-k", "-q", "@t", "f.txt"});
    EXPECT_EQ(o.status, 0) << o.err;
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(after.dwFileAttributes, before.dwFileAttributes);
    EXPECT_EQ(CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0);
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.Read("f.txt"), "Abc");
}

// Names of 80 characters of three bytes, one to three letters before them
// and ".text" after: up to 247 bytes, 88 units. The new file's name beside
// each must fit one entry and end at a whole character, wherever the room
// left for the name falls.
TEST(WindowsInPlace, ALongNameBeyondAsciiIsTranslatedInPlace) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    for (const std::string letters : {"x", "xy", "xyz"}) {
        std::string name = letters;
        for (int i = 0; i < 80; ++i) name += "\xe6\x96\x87";
        name += ".text";
        SCOPED_TRACE(name.size());
        {
            std::ofstream out(dir.Path() / std::filesystem::u8path(name), std::ios::binary);
            out << "abc";
        }
        const Outcome o = RunIn(dir.Path(), kProgram, {"-i", "-q", "@t", name});
        EXPECT_EQ(o.status, 0) << o.err;
        std::ifstream in(dir.Path() / std::filesystem::u8path(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, "Abc");
    }
    EXPECT_EQ(PartialFiles(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace mirvo::testing

namespace mirvo::testing {
namespace {

// The names of -i and --check with wildcards, as cmd and PowerShell hand
// them over: expanded as the C runtime expands them, hidden and system files
// included, in the order of their names without regard to case, a short
// 8.3 name matching too; a pattern that matches nothing is a name no file
// has. The one- and two-name forms take every name as it is.
TEST(WindowsWildcards, TheNamesOfInPlaceAndCheckAreExpanded) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("B.txt", "a");
    dir.Write("a.txt", "aa");
    dir.Write("h.txt", "aaa");
    dir.Write("c.dat", "a");
    dir.Write("longname.html", "a");
    std::filesystem::create_directory(dir.Path() / "sub");
    dir.Write("sub\\s.txt", "a");
    const std::wstring hidden = (dir.Path() / "h.txt").wstring();
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const DWORD hiddenSystem = GetFileAttributesW(hidden.c_str());
    const struct {
        std::vector<std::string> words;
        std::string out;
    } checks[] = {
        {{"*.txt"},
         "a.txt: 2 of 2 bytes would change\r\n"
         "B.txt: 1 of 1 bytes would change\r\n"
         "h.txt: 3 of 3 bytes would change\r\n"},
        // Quoted, as PowerShell hands every word over; in a folder; by the
        // short name, LONGNA~1.HTM.
        {{"\"?.txt\"", "sub\\*", "*.htm"},
         "a.txt: 2 of 2 bytes would change\r\n"
         "B.txt: 1 of 1 bytes would change\r\n"
         "h.txt: 3 of 3 bytes would change\r\n"
         "sub\\s.txt: 1 of 1 bytes would change\r\n"
         "longname.html: 1 of 1 bytes would change\r\n"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.words[0]);
        std::wstring line = L"mirvo --check @t";
        for (const std::string& word : c.words) line += L" " + Wide(word);
        const Outcome o = RunWindows(dir.Path(), kProgram, {}, {}, 30, line);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, c.out);
    }

    // A name found that reads as a table or an option word is the file's.
    dir.Write("@odd.dat", "a");
    dir.Write("-k.dat", "aa");
    const Outcome odd = RunIn(dir.Path(), kProgram, {"--check", "@t", "@*", "-*"});
    EXPECT_EQ(odd.status, 1) << odd.err;
    EXPECT_EQ(odd.out,
              ".\\@odd.dat: 1 of 1 bytes would change\r\n"
              ".\\-k.dat: 2 of 2 bytes would change\r\n");

    const Outcome done = RunIn(dir.Path(), kProgram, {"-i", "-q", "@t", "*.txt", "sub/*.txt"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(GetFileAttributesW(hidden.c_str()), hiddenSystem);
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"a.txt", "AA"},
                                                          {"B.txt", "A"},
                                                          {"h.txt", "AAA"},
                                                          {"sub\\s.txt", "A"},
                                                          {"c.dat", "a"},
                                                          {"longname.html", "a"}}) {
        EXPECT_EQ(dir.Read(name), bytes) << name;
    }

    const struct {
        std::vector<std::string> words;
        std::string out;
        std::string err;
    } unmatched[] = {
        {{"-i", "@t", "*.none"}, "", "Using local translation file.\r\nFile not found: *.none\r\n"},
        {{"--check", "@t", "c.dat", "x*"},
         "c.dat: 1 of 1 bytes would change\r\n",
         "Using local translation file.\r\nFile not found: x*\r\n"},
        {{"@t", "*.dat"}, "File not found: *.dat\r\n", ""},
        {{"@t", "*.dat", "out"}, "File not found: *.dat\r\n", ""},
    };
    for (const auto& c : unmatched) {
        SCOPED_TRACE(c.words.back());
        const Outcome o = RunIn(dir.Path(), kProgram, c.words);
        EXPECT_NE(o.status, 0);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
    EXPECT_EQ(dir.Read("c.dat"), "a");
    EXPECT_FALSE(dir.Exists("c.t"));
    EXPECT_FALSE(dir.Exists("out"));
}

// Names as the system reads them, under -i and --check as in a copy: the
// dots and blanks at a name's end are not part of it, a drive-relative
// prefix is no part of the entry; a device or a pipe is no regular file.
TEST(WindowsInPlace, NamesAreReadAsTheSystemReadsThem) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("a.txt", "aa");
    const std::string drive = dir.Path().string().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    const std::string long254(254, 'n');
    dir.Write(long254, "a");
    const struct {
        std::vector<std::string> words;
        std::string file;
        std::string bytes;
    } cases[] = {
        {{"-i", "@t", "a.txt."}, "a.txt", "AA"},
        {{"@t", "a.txt. .", "out"}, "out", "AA"},
        {{"-i", "@t", drive + long254}, long254, "A"},
        {{"@t", drive + long254, "out2"}, "out2", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[2]);
        dir.Write("a.txt", "aa");
        dir.Write(long254, "a");
        const Outcome o = RunIn(dir.Path(), kProgram, c.words);
        EXPECT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_EQ(dir.Read(c.file), c.bytes);
    }
    // The file keeps the name it has in its folder, whatever case it was
    // given in.
    dir.Write("ReadMe.txt", "a");
    const Outcome cased = RunIn(dir.Path(), kProgram, {"-i", "-q", "@t", "README.TXT"});
    EXPECT_EQ(cased.status, 0) << cased.err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "ReadMe.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().filename().string(), "README.TXT");
    }
    EXPECT_EQ(dir.Read("ReadMe.txt"), "A");
    // And its long name, given by its short one.
    dir.Write("longname.html", "a");
    std::array<wchar_t, MAX_PATH> shortName{};
    const DWORD units = GetShortPathNameW((dir.Path() / "longname.html").wstring().c_str(),
                                          shortName.data(), static_cast<DWORD>(shortName.size()));
    const std::filesystem::path given(std::wstring(shortName.data(), units));
    if (units > 0 && given.filename() != "longname.html") {
        const Outcome shortened =
            RunIn(dir.Path(), kProgram, {"-i", "-q", "@t", given.filename().string()});
        EXPECT_EQ(shortened.status, 0) << shortened.err;
        bool listed = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            listed = listed || entry.path().filename() == "longname.html";
            EXPECT_NE(entry.path().filename(), given.filename());
        }
        EXPECT_TRUE(listed);
        EXPECT_EQ(dir.Read("longname.html"), "A");
    }

    const Outcome checked = RunIn(dir.Path(), kProgram, {"--check", "@t", "a.txt . "});
    EXPECT_EQ(checked.out, "a.txt . : 2 of 2 bytes would change\r\n");

    for (const std::string name : {"NUL", "con", "\\\\.\\pipe\\mirvo-no-such-pipe"}) {
        SCOPED_TRACE(name);
        const Outcome o = RunIn(dir.Path(), kProgram, {"-i", "@t", name});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "Using local translation file.\r\nNot translated: " + name +
                             " (not a regular file)\r\n");
    }
}

}  // namespace
}  // namespace mirvo::testing
