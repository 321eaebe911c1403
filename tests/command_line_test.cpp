// The command line: outfile derivation, the stops and their messages, the
// order of the checks, the table lookup, and the usage screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "run/CommandLine.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

struct Parsed {
    std::optional<int> stop;
    RunNames names;
};

// words only views the strings in arguments, and callers often pass a temporary vector that is
// gone once the call's statement ends. The names are read after that, so RunNames has to hold
// bytes of its own and not views into the words.
Parsed Parse(FakePlatform& platform, const std::vector<std::string>& arguments) {
    std::vector<std::string_view> words(arguments.begin(), arguments.end());
    Parsed parsed;
    parsed.stop = ParseCommandLine(platform, words, parsed.names);
    return parsed;
}

TEST(CommandWords, BlankArgumentsAreDroppedAndOthersKeptWhole) {
    // argv[0], the empty string and the space-tab word drop out, which leaves four of seven. The
    // last two show that a control byte or a byte above 0x7F does not count as blank.
    const char* argv[] = {"mirvo", "", " \t", "@tex", " a b ", "\x01x", "\x80"};
    std::array<std::string_view, 8> words{};
    const std::size_t count = CommandWords(7, argv, words);
    ASSERT_EQ(count, 4U);
    EXPECT_EQ(words[0], "@tex");
    EXPECT_EQ(words[1], " a b ");
    EXPECT_EQ(words[2], "\x01x");
    EXPECT_EQ(words[3], "\x80");
}

