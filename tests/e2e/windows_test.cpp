// The built program with what only Windows has: drive letters and
// backslashes, names that differ in letter case only, names beyond ASCII,
// the standard streams in binary mode, NUL, the system's reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "E2eHelpers.h"

namespace mirvo::testing {
namespace {

const std::string kProgram = MIRVO_BINARY;

// dir's absolute name with a drive letter and backslashes, and a name in it;
// joined as bytes, so that a UTF-8 name stays UTF-8.
std::string In(const TempDir& dir, const std::string& name) {
    return dir.Path().string() + "\\" + name;
}

TEST(WindowsEndToEnd, DriveLettersAndBackslashesLeadToTheFiles) {
    TempDir dir;
    TempDir work;
    std::filesystem::create_directory(dir.Path() / "t");
    std::filesystem::create_directory(dir.Path() / "x");
    dir.Write("t\\unix2pc.XL", "^J ^M^J\r\n");
    dir.Write("x\\model.pas", "begin\nend.\n");
    const std::string table = In(dir, "t\\unix2pc");
    ASSERT_EQ(table.substr(1, 2), ":\\");
    const Outcome named =
        RunIn(work.Path(), kProgram, {"@" + table, In(dir, "x\\model.pas"), In(dir, "x\\out.txt")});
    EXPECT_EQ(named.status, 0) << named.out;
    EXPECT_EQ(named.out, "Using local translation file.\r\nTranslation succesful!\r\n");
    EXPECT_EQ(dir.Read("x\\out.txt"), "begin\r\nend.\r\n");

    // A derived outfile goes beside infile, in its directory on its drive,
    // with the extension from the table's own name.
    const Outcome derived = RunIn(work.Path(), kProgram, {"@" + table, In(dir, "x\\model.pas")});
    EXPECT_EQ(derived.status, 0) << derived.out;
    EXPECT_EQ(dir.Read("x\\model.uni"), "begin\r\nend.\r\n");
    EXPECT_FALSE(work.Exists("model.uni"));
}

// One's own tables are in %APPDATA%\mirvo\, after the current folder, and
// not announced.
TEST(WindowsEndToEnd, TheUsersOwnTablesAreInAppData) {
    TempDir dir;
    TempDir work;
    std::filesystem::create_directories(dir.Path() / "mirvo");
    dir.Write("mirvo\\own.XL", "x Y\r\n");
    work.Write("in", "xa");
    std::vector<wchar_t> before(32768);
    const DWORD length =
        GetEnvironmentVariableW(L"APPDATA", before.data(), static_cast<DWORD>(before.size()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", dir.Path().wstring().c_str()));
    const Outcome own = RunIn(work.Path(), kProgram, {"@own", "in", "out"});
    work.Write("own.XL", "x L\r\n");
    const Outcome local = RunIn(work.Path(), kProgram, {"@own", "in", "local"});
    SetEnvironmentVariableW(L"APPDATA", length > 0 ? before.data() : nullptr);
    EXPECT_EQ(own.status, 0) << own.out;
    EXPECT_EQ(own.out, "Translation succesful!\r\n");
    EXPECT_EQ(work.Read("out"), "Ya");
    EXPECT_EQ(local.out, "Using local translation file.\r\nTranslation succesful!\r\n");
    EXPECT_EQ(work.Read("local"), "La");
}

TEST(WindowsEndToEnd, NamesDifferingInLetterCaseAreOneFile) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("In.txt", "abc");
    for (const std::string outfile : {"IN.TXT", "in.txt", ".\\In.txt", "./iN.tXt"}) {
        SCOPED_TRACE(outfile);
        const Outcome o = RunIn(dir.Path(), kProgram, {"@T", "In.txt", outfile});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out,
                  "Using local translation file.\r\n"
                  "Infile and outfile are the same file: " +
                      outfile + "\r\n");
        EXPECT_EQ(dir.Read("In.txt"), "abc");
    }
}

TEST(WindowsEndToEnd, ANameBeyondAsciiReachesTheFileAndTheMessages) {
    TempDir dir;
    dir.Write("up.XL", "a A\r\n");
    // Short enough that the derived outfile keeps the whole name part.
    const std::u8string wide = u8"Gr\u00fc\u03a9";
    std::ofstream(dir.Path() / (wide + u8".txt"), std::ios::binary) << "abc";
    const std::string name = "Gr\xc3\xbc\xce\xa9";
    const Outcome o = RunIn(dir.Path(), kProgram, {"@up", name + ".txt"});
    EXPECT_EQ(o.status, 0) << o.out;
    std::ifstream in(dir.Path() / (wide + u8".up"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "Abc");

    // Standard output is a pipe: the name goes out as its UTF-8 bytes.
    const Outcome missing = RunIn(dir.Path(), kProgram, {"@up", name + ".gone"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "File not found: " + name + ".gone\r\n");
}

TEST(WindowsEndToEnd, StandardStreamsCarryEveryByteUnchanged) {
    TempDir dir;
    dir.Write("empty.XL", "");
    // A text-mode stream would turn LF into CR LF and stop at 0x1A.
    const std::string input =
        "a\nb\r\n\x1a"
        "c" +
        AllByteValues(20000);
    const Outcome piped = RunWindows(dir.Path(), kProgram, {"@empty", "-", "-"}, input, 30);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, input);
    EXPECT_EQ(piped.err, "Using local translation file.\r\nTranslation succesful!\r\n");

    const Outcome toFile = RunWindows(dir.Path(), kProgram, {"@empty", "-", "out"}, input, 30);
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(dir.Read("out"), input);
}

TEST(WindowsEndToEnd, NulIsAnOutfileThatTakesEverything) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("in", "abc");
    for (const std::string nul : {"NUL", "nul"}) {
        SCOPED_TRACE(nul);
        const Outcome o = RunIn(dir.Path(), kProgram, {"@t", "in", nul});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Using local translation file.\r\nTranslation succesful!\r\n");
    }
}

TEST(WindowsEndToEnd, AnOutfileThatCannotBeMadeGivesTheSystemsReason) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("in", "abc");
    // Held open by another with no sharing at all.
    const HANDLE holder = CreateFileW((dir.Path() / "held").wstring().c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // Wine's words, then Windows' own.
    const struct {
        std::string outfile;
        std::vector<std::string> reasons;
    } cases[] = {
        {"nodir\\out", {"Path not found", "The system cannot find the path specified"}},
        {"held", {"in use by another program"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outfile);
        const Outcome o = RunIn(dir.Path(), kProgram, {"@t", "in", c.outfile});
        EXPECT_EQ(o.status, 1);
        const std::string start =
            "Using local translation file.\r\nCannot create file: " + c.outfile + " (";
        ASSERT_TRUE(o.out.starts_with(start) && o.out.ends_with(")\r\n")) << o.out;
        const std::string reason = o.out.substr(start.size(), o.out.size() - start.size() - 3);
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
    }
    CloseHandle(holder);
    EXPECT_EQ(dir.Read("held"), "");
    EXPECT_FALSE(dir.Exists("nodir"));
}

TEST(WindowsEndToEnd, TheNameOfTheFileStandardOutputGoesToIsWrittenThroughIt) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("in", "abc");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::vector<std::string> names = {"f", "F", ".\\f", In(dir, "f")};
    for (const std::string& outfile : names) {
        SCOPED_TRACE(outfile);
        const HANDLE f = CreateFileW((dir.Path() / "f").wstring().c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        // Written before the run: a reopened or emptied file would lose it.
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, "old\n", 4, &written, nullptr));
        const Outcome o = RunWindows(dir.Path(), kProgram, {"@t", "in", outfile}, {}, 30, {}, f);
        CloseHandle(f);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(dir.Read("f"), "old\nAbc");
        EXPECT_EQ(o.err, "Using local translation file.\r\nTranslation succesful!\r\n");
        EXPECT_EQ(o.out, "");
    }
}

// As Windows programs take them, /? and -? ask for the help, in each mode.
TEST(WindowsEndToEnd, SlashQuestionMarkAndDashQuestionMarkGiveTheHelp) {
    TempDir dir;
    // A file the words would match as patterns.
    dir.Write("-a", "a");
    const Outcome help = RunIn(dir.Path(), kProgram, {"--help"});
    ASSERT_EQ(help.status, 0);
    ASSERT_TRUE(help.out.starts_with("mirvo - ")) << help.out;
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"/?"}, {"-?"}, {"-i", "/?"}, {"--check", "-?"}, {"-q", "-?"}}) {
        SCOPED_TRACE(words.back());
        const Outcome o = RunIn(dir.Path(), kProgram, words);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, help.out);
    }
    // After the first word it is an option out of place, not a pattern.
    const Outcome late = RunIn(dir.Path(), kProgram, {"-i", "@t", "x", "-?"});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.err, "Options come first: -? (a file of that name is ./-? or follows --)\r\n");
}

