// The built binary end to end: real files in a temporary directory, stdout
// bytes, exit status and outfile bytes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "BuiltProgram.h"
#include "LineEnd.h"

namespace mirvo::testing {
namespace {

#ifdef _WIN32
// Name given to a copy of the binary in tests that need it in a directory of their own. Windows
// starts a program by its .exe name, so the suffix has to be kept there.
const std::string kProgramFile = "mirvo.exe";
#else
const std::string kProgramFile = "mirvo";
#endif

// The sizes sit around the 8192-byte blocks of the reader and writer: nothing, one byte, exactly
// one block, one byte over, and 100000, which is 12 full blocks and a rest of 1696.
TEST(EndToEnd, IdentityCopiesAnyBytes) {
    for (const std::size_t size : {0UL, 1UL, 8192UL, 8193UL, 100000UL}) {
        SCOPED_TRACE(size);
        TempDir dir;
        // A table without lines replaces nothing, so the outfile must equal the infile, whatever
        // the bytes.
        dir.Write("empty.XL", "");
        const std::string input = AllByteValues(size);
        dir.Write("in.bin", input);
        const Outcome o = Mirvo(dir, {"@empty", "in.bin", "out.bin"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Using local translation file.\r\nTranslation succesful!\r\n");
        EXPECT_EQ(dir.Read("out.bin"), input);
    }
}

// No outfile is named here, so the program derives one: the infile's extension gives way to the
// first three letters of the table's name, and model.pas through @unix2pc becomes model.uni.
TEST(EndToEnd, TranslatesThroughATableFile) {
    TempDir dir;
    dir.Write("unix2pc.XL", "^J ^M^J\r\n");
    dir.Write("model.pas", "begin\nend.\n");
    const Outcome o = Mirvo(dir, {"@unix2pc", "model.pas"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.Read("model.uni"), "begin\r\nend.\r\n");
}

TEST(EndToEnd, TableRulesHoldThroughTheBinary) {
    TempDir dir;
    // Each line holds one rule of the table format, and a single infile tries them all at once.
    // The line ends differ on purpose: a CR alone ends a line just as CR LF does.
    dir.Write("rules.XL",
              "a\r\n"         // a removed
              "b  B b  \r\n"  // inner and trailing blanks stay
              "^M\r"          // CR removed, CR line end
              "^@ NUL\r\n"    // 0x00 named by caret
              "e " +
                  std::string(60, 'E') +
                  "\r\n"
                  "\xe9 \\'e\r\n"            // high byte as source
                  "z first\r\nz second\r\n"  // the later line wins
                  "\x1a"
                  "x never\r\n");  // nothing after 0x1A
    // The length 9 is given because the text holds a zero byte, where a plain C string would end.
    // In order: a vanishes, b becomes "B b" with two blanks, c stays, CR vanishes, 0x00 becomes
    // NUL, e becomes 50 of its 60 E's, z takes the later line, 0xE9 becomes \'e, and x stays since
    // its line lies behind 0x1A.
    dir.Write("in", std::string("abc\r\0ez\xe9x", 9));
    const Outcome o = Mirvo(dir, {"@rules", "in", "out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.Read("out"), "B b  cNUL" + std::string(50, 'E') + "second\\'ex");
}

TEST(EndToEnd, UsageScreenAndStopsHaveTheirStatus) {
    TempDir dir;
    Outcome usage = Mirvo(dir, {});
    EXPECT_EQ(usage.status, 0);
    EXPECT_EQ(usage.out.substr(0, 6), "Mirvo ");
    EXPECT_TRUE(usage.out.ends_with("\r\n  Mirvo @tex story.pct\r\n"));
    const Outcome help = Mirvo(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("mirvo - copy a file")) << help.out;
    EXPECT_EQ(Mirvo(dir, {"-h"}).out, help.out);
    for (const char* word : {"--version", "-V"}) {
        const Outcome version = Mirvo(dir, {word});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "mirvo " MIRVO_VERSION EOL);
    }

    // The stops below print their message on standard output and return 1, while the usage, help
    // and version screens above return 0.
    const Outcome noFile = Mirvo(dir, {"@unix2pc"});
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.out, "No file to translate!\r\n");

    // The infile has to be found before the outfile is opened for writing; the other order would
    // empty an existing outfile for a mistyped infile name.
    dir.Write("out.txt", "keep");
    const Outcome missing = Mirvo(dir, {"@unix2pc", "gone.txt", "out.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "File not found: gone.txt\r\n");
    EXPECT_EQ(dir.Read("out.txt"), "keep");

    dir.Write("in.txt", "x");
    const Outcome noTable = Mirvo(dir, {"@nosuch", "in.txt"});
    EXPECT_EQ(noTable.status, 1);
    EXPECT_EQ(noTable.out, "No translation file found! Program aborted.\r\n");
    // in.nos is the name derived from in.txt and @nosuch, so a run without a table must stop
    // before it creates its outfile.
    EXPECT_FALSE(dir.Exists("in.nos"));
}

// The program is copied so that a table can be put beside it, away from the current directory. The
// line "Using local translation file." must then be missing, as it is printed only for a table in
// the current directory.
TEST(EndToEnd, FindsTheTableBesideTheProgram) {
    TempDir programDir;
    TempDir work;
    const std::string copy = programDir / kProgramFile;
    std::filesystem::copy_file(kBinary, copy);
    programDir.Write("up.XL", "a A\r\nb B\r\n");
    work.Write("in.txt", "abc");
    const Outcome o = RunIn(work.Path(), copy, {"@up", "in.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Translation succesful!\r\n");
    EXPECT_EQ(work.Read("in.up"), "ABc");

#ifndef _WIN32
    // Through a symlink the table beside the real file is found.
    TempDir linkDir;
    // linkDir holds no table, so this run succeeds only if the program follows the link to its
    // real place. The outfile is o2 because in.up is left over from the run above.
    std::filesystem::create_symlink(copy, linkDir / "mirvo");
    EXPECT_EQ(RunIn(work.Path(), linkDir / "mirvo", {"@up", "in.txt", "o2"}).status, 0);
    EXPECT_EQ(work.Read("o2"), "ABc");
#endif
}

TEST(EndToEnd, ListsTheTablesARunFindsInItsOrder) {
    TempDir programDir;
    TempDir work;
    const std::string copy = programDir / kProgramFile;
    std::filesystem::copy_file(kBinary, copy);
    programDir.Write("up.XL", "a A\r\n");
    programDir.Write("tab.XL", "^I ^_I\r\n");
    programDir.Write("tables.lst", "up upper-cases a\r\ntab shows tabs\r\n");
    work.Write("up.XL", "a b\r\n");
    work.Write("mine.XL", "");
    // A directory whose name ends in .XL is no table and must not show up in the list.
    std::filesystem::create_directory(work.Path() / "dir.XL");
    // The list shows the resolved path, and a temporary directory may itself lie behind a symlink,
    // hence canonical(). Joining an empty name adds the closing separator. The longest path,
    // beside plus the 6 letters of tab.XL, sets the column width: with two blanks between columns,
    // mine.XL (7 letters) is followed by beside.size() + 1 blanks and up.XL (5) by beside.size() +
    // 3.
    const std::string beside = (std::filesystem::canonical(programDir.Path()) / "").string();
    const Outcome o = RunIn(work.Path(), copy, {"--list"});
    EXPECT_EQ(o.status, 0);
    // tab.XL cannot be read back: "^" and "^I" begin alike, and I stays.
    EXPECT_EQ(o.out, "@mine  mine.XL" + std::string(beside.size() + 1, ' ') +
                         "(reads back)" EOL "@up    up.XL" + std::string(beside.size() + 3, ' ') +
                         "(reads back)" EOL "@tab   " + beside +
                         "tab.XL  shows tabs" EOL "@up    " + beside +
                         "up.XL   upper-cases a (hidden by the one in the "
                         "current directory) (reads back)" EOL);
    EXPECT_EQ(o.err, "");
}

TEST(EndToEnd, ListsEveryShippedTableWithWhatItDoes) {
    TempDir dir;
    const Outcome o = Mirvo(dir, {"--list"});
    EXPECT_EQ(o.status, 0);
    const std::string beside =
        (std::filesystem::canonical(std::filesystem::path(kBinary).parent_path()) / "").string();
    for (const std::string& table : ShippedTables()) {
        SCOPED_TRACE(table);
        const std::string name = table.substr(0, table.size() - 3);
        // The blank after the name keeps @utf437 from matching the line of @utf437g.
        const std::size_t at = o.out.find("@" + name + " ");
        ASSERT_NE(at, std::string::npos) << o.out;
        const std::string line = o.out.substr(at, o.out.find(EOL, at) - at);
        const std::size_t file = line.find(beside + table + "  ");
        ASSERT_NE(file, std::string::npos) << line;
        EXPECT_GT(line.size(), file + beside.size() + table.size() + 2) << "a description";
    }
}

// With no CR in the whole file each LF ends a line. Once a CR LF occurs, an LF alone counts as a
// byte of its line instead, and --show warns of it; here standard error stays empty.
TEST(EndToEnd, ATableWithLfLineEndsAndNoCrIsReadByItsLines) {
    TempDir dir;
    dir.Write("t.XL", "a b\nc d\n");
    dir.Write("in", "ac");
    const Outcome o = Mirvo(dir, {"@t", "in", "out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Using local translation file.\r\nTranslation succesful!\r\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.Read("out"), "bd");
}

TEST(EndToEnd, ANearMissOfAShippedTableIsAnswered) {
    TempDir dir;
    dir.Write("DOS.TXT", "x");
    for (const char* table : {"@utf437.XL"}) {
        SCOPED_TRACE(table);
        const Outcome o = Mirvo(dir, {table, "DOS.TXT"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "No translation file found! Program aborted.\r\n");
        // table + 1 skips the @. The program adds .XL to the word as given, so it looks for
        // utf437.XL.XL.
        EXPECT_TRUE(o.err.starts_with(std::string("Looked for ") + (table + 1) +
                                      ".XL in the current directory, in "))
            << o.err;
        EXPECT_TRUE(o.err.ends_with(" (beside the program): did you mean @utf437?" EOL)) << o.err;
    }
}

TEST(EndToEnd, TheNamesIconvGivesTakeTheShippedTables) {
    TempDir dir;
    // These bytes tell the tables apart: 0x80 is the euro sign in @utf1252 but a C1 control in
    // @utf8859-1, and 0xE9 differs between @utf437 and @utf850.
    dir.Write("in", "\x80\xa4\xe9\xfe");
    struct Case {
        std::string name, table;
    };
    const Case cases[] = {
        {"@cp437", "@utf437"},         {"@IBM437", "@utf437"},    {"@UTF437", "@utf437"},
        {"@windows-1252", "@utf1252"}, {"@latin1", "@utf8859-1"}, {"@ISO-8859-1", "@utf8859-1"},
        {"@koi8-r", "@utfkoi8r"},      {"@macintosh", "@utfmac"}, {"@CP850", "@utf850"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected = Mirvo(dir, {"-q", c.table, "in", "-"});
        // Without this check two runs that both fail with the same output would compare as equal.
        ASSERT_EQ(expected.status, 0);
        const Outcome o = Mirvo(dir, {"-q", c.name, "in", "-"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, expected.out);
        EXPECT_EQ(o.err, "");
    }
}

TEST(EndToEnd, ATableFileOfMoreThanOneMegabyteIsRefusedInEveryMode) {
    TempDir dir;
    dir.Write("big.XL", "a A\r\n");
    // Sparse where the system allows: the run must stop reading it early.
    std::filesystem::resize_file(dir.Path() / "big.XL", (std::uintmax_t{1} << 20) + 1);
    // The limit itself is still allowed: 1048576 bytes load, 1048577 do not. resize_file pads with
    // zero bytes, and the infile has none, so only the rule for a can show in the result.
    dir.Write("exact.XL", "a A\r\n");
    std::filesystem::resize_file(dir.Path() / "exact.XL", std::uintmax_t{1} << 20);
    dir.Write("f", "abc\n");
    const std::vector<std::vector<std::string>> modes = {
        {"@big", "f", "out"},     {"--show", "@big"},  {"-i", "@big", "f"},
        {"--check", "@big", "f"}, {"--check", "@big"}, {"-q", "@big", "f", "-"}};
    for (const std::vector<std::string>& words : modes) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        const Outcome o = Mirvo(dir, words);
        EXPECT_NE(o.status, 0);
        // The modes differ in which stream carries the message and in whether the local-file line
        // comes first, so both streams are joined and that line is cut off before comparing.
        std::string said = o.out + o.err;
        const std::string local = "Using local translation file.\r\n";
        if (said.starts_with(local)) said.erase(0, local.size());
        EXPECT_EQ(said, "Translation file too large: big.XL" EOL);
        EXPECT_EQ(dir.Read("f"), "abc\n");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
    }
    const Outcome exact = Mirvo(dir, {"-q", "@exact", "f", "out"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(dir.Read("out"), "Abc\n");
}

TEST(EndToEnd, SwappedWordsCreateNoFileNamedLikeATable) {
    TempDir dir;
    dir.Write("DOS.TXT", "x");
    const Outcome swapped = Mirvo(dir, {"DOS.TXT", "@utf437"});
    EXPECT_EQ(swapped.status, 1);
    EXPECT_EQ(swapped.out,
              "Only the first word can name a table: @utf437 (a file of that name is "
              "./@utf437)" EOL);
    EXPECT_FALSE(dir.Exists("@utf437"));
    EXPECT_FALSE(dir.Exists("DOS.XLT"));
    // With ./ in front the word no longer starts with @ and is taken as a plain file name. No
    // table is named, and the x arrives unchanged.
    const Outcome named = Mirvo(dir, {"DOS.TXT", "./@utf437"});
    EXPECT_EQ(named.status, 0) << named.out;
    EXPECT_EQ(dir.Read("@utf437"), "x");
}

// Reading must not ask for write access to either file. The table's only line has no line end and
// still counts.
TEST(EndToEnd, AReadOnlyInfileAndTableAreFound) {
    TempDir dir;
    dir.Write("t.XL", "a A");
    dir.Write("in", "abc");
    // On Windows this sets the read-only attribute.
    for (const char* name : {"t.XL", "in"}) {
        std::filesystem::permissions(dir.Path() / name, std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    }
    const Outcome o = Mirvo(dir, {"@t", "in", "out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.Read("out"), "Abc");
}

#ifndef _WIN32
TEST(EndToEnd, AFifoIsAFineInfile) {
    TempDir dir;
    dir.Write("t.XL", "x X");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The shell's printf waits in the background until the program opens the FIFO. A FIFO has no
    // size to ask for and cannot be rewound, so the infile has to be read in one forward pass.
    const Outcome o = RunIn(dir.Path(), "/bin/sh",
                            {"-c", "printf 'xyx' > fifo & exec " + kBinary + " @t fifo out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.Read("out"), "XyX");
}
#endif

}  // namespace
}  // namespace mirvo::testing