TEST(ParseCommandLine, DerivesOutfileFromInfileAndTableName) {
    struct Case {
        std::vector<std::string> arguments;
        std::string infile, outfile, table;
    };
    const Case cases[] = {
        {{"@unix2pc", "model.pas"}, "model.pas", "model.uni", "unix2pc.XL"},
        {{"@tex", "story.pct"}, "story.pct", "story.tex", "tex.XL"},
        {{"@MIRVO", "a.txt"}, "a.txt", "a.XLT", "MIRVO.XL"},
        {{"@mirvo", "a.txt"}, "a.txt", "a.mir", "mirvo.XL"},
        {{"@ab", "x.txt"}, "x.txt", "x.ab", "ab.XL"},
        {{"@", "x.txt"}, "x.txt", "x.", ".XL"},
        {{"@@x", "in.txt"}, "in.txt", "in.@x", "@x.XL"},
        {{"@D:\\T\\unix2pc", "model.pas"}, "model.pas", "model.D:\\", "D:\\T\\unix2pc.XL"},
        {{"@unix2pc", "D:\\TEXTS\\verylongname.txt"}, "D:\\TEXTS\\verylongname.txt",
         "D:\\TEXTS\\verylong.uni", "unix2pc.XL"},
        {{"@unix2pc", "..\\old.src\\readme"}, "..\\old.src\\readme", "..\\old.src\\readme.uni",
         "unix2pc.XL"},
        {{"@unix2pc", "a.b.c"}, "a.b.c", "a.uni", "unix2pc.XL"},
        {{"@unix2pc", "../docs/model.pas"}, "../docs/model.pas", "../docs/model.uni",
         "unix2pc.XL"},
        {{"doc.txt"}, "doc.txt", "doc.XLT", "MIRVO.XL"},
        {{"model.pas", "@tex"}, "model.pas", "@tex", "MIRVO.XL"},
        {{"@unix2pc", "in.txt", "out.txt", "extra"}, "in.txt", "out.txt", "unix2pc.XL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        FakePlatform platform;
        platform.AddFile(c.infile, "");
        platform.AddFile(c.table, "");
        const Parsed parsed = Parse(platform, c.arguments);
        ASSERT_FALSE(parsed.stop.has_value()) << platform.out;
        EXPECT_EQ(parsed.names.infile.View(), c.infile);
        EXPECT_EQ(parsed.names.outfile.View(), c.outfile);
        EXPECT_EQ(parsed.names.transfile.View(), c.table);
        EXPECT_EQ(platform.out, "Using local translation file.\r\n");
    }
}

TEST(ParseCommandLine, Stops) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        std::string message;
    };
    // The rows without files show that a missing infile word is reported before any table is
    // looked for. A blank infile is taken as a name here, so its message ends in the separating
    // space plus the two spaces of the name.
    const Case cases[] = {
        {{"@unix2pc"}, {}, "No file to translate!\r\n"},
        {{"@"}, {}, "No file to translate!\r\n"},
        {{"@unix2pc", "gone.txt", "out.txt"}, {"unix2pc.XL", "out.txt"},
         "File not found: gone.txt\r\n"},
        {{"@unix2pc", "in.txt"}, {"in.txt"}, "No translation file found! Program aborted.\r\n"},
        {{"in.txt"}, {"in.txt"}, "No translation file found! Program aborted.\r\n"},
        {{"@unix2pc", "  "}, {"unix2pc.XL"}, "File not found:   \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakePlatform platform;
        for (const std::string& file : c.files) platform.AddFile(file, "");
        const Parsed parsed = Parse(platform, c.arguments);
        EXPECT_EQ(parsed.stop, std::optional<int>(1));
        EXPECT_EQ(platform.out, c.message);
        // Whatever was opened to see if a file exists must be closed again on a stop too.
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(ParseCommandLine, NamesAreCutTo79ButOutfileNeverIs) {
    const std::string longName = std::string(85, 'n');
    FakePlatform platform;
    // Neither file exists, so this also fixes the order: infile is checked before the table.
    Parse(platform, {"@t", longName});
    EXPECT_EQ(platform.out, "File not found: " + longName.substr(0, 79) + "\r\n");

    FakePlatform second;
    second.AddFile("in", "");
    second.AddFile("t.XL", "");
    // One byte over the 79 that fit; the message still shows all 80.
    const std::string longOut = std::string(80, 'o');
    EXPECT_EQ(Parse(second, {"@t", "in", longOut}).stop, std::optional<int>(1));
    EXPECT_EQ(second.out, "Outfile name too long: " + longOut + "\r\n");

    // A derived outfile whose directory part would be cut.
    FakePlatform third;
    // The directory is 69 bytes and the derived name 72, so a derived name can be refused well
    // below 79.
    const std::string directory = std::string(68, 'd') + "/";
    third.AddFile(directory + "f.txt", "");
    third.AddFile("t.XL", "");
    EXPECT_EQ(Parse(third, {"@t", directory + "f.txt"}).stop, std::optional<int>(1));
    EXPECT_EQ(third.out, "Outfile name too long: " + directory + "f.t\r\n");

    // A base name of 77 bytes loses the end of ".XL".
    FakePlatform fourth;
    // 77 bytes and ".XL" make 80, so the last byte goes and the file looked up ends in ".X".
    const std::string base = std::string(77, 'b');
    fourth.AddFile("in", "");
    fourth.AddFile(base + ".X", "");
    const Parsed cut = Parse(fourth, {"@" + base, "in"});
    ASSERT_FALSE(cut.stop.has_value());
    EXPECT_EQ(cut.names.transfile.View(), base + ".X");
}

TEST(ParseCommandLine, FindsTheTableBesideTheProgram) {
    FakePlatform platform;
    platform.programPath = "/opt/mirvo/bin/mirvo";
    platform.AddFile("in.txt", "");
    platform.AddFile("/opt/mirvo/bin/unix2pc.XL", "");
    const Parsed parsed = Parse(platform, {"@unix2pc", "in.txt"});
    ASSERT_FALSE(parsed.stop.has_value());
    EXPECT_EQ(parsed.names.transfile.View(), "/opt/mirvo/bin/unix2pc.XL");
    // The extension still comes from the word as typed, not from the path where the table was
    // found.
    EXPECT_EQ(parsed.names.outfile.View(), "in.uni");
    EXPECT_EQ(platform.out, "");

    // The program's directory goes in front of the whole local name.
    FakePlatform nested;
    nested.programPath = "/p/mirvo";
    nested.AddFile("in.txt", "");
    // Only /p/t/x.XL exists, so a lookup that dropped the t/ would fail.
    nested.AddFile("/p/t/x.XL", "");
    ASSERT_FALSE(Parse(nested, {"@t/x", "in.txt"}).stop.has_value());

    // Without a program path the second name is the first.
    FakePlatform none;
    none.AddFile("in.txt", "");
    EXPECT_EQ(Parse(none, {"@unix2pc", "in.txt"}).stop, std::optional<int>(1));
}

TEST(ParseCommandLine, DirectoriesAreNotFiles) {
    FakePlatform platform;
    platform.directories.insert("dir");
    // With the table in place, only the infile can cause the stop.
    platform.AddFile("unix2pc.XL", "");
    Parse(platform, {"@unix2pc", "dir"});
    EXPECT_EQ(platform.out, "File not found: dir\r\n");
}

TEST(Usage, ScreenIsExact) {
    FakePlatform platform;
    const Parsed parsed = Parse(platform, {});
    // Showing the usage is no failure, hence 0 where the other stops give 1.
    EXPECT_EQ(parsed.stop, std::optional<int>(0));
    EXPECT_EQ(platform.out,
              "Mirvo - table-driven byte translation filter\r\n"
              "\r\n"
              "Usage:\r\n"
              "  MIRVO [@transfile] infile.ext [outfile.ext]\r\n"
              "\r\n"
              "  Translates infile to outfile according to the translation table\r\n"
              "  in the file transfile.XL\r\n"
              "\r\n"
              "  The default transfile is MIRVO in the current directory.\r\n"
              "\r\n"
              "  If an outfile name is not given, outfile will be given the\r\n"
              "  same name as infile with an extension consisting of the first\r\n"
              "  three letters of transfile.\r\n"
              "\r\n"
              "Example:\r\n"
              "  Mirvo @unix2pc model.pas model_u.pas\r\n"
              "  Mirvo @tex story.pct\r\n");
}

}  // namespace
}  // namespace mirvo