TEST(WindowsEndToEnd, TheCommandLineIsSplitAsTheCRuntimeSplitsIt) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("my file.txt", "abc");
    const std::wstring line = L"\"" + Wide(kProgram) + L"\" @t \"my file.txt\" o\"u t\"";
    const Outcome o = RunWindows(dir.Path(), kProgram, {}, {}, 30, line);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(dir.Read("ou t"), "Abc");
}

// A file another program holds without sharing is there, in use: so says
// the run, in every mode (the system's own words do not say it).
TEST(WindowsEndToEnd, AFileHeldWithoutSharingIsInUse) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("in", "abc");
    // Held open by another with no sharing at all.
    const auto hold = [&dir](const std::string& name) {
        return CreateFileW((dir.Path() / name).wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE infile = hold("held.txt");
    const HANDLE table = hold("unix2pc.XL");
    ASSERT_NE(infile, INVALID_HANDLE_VALUE);
    ASSERT_NE(table, INVALID_HANDLE_VALUE);
    const Outcome in = RunIn(dir.Path(), kProgram, {"@t", "held.txt", "out"});
    EXPECT_EQ(in.status, 1);
    EXPECT_EQ(in.out, "Cannot open file: held.txt (in use by another program)\r\n");
    EXPECT_EQ(in.err, "");
    EXPECT_FALSE(dir.Exists("out"));
    for (const std::string mode : {"-i", "--check"}) {
        SCOPED_TRACE(mode);
        const Outcome o = RunIn(dir.Path(), kProgram, {mode, "@t", "held.txt"});
        EXPECT_EQ(o.status, mode == "-i" ? 1 : 2);
        EXPECT_EQ(o.err,
                  "Using local translation file.\r\n"
                  "Cannot open file: held.txt (in use by another program)\r\n");
    }

    // The table beside the program is not taken in its place.
    const Outcome local = RunIn(dir.Path(), kProgram, {"@unix2pc", "in", "out"});
    EXPECT_EQ(local.status, 1);
    EXPECT_EQ(local.out, "Cannot open file: unix2pc.XL (in use by another program)\r\n");
    EXPECT_FALSE(dir.Exists("out"));
    CloseHandle(infile);
    CloseHandle(table);
}

// Lengths are counted in UTF-16 units, as Windows counts them.
TEST(WindowsEndToEnd, ANameIsRefusedOnlyWhenTheSystemWouldRefuseIt) {
    TempDir dir;
    dir.Write("t.XL", "a A\r\n");
    dir.Write("in.txt", "abc");
    std::filesystem::create_directory(dir.Path() / "sub");
    // More bytes than any POSIX system takes, and few units once its steps
    // are taken.
    std::string roundabout;
    while (roundabout.size() <= 5000) roundabout += "sub\\..\\";
    roundabout += "in.txt";
    const Outcome o = RunIn(dir.Path(), kProgram, {"@t", roundabout, "out"});
    EXPECT_EQ(o.status, 0) << o.out.substr(0, 100);
    EXPECT_EQ(dir.Read("out"), "Abc");

    // An entry longer than 255 units: the system's reason, wine's words or
    // Windows' own.
    const std::string entry(256, 'a');
    const Outcome longer = RunIn(dir.Path(), kProgram, {"@t", entry, "out"});
    EXPECT_EQ(longer.status, 1);
    EXPECT_EQ(longer.out, "File not found: " + entry + "\r\n");
    const std::vector<std::string> reasons = {
        "Cannot open file: " + entry + " (File name is too long)\r\n",
        "Cannot open file: " + entry + " (The filename or extension is too long)\r\n"};
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), longer.err), reasons.end()) << longer.err;
}

