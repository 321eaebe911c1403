// The command line: the words settle the names without a look at any file
// (outfile derivation, the word rules and their stops), then the look-up
// finds infile and the table and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "LineEnd.h"
#include "run/CommandLine.h"
#include "run/FindFiles.h"
#include "run/HelpText.h"
#include "run/Options.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

// Each call replaces what the one before it kept, so a Settled that still views its words must be
// read before the next call.
Settled Settle(const std::vector<std::string>& arguments, NameStore& store) {
    static std::vector<std::string> kept;  // the views must outlive the call
    kept = arguments;
    std::vector<std::string_view> words(kept.begin(), kept.end());
    return SettleNames(words, store);
}

TEST(CommandWords, EveryArgumentIsAWordAsDelivered) {
    // The first entry is the program's own name, which argv carries in front of the arguments. In
    // "\x01x" the escape ends before the x, since x is no hexadecimal digit, so that word is two
    // bytes long.
    const char* argv[] = {"mirvo", "", " \t", "@tex", " a b ", "\x01x"};
    const Words words(6, argv);
    // The count 6 includes the program's name, so five words remain and words[0] is argv[1].
    ASSERT_EQ(words.size(), 5U);
    EXPECT_EQ(words[4], "\x01x");
    EXPECT_EQ(words[0], "");
    EXPECT_EQ(words[1], " \t");
    EXPECT_EQ(words[2], "@tex");
    EXPECT_EQ(words[3], " a b ");
}

