// The whole run over the fake platform: its last line, where its messages go
// and its exit status, for success, the command's own stops and each kind of
// file failure.
#include "run/Run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeRun.h"
#include "LineEnd.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;
using testing::RunMirvo;

// The table writes control bytes in caret notation, so LF becomes CR LF. The outfile's extension
// is the first three letters of the table's name, unix2pc giving a.uni.
TEST(Run, TranslatesAndReportsSuccess) {
    FakePlatform platform;
    platform.AddFile("unix2pc.XL", "^J ^M^J\r\n");
    platform.AddFile("a.txt", "one\ntwo\n");
    EXPECT_EQ(RunMirvo(platform, {"@unix2pc", "a.txt"}), 0);
    EXPECT_EQ(platform.Contents("a.uni"), "one\r\ntwo\r\n");
    EXPECT_EQ(platform.out, "Using local translation file.\r\nTranslation succesful!\r\n");
}

// What a plain run asks of its files, each once where once tells enough:
// an ask made twice (a name looked at again, the table opened again) is a
// system call more in every run.
TEST(Run, APlainRunAsksOfItsFilesOnlyWhatItNeeds) {
    // Both cases run the same translation and differ in where the table lies, which shows what the
    // search for it adds.
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        std::string table;  // where the table is
        std::vector<std::string> asked;
    };
    // The part both cases share, from the opening of infile on. The two names are compared again
    // once infile is open and before outfile is created, since creating it empties a file that is
    // there.
    const std::vector<std::string> pass = {"open in",    "same in out", "create out",
                                           "device out", "size in",     "read in",
                                           "read in",    "close in",    "close out"};
    // Takes its list by value, so each case gets a list of its own with the shared steps added at
    // the end.
    const auto with = [&](std::vector<std::string> before) {
        before.insert(before.end(), pass.begin(), pass.end());
        return before;
    };
    // The table beside the program costs one ask more: t.XL is looked for in the current directory
    // first. The names are compared before infile is opened, and outfile is compared with the
    // table as well as with infile.
    const Case cases[] = {
        {"the table in the current directory",
         {"@t", "in", "out"},
         "t.XL",
         with({"is-in in", "is-out out", "probe in", "table t.XL", "open t.XL", "read t.XL",
               "close t.XL", "same t.XL out", "same in out"})},
        {"the table beside the program",
         {"@t", "in", "out"},
         "/bin/t.XL",
         with({"is-in in", "is-out out", "probe in", "table t.XL", "table /bin/t.XL",
               "open /bin/t.XL", "read /bin/t.XL", "close /bin/t.XL", "same /bin/t.XL out",
               "same in out"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.programPath = "/bin/mirvo";
        // With sizes told the table takes a single read. In the failure test below, which leaves
        // this off, the table takes two, and infile's first read is the third of the run.
        platform.tellsSizes = true;
        platform.AddFile(c.table, "a A\r\n");
        platform.AddFile("in", "abc");
        EXPECT_EQ(RunMirvo(platform, c.words), 0);
        EXPECT_EQ(platform.Contents("out"), "Abc");
        // The whole list is compared, so an ask that is added, repeated or moved fails the test
        // even when the translation is right.
        EXPECT_EQ(platform.asked, c.asked);
    }
}

// The option takes the place of the @ word, so a later word that begins with @ is an ordinary file
// name. A first file word with @ is refused rather than guessed at, since it could be meant as a
// second table.
TEST(Run, TheTableOptionNamesTheTableAndLeavesLaterWordsFiles) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        int status;
        std::string out, err;
        // Both are empty where the run stops before it writes; the contents are then not looked
        // at.
        std::string file, translated;  // a file the run writes, and what it holds
    };
    const std::string local = "Using local translation file.\r\n";
    const std::string done = "Translation succesful!\r\n";
    const std::string twice = "Only one of -t and @ can name the table: ";
    // The -k case stops over the missing -i, which shows that the options after the table's name
    // are still read. In place, the line about the local table goes to standard error and no
    // success line follows.
    const Case cases[] = {
        {"-t", {"-t", "t", "in", "out"}, 0, local + done, "", "out", "Ybz"},
        {"--table", {"--table", "t", "in"}, 0, local + done, "", "in.t", "Ybz"},
        {"an @ word after the first is a file",
         {"-t", "t", "in", "@out"},
         0,
         local + done,
         "",
         "@out",
         "Ybz"},
        {"among other options",
         {"-q", "-t", "t", "-k", "in", "out"},
         1,
         "",
         "-k (--keep-date) needs -i (--in-place): it keeps the dates of files translated in "
         "place." EOL,
         "",
         ""},
        {"in place", {"-i", "-t", "t", "in", "@in"}, 0, "", local, "@in", "Yz"},
        {"after the first word",
         {"in", "-t", "t"},
         1,
         "Options come first: -t (a file of that name is ./-t or follows --)" EOL,
         "",
         "",
         ""},
        {"last, without its name",
         {"-q", "-t"},
         1,
         "",
         "-t (--table) needs the name of a table after it." EOL,
         "",
         ""},
        {"with @ at the front of its name", {"-t", "@t", "in"}, 1, "", twice + "@t" EOL, "", ""},
        {"with an @ word first", {"-t", "t", "@in", "x"}, 1, "", twice + "@in" EOL, "", ""},
        {"with an @ word first, in place",
         {"-i", "-t", "t", "@in"},
         1,
         "",
         twice + "@in" EOL,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        // The table changes both x and @, so xb@ becomes Ybz and x@ becomes Yz: the result tells
        // which of the two infiles was read.
        platform.AddFile("t.XL", "x Y\r\n@ z\r\n");
        platform.AddFile("in", "xb@");
        platform.AddFile("@in", "x@");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        if (!c.file.empty()) {
            EXPECT_EQ(platform.Contents(c.file), c.translated);
        }
    }
}

// A system whose files have streams beside their bytes, NAME:STREAM: an
// outfile derived from a stream's name would be another stream of the same
// file, out of sight, so none is derived; a given outfile is written.
TEST(Run, NoOutfileIsDerivedFromAStream) {
    // Stands for such a system by taking each name with a colon in it as a stream.
    struct Streams : FakePlatform {
        bool IsAlternateStream(std::string_view name) override {
            return name.find(':') != std::string_view::npos;
        }
    };
    Streams platform;
    platform.AddFile("t.XL", "a A\r\n");
    platform.AddFile("f:s", "abc");
    EXPECT_EQ(RunMirvo(platform, {"@t", "f:s"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\n"
              "No outfile can be derived from an alternate data stream: give outfile" EOL);
    // The table and the stream are still the only files, so the refused run created nothing.
    EXPECT_EQ(platform.files.size(), 2u);
    EXPECT_EQ(RunMirvo(platform, {"@t", "f:s", "out"}), 0);
    EXPECT_EQ(platform.Contents("out"), "Abc");
}

// Each of these runs ends before a translation starts, and its line goes to standard output even
// when the status is 1.
TEST(Run, CommandStopsWriteTheirLineAndStatus) {
    struct Case {
        std::vector<std::string_view> words;
        std::string out;
        int status;
    };
    // The escape byte in the last argument comes out as ^[, so a control byte in a name does not
    // reach the terminal as it is. The @ word is refused in second and in third place alike.
    const Case cases[] = {
        {{"--version"}, "mirvo " MIRVO_VERSION EOL, 0},
        {{"@t"}, "No file to translate!\r\n", 1},
        {{"@t", "a", "b", "c\x1b"}, "Too many arguments: c^[" EOL, 1},
        {{"a", "@t"},
         "Only the first word can name a table: @t (a file of that name is ./@t)" EOL,
         1},
        {{"@t", "a", "@b"},
         "Only the first word can name a table: @b (a file of that name is ./@b)" EOL,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        FakePlatform platform;
        platform.AddFile("t.XL", "");
        platform.AddFile("a", "");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.files.size(), 2U) << "nothing created";
    }
    // A run without words is no error: it shows its own screen, told from that of --help by the
    // capital letter it begins with, and ends with status 0.
    FakePlatform usage;
    EXPECT_EQ(RunMirvo(usage, {}), 0);
    EXPECT_TRUE(usage.out.starts_with("Mirvo - ")) << usage.out;
    for (const std::string_view word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        FakePlatform help;
        EXPECT_EQ(RunMirvo(help, {word}), 0);
        EXPECT_TRUE(help.out.starts_with("mirvo - ")) << help.out;
        EXPECT_NE(help.out.find("mirvo --list "), std::string::npos);
        // It ends with where the manual is, which differs on Windows.
        EXPECT_NE(help.out.find(EOL "See mirvo"), std::string::npos);
        EXPECT_TRUE(help.out.ends_with("the exit status." EOL));
        EXPECT_EQ(help.err, "");
    }
    FakePlatform version;
    EXPECT_EQ(RunMirvo(version, {"-V"}), 0);
    EXPECT_EQ(version.out, "mirvo " MIRVO_VERSION EOL);
}

// Hints on standard error that leave the messages as they are.
TEST(Run, HintsGoToStandardError) {
    // The message on standard output stays exactly as it is in a run without the hint, so a script
    // that compares it sees no difference.
    FakePlatform noFile;
    noFile.AddFile("t.XL", "");
    EXPECT_EQ(RunMirvo(noFile, {"@t"}), 1);
    EXPECT_EQ(noFile.out, "No file to translate!\r\n");
    EXPECT_EQ(noFile.err, "(give - to read standard input)" EOL);

    // A derived outfile keeps 8 bytes of infile's name: a second infile of
    // the same first 8 bytes replaces the first one's translation.
    FakePlatform cut;
    // Both names are cut to report-2 and so lead to report-2.utf. The infiles differ in length, a
    // and aa, so that bb at the end proves the second translation replaced the first.
    cut.AddFile("utf.XL", "a b\r\n");
    cut.AddFile("report-2023.txt", "a");
    cut.AddFile("report-2024.txt", "aa");
    EXPECT_EQ(RunMirvo(cut, {"@utf", "report-2023.txt"}), 0);
    EXPECT_EQ(cut.err, "") << "report-2.utf is new";
    EXPECT_EQ(RunMirvo(cut, {"@utf", "report-2024.txt"}), 0);
    EXPECT_EQ(cut.err,
              "Warning: report-2.utf (the name of report-2024.txt cut short) is there already "
              "and is replaced." EOL);
    EXPECT_EQ(cut.Contents("report-2.utf"), "bb");
    // A name that is not cut, and an outfile given, say nothing.
    cut.err.clear();
    // Here the same outfile is replaced because the user named it. The two runs on short.txt
    // replace short.utf as well, but its name was not cut, so it can only come from an infile
    // called short.
    EXPECT_EQ(RunMirvo(cut, {"@utf", "report-2024.txt", "report-2.utf"}), 0);
    cut.AddFile("short.txt", "a");
    EXPECT_EQ(RunMirvo(cut, {"@utf", "short.txt"}), 0);
    EXPECT_EQ(RunMirvo(cut, {"@utf", "short.txt"}), 0);
    EXPECT_EQ(cut.err, "");
}

// Fails one call in each run and checks what is left behind: the message, outfile, infile and the
// open handles.
TEST(Run, FileFailuresEndWithTheirMessageAndStatusOne) {
    struct Case {
        Call call;
        // Counts the calls of that one kind from the start of the run, the table's among them. The
        // first open, the first two reads and the first close are the table's, so the second open
        // and the third read are infile's. Closing goes table, infile, outfile.
        int nth;
        int error;
        std::string message;
        // Tells whether the failure comes before or after outfile is created. A run that fails
        // later leaves outfile there; it is not removed.
        bool outfileExists;
    };
    const Case cases[] = {
        {Call::OpenForReading, 1, EACCES, "Cannot open file: t.XL (Permission denied)", false},
        {Call::Read, 1, EIO, "Read error in file: t.XL (Input/output error)", false},
        {Call::Close, 1, EIO, "Cannot close file: t.XL (Input/output error)", false},
        {Call::OpenForReading, 2, EACCES, "Cannot open file: in (Permission denied)", false},
        {Call::CreateOrEmpty, 1, ENOENT, "Cannot create file: out (No such file or directory)",
         false},
        {Call::CreateOrEmpty, 1, ENAMETOOLONG, "Cannot create file: out (File name too long)",
         false},
        {Call::Read, 3, EIO, "Read error in file: in (Input/output error)", true},
        {Call::Write, 1, ENOSPC, "Write error in file: out (No space left on device)", true},
        {Call::Write, 1, EFBIG, "Write error in file: out (File too large)", true},
        {Call::Close, 2, EIO, "Cannot close file: in (Input/output error)", true},
        {Call::Close, 3, EIO, "Cannot close file: out (Input/output error)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        platform.AddFile("in", "abc");
        platform.Fail(c.call, c.nth, c.error);
        EXPECT_EQ(RunMirvo(platform, {"@t", "in", "out"}), 1);
        // The line about the local table comes first even when opening that table is what fails:
        // it is written once the table has been found, before it is read.
        EXPECT_EQ(platform.out, "Using local translation file.\r\n" + c.message + EOL);
        EXPECT_EQ(platform.files.count("out") == 1, c.outfileExists);
        EXPECT_EQ(platform.Contents("in"), "abc");
        // Holds in the cases where a close fails too: a handle whose close reports an error counts
        // as given up and is not left open.
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// With no table named, MIRVO.XL is used and the derived extension is XLT. An infile that already
// has it would be its own outfile, and creating that would empty it before it is read.
TEST(Run, RefusesToWriteOverInfile) {
    FakePlatform platform;
    platform.AddFile("MIRVO.XL", "");
    platform.AddFile("a.XLT", "keep");
    EXPECT_EQ(RunMirvo(platform, {"a.XLT"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\nInfile and outfile are the same file: a.XLT" EOL);
    EXPECT_EQ(platform.Contents("a.XLT"), "keep");
}

// Once the translation goes to standard output, each message must go to standard error, or it
// would be mixed into the translated bytes.
TEST(Run, StandardStreams) {
    // A filter: standard input to standard output, messages on standard error.
    FakePlatform filter;
    filter.AddFile("t.XL", "a A");
    filter.AddFile("<stdin>", "abc");
    EXPECT_EQ(RunMirvo(filter, {"@t", "-"}), 0);
    EXPECT_EQ(filter.Contents("<stdout>"), "Abc");
    EXPECT_EQ(filter.out, "");
    EXPECT_EQ(filter.err, "Using local translation file.\r\nTranslation succesful!\r\n");

    // Standard output on infile itself (mirvo @t in /dev/stdout >> in): the
    // refusal goes to standard error and infile stays as it was.
    FakePlatform onInfile;
    onInfile.AddFile("t.XL", "a A");
    onInfile.AddFile("in", "abc");
    // Both settings are needed: one says which file standard output is open on, the other makes
    // the name /dev/stdout lead to that file.
    onInfile.standardOutputFile = "in";
    onInfile.links["/dev/stdout"] = "in";
    EXPECT_EQ(RunMirvo(onInfile, {"@t", "in", "/dev/stdout"}), 1);
    EXPECT_EQ(onInfile.out, "");
    EXPECT_EQ(onInfile.err,
              "Using local translation file.\r\n"
              "Infile and outfile are the same file: /dev/stdout" EOL);
    EXPECT_EQ(onInfile.Contents("in"), "abc");
    // Unchanged contents alone would not show this: no write to infile was even tried.
    EXPECT_EQ(onInfile.writeSizes.count("in"), 0U);

    // A failed write to standard output is reported on standard error.
    FakePlatform full;
    full.AddFile("t.XL", "");
    full.AddFile("in", "abc");
    full.Fail(Call::Write, 1, ENOSPC);
    EXPECT_EQ(RunMirvo(full, {"@t", "in", "-"}), 1);
    EXPECT_EQ(
        full.err,
        "Using local translation file.\r\nWrite error in file: - (No space left on device)" EOL);
}

// Standard input is tried before the table is announced, so the line about the local table is
// missing from the output. The reason follows on standard error, in the system's own words for the
// error.
TEST(Run, StandardInputThatCannotBeReadIsRefusedBeforeOutfileIsTouched) {
    for (const int error : {EBADF, EISDIR}) {
        SCOPED_TRACE(error);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        platform.AddFile("out", "keep");
        platform.standardInputError = error;
        EXPECT_EQ(RunMirvo(platform, {"@t", "-", "out"}), 1);
        EXPECT_EQ(platform.out, "File not found: -\r\n");
        EXPECT_EQ(platform.err,
                  "Cannot open file: - (" + std::string(std::strerror(error)) + ")" EOL);
        EXPECT_EQ(platform.Contents("out"), "keep");
        // Creating would have emptied outfile, so the count of calls is checked as well as its
        // contents.
        EXPECT_EQ(platform.calls[Call::CreateOrEmpty], 0);
    }
}

// The first line is the same as for a missing infile; the added reason is what tells a file
// without read permission from one that is not there.
TEST(Run, AnInfileThatIsThereButCannotBeOpenedGivesTheReasonOnStandardError) {
    struct Case {
        std::string outfile, out, err;
    };
    const Case cases[] = {
        {"out", "File not found: in\r\n", "Cannot open file: in (Permission denied)" EOL},
        // With the translation bound for standard output, both lines go to
        // standard error.
        {"-", "", "File not found: in\r\nCannot open file: in (Permission denied)" EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfile);
        FakePlatform platform;
        platform.AddFile("t.XL", "");
        platform.AddFile("in", "abc");
        platform.unreadable.insert("in");
        EXPECT_EQ(RunMirvo(platform, {"@t", "in", c.outfile}), 1);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.files.count("out"), 0U);
    }
    // A missing infile has no reason to add.
    FakePlatform missing;
    // The same line as above, with standard error empty.
    missing.AddFile("t.XL", "");
    EXPECT_EQ(RunMirvo(missing, {"@t", "gone", "out"}), 1);
    EXPECT_EQ(missing.out, "File not found: gone\r\n");
    EXPECT_EQ(missing.err, "");
}

// A table found but unreadable ends the search. Going on to the next place could translate with
// another table of the same name without a word to the user.
TEST(Run, ATableThatIsThereButCannotBeReadStopsTheRun) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        std::string out, err;
    };
    // With --show the message goes to standard error, where it cannot be taken for the listing.
    // The table p is in no other place than beside the program, so its message carries the full
    // path.
    const Case cases[] = {
        {"local", {"@t", "in", "out"}, "Cannot open file: t.XL (Permission denied)" EOL, ""},
        {"--show", {"--show", "@t"}, "", "Cannot open file: t.XL (Permission denied)" EOL},
        {"beside the program",
         {"@p", "in", "out"},
         "Cannot open file: /opt/p.XL (Permission denied)" EOL,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.programPath = "/opt/mirvo";
        platform.AddFile("in", "abc");
        platform.AddFile("t.XL", "a A");
        // This makes the file one that exists but cannot be read, so the run stops before it is
        // announced as local.
        platform.unreadable.insert("t.XL");
        // A readable table of the same name beside the program is not taken.
        platform.AddFile("/opt/t.XL", "a B");
        platform.AddFile("/opt/p.XL", "a B");
        platform.unreadable.insert("/opt/p.XL");
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.files.count("out"), 0U);
    }
    // A directory of the table's name is no table: the one beside the
    // program is used.
    FakePlatform directory;
    directory.programPath = "/opt/mirvo";
    directory.AddFile("in", "abc");
    directory.directories.insert("t.XL");
    directory.AddFile("/opt/t.XL", "a B");
    EXPECT_EQ(RunMirvo(directory, {"@t", "in", "out"}), 0);
    // The B comes from the table beside the program, and the output has no line about a local
    // file.
    EXPECT_EQ(directory.Contents("out"), "Bbc");
    EXPECT_EQ(directory.out, "Translation succesful!\r\n");
}

// The table is compared with outfile as a file, not by its name, so a link to it or standard
// output appended to it is refused too.
TEST(Run, AnOutfileThatIsTheTableIsRefused) {
    const std::string local = "Using local translation file.\r\n";
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        bool standardOutputOnTable;  // as with >> XL.XL
        std::string out, err;
    };
    // In the derived case nobody names the table as outfile: the table XL gives the extension XL,
    // and XL.foo becomes XL.XL, the table itself.
    const Case cases[] = {
        {"derived",
         {"@XL", "XL.foo"},
         false,
         local + "Outfile is the translation file: XL.XL" EOL,
         ""},
        {"given",
         {"@XL", "in", "XL.XL"},
         false,
         local + "Outfile is the translation file: XL.XL" EOL,
         ""},
        {"another name",
         {"@XL", "in", "link"},
         false,
         local + "Outfile is the translation file: link" EOL,
         ""},
        {"standard output",
         {"@XL", "in", "-"},
         true,
         "",
         local + "Outfile is the translation file: -" EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.AddFile("XL.XL", "a b\r\n");
        platform.AddFile("XL.foo", "abc");
        platform.AddFile("in", "abc");
        platform.links["link"] = "XL.XL";
        if (c.standardOutputOnTable) platform.standardOutputFile = "XL.XL";
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.Contents("XL.XL"), "a b\r\n");
        // The refusal has to come before outfile is created, as that step would already empty the
        // table.
        EXPECT_EQ(platform.calls[Call::CreateOrEmpty], 0);
    }
}

// When the system cannot say which file infile is, the run takes the worse case and stops. Going
// on might empty infile, while stopping costs nothing: out still holds what it held.
TEST(Run, InfileAndOutfileThatCannotBeToldApartAreRefused) {
    FakePlatform platform;
    platform.AddFile("t.XL", "");
    platform.AddFile("in", "abc");
    platform.AddFile("out", "keep");
    platform.identityUnknown.insert("in");
    EXPECT_EQ(RunMirvo(platform, {"@t", "in", "out"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\n"
              "Cannot tell whether infile and outfile are the same file: out" EOL);
    EXPECT_EQ(platform.Contents("out"), "keep");
    EXPECT_EQ(platform.calls[Call::CreateOrEmpty], 0);
    // Whatever was opened before the refusal has been closed again.
    EXPECT_EQ(platform.openHandles, 0);
}

TEST(Run, OneFileGivenTwiceIsRefusedBeforeEitherIsOpened) {
    // A FIFO's open would wait for a writer: the names are compared first.
    FakePlatform platform;
    platform.AddFile("t.XL", "");
    platform.AddFile("p", "");
    // Two spellings of one file: comparing the words as text would not find them equal. The
    // message gives outfile as it was typed.
    platform.links["./p"] = "p";
    EXPECT_EQ(RunMirvo(platform, {"@t", "p", "./p"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\nInfile and outfile are the same file: ./p" EOL);
    // The contents would look the same if infile had been opened first, so the opens are counted.
    EXPECT_EQ(platform.calls[Call::OpenForReading], 1) << "the table alone";
    EXPECT_EQ(platform.calls[Call::CreateOrEmpty], 0);
}

// An exception to the rule that infile and outfile must differ: a device has no contents that
// creating it would empty, so the same name twice is allowed.
TEST(Run, ADeviceAsBothInfileAndOutfileTranslates) {
    FakePlatform platform;
    platform.AddFile("t.XL", "a A");
    platform.AddFile("/dev/null", "");
    platform.devices.insert("/dev/null");
    EXPECT_EQ(RunMirvo(platform, {"@t", "/dev/null", "/dev/null"}), 0);
    EXPECT_EQ(platform.out, "Using local translation file.\r\nTranslation succesful!\r\n");
}

// These names lead to standard input and are treated like -, with the messages on standard error.
// Deriving a name from them would give a file such as /dev/stdin.t.
TEST(Run, ANameOfStandardInputWithoutOutfileWritesToStandardOutput) {
    for (const std::string_view name : {"/dev/stdin", "/dev/fd/0"}) {
        SCOPED_TRACE(name);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        platform.AddFile("<stdin>", "abc");
        platform.links[std::string(name)] = "<stdin>";
        EXPECT_EQ(RunMirvo(platform, {"@t", name}), 0);
        EXPECT_EQ(platform.Contents("<stdout>"), "Abc");
        EXPECT_EQ(platform.err, "Using local translation file.\r\nTranslation succesful!\r\n");
        EXPECT_EQ(platform.files.count(std::string(name) + ".t"), 0U);
    }
}

// A translation holds what infile holds, so a new file open to more users than infile would give a
// private text away. An outfile that is already there keeps its mode.
TEST(Run, ANewOutfileTakesThePermissionsOfInfile) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        unsigned mode;
    };
    // Standard input has no permissions to pass on here, so copy is created with the default of
    // 0666.
    const Case cases[] = {
        {"a new outfile", {"@t", "secret", "copy"}, 0600},
        {"a derived one", {"@t", "secret"}, 0600},
        {"an existing outfile keeps its own", {"@t", "secret", "old"}, 0644},
        {"standard input gives the default", {"@t", "-", "copy"}, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.AddFile("t.XL", "");
        platform.AddFile("secret", "abc");
        platform.modes["secret"] = 0600;
        platform.AddFile("old", "");
        platform.modes["old"] = 0644;
        EXPECT_EQ(RunMirvo(platform, c.words), 0);
        // Three words mean that outfile was given; with two it is derived from secret and the
        // table t.
        const std::string outfile = c.words.size() == 3 ? std::string(c.words[2]) : "secret.t";
        EXPECT_EQ(platform.ModeOf(outfile), c.mode);
    }
}

// A trap does not stop the run: the status stays 0 and the translation is made with the table as
// it was read. The warning goes to standard error even when the other messages go to standard
// output.
TEST(Run, TheTrapsOfATableAreNamedOnStandardErrorOnceEach) {
    const std::string w = "Warning: t.XL ";
    const std::string mixed = w +
                              "mixes CR LF and LF line ends: an LF without a CR before it is "
                              "read as a byte of its line." EOL;
    struct Case {
        std::string name;
        std::string table;
        std::vector<std::string_view> words;
        std::string translated, out, err;
    };
    const std::string local = "Using local translation file.\r\n";
    const std::string done = "Translation succesful!\r\n";
    // With CR LF in the first line, the LF that ends c d is part of the entry, so c writes d and
    // an LF: aac and its line end become bbd and two LFs. The warning on blanks names the first
    // such line and gives the number of them all, rather than one warning for each.
    const Case cases[] = {
        {"clean", "a b\r\nc d\r\n", {"@t", "in", "out"}, "bbd\n", local + done, ""},
        // No CR anywhere: LF ends its lines, and nothing is wrong.
        {"LF line ends", "a b\nc d\n", {"@t", "in", "out"}, "bbd\n", local + done, ""},
        {"a line appended with echo",
         "a b\r\nc d\n",
         {"@t", "in", "out"},
         "bbd\n\n",
         local + done,
         mixed},
        {"blanks only",
         "a   \r\nc  \r\n",
         {"@t", "in", "out"},
         "\n",
         local + done,
         w + "line 1 maps byte 0x61 to blanks only, which are trimmed: the byte is removed (2 "
             "such lines in all)." EOL},
        {"all three kinds but one, to standard output",
         "a  \r\nc d\n",
         {"@t", "in", "-"},
         "d\n\n",
         "",
         local + mixed + w +
             "line 1 maps byte 0x61 to blanks only, which are trimmed: the byte is "
             "removed." EOL +
             done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.AddFile("t.XL", c.table);
        // The input uses both entries, a twice, so a removed byte and an LF too many both show in
        // the result.
        platform.AddFile("in", "aac\n");
        EXPECT_EQ(RunMirvo(platform, c.words), 0);
        const bool toStandardOutput = c.words.back() == "-";
        EXPECT_EQ(platform.Contents(toStandardOutput ? "<stdout>" : "out"), c.translated);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
    }
}

TEST(Run, ATableNotFoundIsFollowedByWhereItWasLookedFor) {
    struct Case {
        std::vector<std::string_view> words;
        std::string out, err;
    };
    const std::string notFound = "No translation file found! Program aborted.\r\n";
    const Case cases[] = {
        {{"@utf437.XL", "in", "out"},
         notFound,
         "Looked for utf437.XL.XL in the current directory and in /prog/ (beside the program): "
         "did you mean @utf437?" EOL},
        {{"@mine", "in", "out"},
         notFound,
         "Looked for mine.XL in the current directory and in /prog/ (beside the program); mirvo "
         "--list shows the tables." EOL},
        {{"@dir/mine", "in", "out"},
         notFound,
         "Looked for dir/mine.XL in the current directory and in /prog/ (beside the program); "
         "mirvo --list shows the tables." EOL},
        // The run's own line goes where its messages go; this one always to
        // standard error.
        {{"@utf437.XL", "in", "-"},
         "",
         notFound + "Looked for utf437.XL.XL in the current directory and in /prog/ (beside the "
                    "program): did you mean @utf437?" EOL},
        {{"in", "out"},
         notFound,
         "Looked for MIRVO.XL in the current directory and in /prog/ (beside the program); mirvo "
         "--list shows the tables." EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        FakePlatform platform;
        platform.programPath = "/prog/mirvo";
        platform.directories.insert("/prog/");
        // The table the first hint can offer. It is there in each case, but the other names are
        // not close to it and get the advice to list the tables.
        platform.AddFile("/prog/utf437.XL", "");
        platform.AddFile("in", "x");
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.files.count("out"), 0U) << "nothing created";
    }
}

TEST(Run, ANameACodePageGoesByTakesTheShippedTable) {
    // Looked for as given first: in the current directory, the user's
    // directory and beside the program; only then as a name of a shipped one.
    const std::vector<std::string_view> names = {
        "@UTF437", "@cp437", "@CP437", "@IBM437", "@437", "@cspc8codepage437", "@Utf437"};
    for (const std::string_view name : names) {
        SCOPED_TRACE(name);
        FakePlatform platform;
        platform.programPath = "/prog/mirvo";
        platform.directories.insert("/prog/");
        // The two tables turn x into different letters, so an X shows that the name led to 437 and
        // not to another shipped table.
        platform.AddFile("/prog/utf437.XL", "x X\r\n");
        platform.AddFile("/prog/utf1252.XL", "x W\r\n");
        platform.AddFile("in", "xy");
        EXPECT_EQ(RunMirvo(platform, {name, "in", "out"}), 0);
        EXPECT_EQ(platform.Contents("out"), "Xy");
        EXPECT_EQ(platform.out, "Translation succesful!\r\n");
        // The table is used without a remark that it goes by another name.
        EXPECT_EQ(platform.err, "");
    }
    // A table of that very name, wherever it is found first, is taken.
    const struct {
        std::string file;
        std::string out;
    } own[] = {{"cp437.XL", "Using local translation file.\r\nTranslation succesful!\r\n"},
               {"/home/u/.config/mirvo/cp437.XL", "Translation succesful!\r\n"},
               {"/prog/cp437.XL", "Translation succesful!\r\n"}};
    for (const auto& c : own) {
        SCOPED_TRACE(c.file);
        FakePlatform platform;
        platform.programPath = "/prog/mirvo";
        platform.userTableDirectory = "/home/u/.config/mirvo/";
        platform.directories.insert("/prog/");
        // The shipped table is there in each round and would give X; the O shows that the exact
        // name went before the other name for it.
        platform.AddFile("/prog/utf437.XL", "x X\r\n");
        platform.AddFile(c.file, "x O\r\n");
        platform.AddFile("in", "xy");
        EXPECT_EQ(RunMirvo(platform, {"@cp437", "in", "out"}), 0);
        EXPECT_EQ(platform.Contents("out"), "Oy");
        EXPECT_EQ(platform.out, c.out);
    }
}

// Two tables of one name give different letters, P beside the program and U in the user's
// directory, so the U in outfile shows which is looked at first.
TEST(Run, TheUsersDirectoryComesBetweenTheCurrentOneAndTheProgramsAndIsNamed) {
    FakePlatform platform;
    platform.programPath = "/prog/mirvo";
    platform.userTableDirectory = "/home/u/.config/mirvo/";
    platform.directories.insert("/prog/");
    platform.AddFile("/prog/t.XL", "x P\r\n");
    platform.AddFile("/home/u/.config/mirvo/t.XL", "x U\r\n");
    platform.AddFile("in", "x");
    EXPECT_EQ(RunMirvo(platform, {"-q", "@t", "in", "out"}), 0);
    EXPECT_EQ(platform.Contents("out"), "U");
    FakePlatform missing;
    missing.programPath = "/prog/mirvo";
    missing.userTableDirectory = "/home/u/.config/mirvo/";
    missing.directories.insert("/prog/");
    // A directory called d.XL is passed over in the search, but the hint mentions it, as the user
    // may see that name in a listing and take it for the table.
    missing.directories.insert("d.XL");
    missing.AddFile("in", "x");
    EXPECT_EQ(RunMirvo(missing, {"@d", "in", "out"}), 1);
    EXPECT_EQ(missing.out, "No translation file found! Program aborted.\r\n");
    EXPECT_EQ(missing.err,
              "Looked for d.XL in the current directory (where it is a directory), in "
              "/home/u/.config/mirvo/ and in /prog/ (beside the program); mirvo --list shows the "
              "tables." EOL);
}

// A message lost, for instance to a full disk, must not look like success to a script, even where
// the translation itself was written in full.
TEST(Run, AMessageThatCannotBeWrittenMakesTheStatusOne) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        // The streams fail separately, and each case fails the one its messages go to: a
        // translation to standard output reports on standard error.
        bool outputFails, errorFails;
        std::string translated;  // what outfile holds afterwards
    };
    // The stop without a file and the table not found end with 1 in any case; they check that a
    // failed message does not change that. The table w makes an LF part of the entry for b, so abc
    // becomes A, B, LF and c.
    const Case cases[] = {
        {"the usage screen", {"--help"}, true, false, ""},
        {"the version", {"--version"}, true, false, ""},
        {"a stop keeps its status", {"@t"}, true, false, ""},
        {"a translation", {"@t", "in", "out"}, true, false, "Abc"},
        {"a translation to standard output", {"@t", "in", "-"}, false, true, "Abc"},
        {"--show", {"--show", "@w"}, false, true, ""},
        {"a trap of the table", {"@w", "in", "out"}, false, true, "AB\nc"},
        {"where a table was looked for", {"@none", "in", "out"}, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        // A table whose trap (an LF in a file of CR LF lines) is warned of.
        platform.AddFile("w.XL", "a A\r\nb B\n");
        platform.AddFile("in", "abc");
        platform.standardOutputFails = c.outputFails;
        platform.standardErrorFails = c.errorFails;
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        // Without out as the third word the translation can only be on standard output. The cases
        // that translate nothing have an empty text and skip the comparison.
        const std::string outfile = c.words.size() == 3 && c.words[2] == "out" ? "out" : "<stdout>";
        if (!c.translated.empty()) {
            EXPECT_EQ(platform.Contents(outfile), c.translated);
        }
    }
    // Every line written: the status is the run's own.
    FakePlatform fine;
    // Shows that the same command ends with 0 when its line can be written, so the 1 above comes
    // from the failed write.
    EXPECT_EQ(RunMirvo(fine, {"--version"}), 0);
}

}  // namespace
}  // namespace mirvo