TEST(WindowsEndToEnd, TheProgramCarriesAManifestForLongNames) {
    const HMODULE program = LoadLibraryExW(
        Wide(kProgram).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << GetLastError();
    // Resource 1 of type RT_MANIFEST: the one the loader reads for a program.
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << GetLastError();
    const HGLOBAL loaded = LoadResource(program, found);
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(program, found));
    FreeLibrary(program);
    const std::string wanted[] = {
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
        "</longPathAware>",
        "<requestedExecutionLevel level=\"asInvoker\"",
        // Windows 10 and 11, 8.1, 8, 7.
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    };
    for (const std::string& part : wanted) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

// What Explorer's Properties and PowerShell show of the program: its
// version as the build has it, its name, its maker and its licence.
TEST(WindowsEndToEnd, TheProgramCarriesItsVersionInformation) {
    const std::wstring program = Wide(kProgram);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0u) << GetLastError();
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = MIRVO_VERSION;
    const auto dotted = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low));
    };
    EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), version);
    EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), version);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const auto text = [&info](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT units = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &units) ||
            units == 0) {
            return std::string("(none)");
        }
        return std::string(value, value + std::wcslen(value));
    };
    EXPECT_EQ(text(L"FileVersion"), version);
    EXPECT_EQ(text(L"ProductVersion"), version);
    EXPECT_EQ(text(L"ProductName"), "Mirvo");
    EXPECT_EQ(text(L"OriginalFilename"), "mirvo.exe");
    EXPECT_NE(text(L"LegalCopyright").find("MIT License"), std::string::npos);
    EXPECT_NE(text(L"FileDescription").find("byte translation"), std::string::npos);
}

}  // namespace
}  // namespace mirvo::testing