TEST(SettleNames, DerivesOutfileFromInfileAndTableName) {
    // The names a command line must give: infile as typed, outfile derived from it, and the
    // table's name with .XL added.
    struct Case {
        std::vector<std::string> arguments;
        std::string infile, outfile, table;
    };
    const std::string longDirectory = std::string(300, 'd') + "/";
    // For "@unix2pc model.pas" the @ goes, "uni" takes the place of "pas", and the table is
    // unix2pc.XL. The name in front of the extension ends at its first dot, as "a.b.c" gives
    // "a.uni", and holds at most eight bytes: "verylongname" gives "verylong", and of three-byte
    // characters two fit, six bytes, since a third would end at nine. Dots in the directory part
    // don't count. A table called exactly MIRVO, typed or by default, gives XLT, while the
    // lower-case name gives plain "mir".
    const Case cases[] = {
        {{"@unix2pc", "model.pas"}, "model.pas", "model.uni", "unix2pc.XL"},
        {{"@tex", "story.pct"}, "story.pct", "story.tex", "tex.XL"},
        {{"@MIRVO", "a.txt"}, "a.txt", "a.XLT", "MIRVO.XL"},
        {{"@mirvo", "a.txt"}, "a.txt", "a.mir", "mirvo.XL"},
        {{"@ab", "x.txt"}, "x.txt", "x.ab", "ab.XL"},
        {{"@", "x.txt"}, "x.txt", "x.", ".XL"},
        {{"@@x", "in.txt"}, "in.txt", "in.@x", "@x.XL"},
        // The extension comes from the table's name without its drive and directory.
        {{"@D:\\T\\unix2pc", "model.pas"}, "model.pas", "model.uni", "D:\\T\\unix2pc.XL"},
        {{"@C:\\t\\unix2pc", "D:\\x\\model.pas"},
         "D:\\x\\model.pas",
         "D:\\x\\model.uni",
         "C:\\t\\unix2pc.XL"},
        {{"@tables/tex", "story.pct"}, "story.pct", "story.tex", "tables/tex.XL"},
        {{"@../MIRVO", "a.txt"}, "a.txt", "a.XLT", "../MIRVO.XL"},
        {{"@dir/", "a.txt"}, "a.txt", "a.", "dir/.XL"},
        {{"@unix2pc", "D:\\TEXTS\\verylongname.txt"},
         "D:\\TEXTS\\verylongname.txt",
         "D:\\TEXTS\\verylong.uni",
         "unix2pc.XL"},
        {{"@unix2pc", "..\\old.src\\readme"},
         "..\\old.src\\readme",
         "..\\old.src\\readme.uni",
         "unix2pc.XL"},
        {{"@unix2pc", "a.b.c"}, "a.b.c", "a.uni", "unix2pc.XL"},
        {{"@unix2pc", "../docs/model.pas"}, "../docs/model.pas", "../docs/model.uni", "unix2pc.XL"},
        {{"doc.txt"}, "doc.txt", "doc.XLT", "MIRVO.XL"},
        // Three letters of a UTF-8 name, whatever their bytes; bytes of others.
        {{"@таблица", "a.txt"}, "a.txt", "a.таб", "таблица.XL"},
        {{"@日本語表", "a.txt"}, "a.txt", "a.日本語", "日本語表.XL"},
        {{"@é\U0001F600x", "a.txt"}, "a.txt", "a.é\U0001F600x", "é\U0001F600x.XL"},
        {{"@\xe9t\xe9", "a.txt"}, "a.txt", "a.\xe9t\xe9", "\xe9t\xe9.XL"},
        {{"@\xe9t\xe9s", "a.txt"}, "a.txt", "a.\xe9t\xe9", "\xe9t\xe9s.XL"},
        {{"model.pas", "./@tex"}, "model.pas", "./@tex", "MIRVO.XL"},
        // Whole names: a long directory part stays whole.
        {{"@unix2pc", longDirectory + "file.txt"},
         longDirectory + "file.txt",
         longDirectory + "file.uni",
         "unix2pc.XL"},
        {{"@" + std::string(78, 'b'), "in"}, "in", "in.bbb", std::string(78, 'b') + ".XL"},
        // A UTF-8 name part is cut at a whole character; a table name gives three letters.
        {{"@unix2pc", "日本語のファイル.txt"}, "日本語のファイル.txt", "日本.uni", "unix2pc.XL"},
        {{"@unix2pc", "ab日本.txt"}, "ab日本.txt", "ab日本.uni", "unix2pc.XL"},
        {{"@aé", "x.txt"}, "x.txt", "x.aé", "aé.XL"},
        {{"@abé", "x.txt"}, "x.txt", "x.abé", "abé.XL"},
        {{"@unix2pc", "abcdefg\xff\xfe.txt"},
         "abcdefg\xff\xfe.txt",
         "abcdefg\xff.uni",
         "unix2pc.XL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        // One store serves all the cases, so a name left over from the case before would show as a
        // wrong name here.
        static NameStore store;
        const Settled settled = Settle(c.arguments, store);
        // A stop ends the whole test at this case, because the names are only worth comparing when
        // the words settled.
        ASSERT_EQ(settled.stop, CommandStop::None);
        EXPECT_EQ(settled.names.infile.name, c.infile);
        EXPECT_FALSE(settled.names.infile.isStandardStream);
        EXPECT_EQ(settled.names.outfile.name, c.outfile);
        EXPECT_FALSE(settled.names.outfile.isStandardStream);
        EXPECT_EQ(settled.names.transfile, c.table);
    }
}

TEST(SettleNames, DashIsAStandardStream) {
    struct Case {
        std::vector<std::string> arguments;
        bool inStandard, outStandard;
        std::string outfile;
    };
    // Only a word that is exactly "-" stands for a stream. With "-" as infile and no outfile, the
    // outfile is "-" as well, and no extension is derived. A word like "-x" goes through the
    // ordinary derivation and gives "-x.t".
    const Case cases[] = {
        {{"@t", "-"}, true, true, "-"},  // a filter
        {{"@t", "-", "out"}, true, false, "out"},
        {{"@t", "in", "-"}, false, true, "-"},
        {{"-", "-"}, true, true, "-"},
        {{"@t", "./-"}, false, false, "./-.t"},  // a file named "-" stays reachable
        {{"@t", "-x"}, false, false, "-x.t"},    // as does one that starts with it
    };
    for (const Case& c : cases) {
        // Each case needs at least two words, or this index would run past the end.
        SCOPED_TRACE(c.arguments[1]);
        static NameStore store;
        const Settled settled = Settle(c.arguments, store);
        ASSERT_EQ(settled.stop, CommandStop::None);
        EXPECT_EQ(settled.names.infile.isStandardStream, c.inStandard);
        EXPECT_EQ(settled.names.outfile.isStandardStream, c.outStandard);
        EXPECT_EQ(settled.names.outfile.name, c.outfile);
    }
}

TEST(SettleNames, WordRules) {
    struct Case {
        std::vector<std::string> arguments;
        CommandStop stop;
        // For LateTable and OptionsFirst it is the word that broke the rule instead. A word too
        // many may itself be empty, so an empty text here does not show that there was none.
        std::string extra;  // the first word too many
    };
    // Some cases break two rules and so fix which one is reported. In "@t in @out x" the fourth
    // word counts before the late table, so the stop is TooMany with "x". In "@t a b -q" the
    // option word counts before the number of words, so it is OptionsFirst. A leading table word
    // makes room for three words in all; without one there is room for two. After --show a table
    // word is not late.
    const Case cases[] = {
        {{}, CommandStop::Usage, ""},
        {{"--help"}, CommandStop::Help, ""},
        {{"-h"}, CommandStop::Help, ""},
        {{"--version"}, CommandStop::Version, ""},
        {{"-V"}, CommandStop::Version, ""},
        {{"--list"}, CommandStop::List, ""},
        {{"--help", "x"}, CommandStop::TooMany, "x"},
        {{"-h", "@t"}, CommandStop::TooMany, "@t"},
        {{"--version", ""}, CommandStop::TooMany, ""},
        {{"--list", "@t"}, CommandStop::TooMany, "@t"},
        // Only the first word names a table: swapped words create no file
        // named like one.
        {{"DOS.TXT", "@utf437"}, CommandStop::LateTable, "@utf437"},
        {{"@utf437", "@in"}, CommandStop::LateTable, "@in"},
        {{"@t", "in", "@out"}, CommandStop::LateTable, "@out"},
        {{"in", "@"}, CommandStop::LateTable, "@"},
        {{"@t", "in", "@out", "x"}, CommandStop::TooMany, "x"},
        {{"in", "./@out"}, CommandStop::None, ""},
        {{"@t", "in", "a@b"}, CommandStop::None, ""},
        {{"@unix2pc"}, CommandStop::NoInfile, ""},
        {{"@"}, CommandStop::NoInfile, ""},
        {{"@unix2pc", "a.txt", "b.txt", "c.txt"}, CommandStop::TooMany, "c.txt"},
        {{"a.txt", "b.txt", "c.txt"}, CommandStop::TooMany, "c.txt"},
        {{"a.txt", "b.txt", ""}, CommandStop::TooMany, ""},
        // Every word counts, the empty and blank ones too: they name no file,
        // but they hold their place.
        {{""}, CommandStop::None, ""},
        {{" "}, CommandStop::None, ""},
        {{"@t", "", "report.txt"}, CommandStop::None, ""},
        // An option word after the first word was meant as an option: no
        // file of that name is read or made.
        {{"x", "--help"}, CommandStop::OptionsFirst, "--help"},
        {{"x", "-h"}, CommandStop::OptionsFirst, "-h"},
        {{"@unix2pc", "a.txt", "-q"}, CommandStop::OptionsFirst, "-q"},
        {{"@t", "-i", "out"}, CommandStop::OptionsFirst, "-i"},
        {{"@t", "a", "--keep-date"}, CommandStop::OptionsFirst, "--keep-date"},
        {{"a", "-qk"}, CommandStop::OptionsFirst, "-qk"},
        {{"@t", "a", "b", "-q"}, CommandStop::OptionsFirst, "-q"},
        {{"--show", "--list"}, CommandStop::OptionsFirst, "--list"},
        {{"a", "-x"}, CommandStop::None, ""},
        {{"a", "./-q"}, CommandStop::None, ""},
        {{"-H"}, CommandStop::None, ""},
        {{"--show", "@t"}, CommandStop::None, ""},
    };
    for (const Case& c : cases) {
        // The first case has no words, and back() on an empty vector is undefined.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
        NameStore store;
        const Settled settled = Settle(c.arguments, store);
        EXPECT_EQ(settled.stop, c.stop);
        EXPECT_EQ(settled.extra, c.extra);
    }
    // After "--" they are files' names.
    {
        NameStore store;
        const std::vector<std::string_view> words = {"@t", "a", "-q"};
        // The third argument says that the options have ended, so "-q" passes as a name; in the
        // cases above, the same word in the same place stops with OptionsFirst.
        EXPECT_EQ(SettleNames(words, store, true).stop, CommandStop::None);
    }
    NameStore store;
    // If the empty word were dropped, report.txt would move up one place and be read as infile,
    // though the user gave it as outfile.
    const Settled empty = Settle({"@t", "", "report.txt"}, store);
    EXPECT_EQ(empty.names.infile.name, "");
    EXPECT_EQ(empty.names.outfile.name, "report.txt");
}

// The look-up as the run takes it: the step, reported.
struct Found {
    bool goesOn = false;
    // Starts at a value no case expects, so a status that was not filled in can't pass for a real
    // one.
    int status = -1;
    RunNames names;
};

// Takes the steps in the order they depend on each other: the words settle the names, then the
// standard streams are recognised, and only then is the Reporter made, because it must know
// whether outfile is standard output before it writes its first message.
Found Find(FakePlatform& platform, const std::vector<std::string>& arguments) {
    // Static, as is the next one, so that both still exist when the caller reads found.names. The
    // next call uses them again, so a Found should be read before then.
    static NameStore store;
    static TableFiles shipped;
    Settled settled = Settle(arguments, store);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a Found.
    EXPECT_EQ(settled.stop, CommandStop::None);
    FindStandardStreams(platform, settled.names);
    Reporter report(platform, settled.names.outfile.isStandardStream);
    Found found;
    // A missing infile ends the look-up before the table is looked for, so nothing is said about a
    // table in that case.
    found.goesOn = report.Take(FindInfile(platform, settled.names.infile)) &&
                   report.Take(FindTable(platform, settled.names, store, shipped));
    found.status = report.Status();
    // Copied after the look-up, because finding the table beside the program changes the table's
    // name.
    found.names = settled.names;
    return found;
}

TEST(FindFiles, Stops) {
    // The files are those that exist on the platform, and the message is all that standard output
    // may hold.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        std::string message;
    };
    // The first case has its table in place, yet expects no word about it, as infile is checked
    // first. In the fourth a file of two blanks does exist and is still not found: a blank name
    // names no file.
    const Case cases[] = {
        {{"@unix2pc", "gone.txt", "out.txt"},
         {"unix2pc.XL", "out.txt"},
         "File not found: gone.txt\r\n"},
        {{"@unix2pc", "in.txt"}, {"in.txt"}, "No translation file found! Program aborted.\r\n"},
        {{"in.txt"}, {"in.txt"}, "No translation file found! Program aborted.\r\n"},
        {{"@unix2pc", "  "}, {"unix2pc.XL", "  "}, "File not found:   \r\n"},
        {{"@t", "", "report.txt"}, {"t.XL", "report.txt"}, "File not found: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakePlatform platform;
        // Empty contents are enough, since the look-up asks whether a file is there and not what
        // it holds.
        for (const std::string& file : c.files) platform.AddFile(file, "");
        const Found found = Find(platform, c.arguments);
        EXPECT_FALSE(found.goesOn);
        EXPECT_EQ(found.status, 1);
        EXPECT_EQ(platform.out, c.message);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(FindFiles, FindsTheTableLocallyOrBesideTheProgram) {
    FakePlatform local;
    local.AddFile("in.txt", "");
    local.AddFile("unix2pc.XL", "");
    EXPECT_TRUE(Find(local, {"@unix2pc", "in.txt"}).goesOn);
    EXPECT_EQ(local.out, "Using local translation file.\r\n");

    FakePlatform platform;
    // The directory is 100 characters long, so a path cut at a short fixed length would fail the
    // comparison below.
    const std::string deep = "/opt/" + std::string(80, 'p') + "/libexec/mirvo/";
    platform.programPath = deep + "mirvo";
    platform.AddFile("in.txt", "");
    platform.AddFile(deep + "unix2pc.XL", "");
    const Found found = Find(platform, {"@unix2pc", "in.txt"});
    ASSERT_TRUE(found.goesOn);
    EXPECT_EQ(found.names.transfile, deep + "unix2pc.XL");
    // The extension still comes from the table as typed, wherever the table was found.
    EXPECT_EQ(found.names.outfile.name, "in.uni");
    // Only a local table is announced; one from the program's directory is used silently.
    EXPECT_EQ(platform.out, "");

    // The program's directory goes in front of the whole local name.
    FakePlatform nested;
    // The directory "/p/" and the name "t/x.XL" give "/p/t/x.XL"; the name keeps its own
    // directory.
    nested.programPath = "/p/mirvo";
    nested.AddFile("in.txt", "");
    nested.AddFile("/p/t/x.XL", "");
    EXPECT_TRUE(Find(nested, {"@t/x", "in.txt"}).goesOn);

    // Without a program path the second name is the first.
    FakePlatform none;
    // With infile present, only the missing table can stop this look-up.
    none.AddFile("in.txt", "");
    EXPECT_FALSE(Find(none, {"@unix2pc", "in.txt"}).goesOn);
}

TEST(FindFiles, DirectoriesAreNotFiles) {
    FakePlatform platform;
    platform.directories.insert("dir");
    // The table is there, so the stop can come only from infile being a directory.
    platform.AddFile("unix2pc.XL", "");
    EXPECT_FALSE(Find(platform, {"@unix2pc", "dir"}).goesOn);
    EXPECT_EQ(platform.out, "File not found: dir\r\n");
}

TEST(FindFiles, NamesOfTheStandardStreamsAreTheStreams) {
    FakePlatform platform;
    platform.AddFile("t.XL", "");
    platform.AddFile("log", "");
    platform.links["/dev/stdin"] = "<stdin>";
    platform.standardOutputFile = "log";  // as with >> log
    // Neither word is "-", so both flags below come from what the names lead to on the platform:
    // infile through a link, outfile by being the file that standard output already writes to.
    const Found found = Find(platform, {"@t", "/dev/stdin", "log"});
    ASSERT_TRUE(found.goesOn);
    EXPECT_TRUE(found.names.infile.isStandardStream);
    EXPECT_TRUE(found.names.outfile.isStandardStream);
    // With outfile on standard output, every message goes to standard error.
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, "Using local translation file.\r\n");
}

TEST(Messages, ControlBytesOfNamesAreShownEscaped) {
    struct Case {
        std::string name, shown;
    };
    // A control byte below 0x20 is shown as ^ and the character 0x40 above it: 0x1B gives ^[ and
    // 0x0D gives ^M. 0x7F gives ^?. Bytes from 0x80 to 0x9F become \x and two capital hexadecimal
    // digits unless they continue a whole character, so 0x82 stays within E2 82 AC but is escaped
    // when AC is missing. The nul case passes its length, or the string would end before the zero
    // byte. The literal before "2J" is split because the escape would otherwise take in the 2 as a
    // digit.
    const Case cases[] = {
        {"x\x1b[2Jy", "x^[[2Jy"},
        {"a\r\nTranslation succesful!", "a^M^JTranslation succesful!"},
        {"del\x7f", "del^?"},
        {std::string("nul\0", 4), "nul^@"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays readable
        // C1 controls in UTF-8, first and last, and the first character past them.
        {"a\xc2\x9b"
         "2J",
         "a\\xC2\\x9B2J"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9F\xc2\xa0"},
        // Stray bytes 0x80 to 0x9F, and one past; continuation bytes of a
        // whole character stay.
        {"\x9b\x80\x9f\xa0", "\\x9B\\x80\\x9F\xa0"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xe2\x82", "\xe2\\x82"},  // a character cut short
        {"\xc0\x9b", "\xc0\\x9B"},  // an overlong CSI
        {"\xc2\x7f", "\xc2^?"},
        {std::string(3000, 'n'), std::string(3000, 'n')},
    };
    for (const Case& c : cases) {
        // Cut to 20 bytes so that the name of 3000 letters does not fill the trace.
        SCOPED_TRACE(c.shown.substr(0, 20));
        FakePlatform platform;
        // Only the name's control bytes are escaped. The line's own CR LF is written as it is,
        // while a CR LF within the name shows as ^M^J, so a name can't begin a line that looks
        // like a message of the program.
        EXPECT_TRUE(Messages(platform, false).FormatLine({"File not found: ", c.name}));
        EXPECT_EQ(platform.out, "File not found: " + c.shown + "\r\n");
    }
}

TEST(Messages, OriginalLinesEndInCrLfAndOthersAsTheSystemsDo) {
    FakePlatform platform;
    // FormatLine ends its line in CR LF on every system and Line in the system's own line end. The
    // flag picks the stream: false for standard output, true for standard error.
    EXPECT_TRUE(Messages(platform, false).FormatLine({"Translation succesful!"}));
    EXPECT_TRUE(Messages(platform, false).Line({"a: no byte would change"}));
    EXPECT_TRUE(Messages(platform, true).Line({"Warning: w"}));
    EXPECT_EQ(platform.out, "Translation succesful!\r\na: no byte would change" EOL);
    EXPECT_EQ(platform.err, "Warning: w" EOL);
}

TEST(Usage, ScreenIsExact) {
    std::string screen;
    // The lines come without their ends, so the blank ones still count as lines and each adds a
    // newline of its own to the screen.
    for (const std::string_view line : UsageLines()) screen += std::string(line) + "\n";
    EXPECT_EQ(screen,
              "Mirvo - table-driven byte translation filter\n"
              "\n"
              "Usage:\n"
              "  MIRVO [@transfile] infile.ext [outfile.ext]\n"
              "\n"
              "  Translates infile to outfile according to the translation table\n"
              "  in the file transfile.XL\n"
              "\n"
              "  The default transfile is MIRVO in the current directory.\n"
              "\n"
              "  If an outfile name is not given, outfile will be given the\n"
              "  same name as infile with an extension consisting of the first\n"
              "  three letters of transfile.\n"
              "\n"
              "Example:\n"
              "  Mirvo @unix2pc model.pas model_u.pas\n"
              "  Mirvo @tex story.pct\n");
}

}  // namespace
}  // namespace mirvo
