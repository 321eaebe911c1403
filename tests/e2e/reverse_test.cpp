// Reading back (-r) and mending (--mend) end to end: the built binary in a
// temporary directory, its stdout and stderr bytes, exit status and outfile
// bytes, for the tables that can be read back and one that cannot.
#include <gtest/gtest.h>

#include <filesystem>

#include "BuiltProgram.h"
#include "LineEnd.h"

namespace mirvo::testing {
namespace {

// The path of a table next to the built binary, in the form the messages print it. canonical
// throws if the directory does not exist; the table name is appended afterwards, so the table
// itself need not exist.
std::string Beside(const std::string& table) {
    return (std::filesystem::canonical(std::filesystem::path(kBinary).parent_path()) / table)
        .string();
}

// One run of the binary and all that is expected of it. The cases are brace-initialised by
// position, so the order of the fields must match the rows.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string in;  // in.txt
    std::string out;
    // Compared exactly like out: an empty string means that nothing may be written there.
    std::string err;
    int status;
    // nullopt demands that the run leaves no file, which differs from an empty string: that would
    // be a file with no bytes.
    std::optional<std::string> outfile;  // out.txt, or none at all
};

TEST(ReverseEndToEnd, RunsAndWhatTheySay) {
    const std::string utf437 = Beside("utf437.XL");
    // Offsets in the messages count input bytes from 0: in "abc" and then E2 82 AC, the unmatched
    // character begins at 3, and "abc" is already written. With --keep-unmatched the CR LF pairs
    // become LF while a lone CR or LF is copied, so "d\r\n\r\r\n" gives "d\n\r\n". --mend goes the
    // other way and leaves the pairs: "b\nc\r\n\n" gives "b\r\nc\r\n\r\n". The success message has
    // its CR LF spelled out; the other messages end in EOL, a literal that joins the text before
    // it.
    const Case cases[] = {
        {"UTF-8 back to code page 437",
         {"-r", "@utf437", "in.txt", "out.txt"},
         "K\xC3\xA4se \xE2\x96\x88\r\n",
         "Translation succesful!\r\n",
         "",
         0,
         "K\x84se \xDB\r\n"},
        {"an unmatched character stops the run, what came before stays",
         {"--reverse", "@utf437", "in.txt", "out.txt"},
         "abc\xE2\x82\xAC"
         "def",
         "Cannot translate back: in.txt (no entry writes 0xE2 0x82 0xAC at offset 3)" EOL,
         "",
         1,
         "abc"},
        {"an entry cut by the end",
         {"-r", "@utf437", "in.txt", "out.txt"},
         "ab\xC3",
         "Cannot translate back: in.txt (no entry writes 0xC3 at offset 2)" EOL,
         "",
         1,
         "ab"},
        {"exact DOS to Unix line ends",
         {"-r", "--keep-unmatched", "@unix2pc", "in.txt", "out.txt"},
         "a\r\nb\rc\nd\r\n\r\r\n",
         "Translation succesful!\r\n",
         "",
         0,
         "a\nb\rc\nd\n\r\n"},
        {"quiet", {"-rq", "@unix2pc", "in.txt", "out.txt"}, "a\r\n", "", "", 0, "a\n"},
        {"a byte order mark dropped and said",
         {"-r", "@utf437", "in.txt", "out.txt"},
         "\xEF\xBB\xBF\xC3\xA4",
         "Translation succesful!\r\n",
         "Byte order mark dropped: in.txt" EOL,
         0,
         "\x84"},
        {"and not said under -q",
         {"-r", "-q", "@utf437", "in.txt", "out.txt"},
         "\xEF\xBB\xBF\xC3\xA4",
         "",
         "",
         0,
         "\x84"},
        {"a table that cannot be read back opens no file",
         {"-r", "@tex", "in.txt", "out.txt"},
         "x",
         "Cannot read the table back: " + Beside("tex.XL") + " (\"!\" and \"!`\" begin alike)" EOL,
         "",
         1,
         std::nullopt},
        {"the mend of mixed line ends",
         {"--mend", "@unix2pc", "in.txt", "out.txt"},
         "a\r\nb\nc\r\n\n",
         "Translation succesful!\r\n",
         "",
         0,
         "a\r\nb\r\nc\r\n\r\n"},
        {"the mend of UTF-8 and raw code page bytes",
         {"--mend", "@utf437", "in.txt", "out.txt"},
         "\xC3\xBC=\x81",
         "Translation succesful!\r\n",
         "",
         0,
         "\xC3\xBC=\xC3\xBC"},
        {"the mend refused with the reason",
         {"--mend", "@tex", "in.txt", "out.txt"},
         "x",
         "Cannot read the table back: " + Beside("tex.XL") + " (\"!\" and \"!`\" begin alike)" EOL,
         "",
         1,
         std::nullopt},
        {"bytes that cannot come back are named once",
         {"-r", "@pc2unix", "in.txt", "out.txt"},
         "ab",
         "Translation succesful!\r\n",
         "Warning: " + Beside("pc2unix.XL") +
             ": 1 byte cannot come back under -r (deleted): 0x0D" EOL,
         0,
         "ab"},
        {"--keep-unmatched needs -r",
         {"--keep-unmatched", "@unix2pc", "in.txt", "out.txt"},
         "x",
         "",
         "--keep-unmatched needs -r (--reverse): it copies as they are the bytes that no entry of "
         "the table matches when a file is read back." EOL,
         1,
         std::nullopt},
        {"--mend goes without -r",
         {"--mend", "-r", "@unix2pc", "in.txt", "out.txt"},
         "x",
         "",
         "--mend and -r (--reverse) do not go together: --mend translates forward the bytes that "
         "are not translated yet." EOL,
         1,
         std::nullopt},
        {"whether a table reads back",
         {"--check", "-r", "@utf437"},
         "",
         "Can be read back: " + utf437 + EOL,
         "",
         0,
         std::nullopt},
        {"and why not",
         {"--check", "-r", "@tex"},
         "",
         "Cannot read the table back: " + Beside("tex.XL") + " (\"!\" and \"!`\" begin alike)" EOL,
         "",
         1,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, since an out.txt left by an earlier one would break the
        // check that a refused run makes no file.
        TempDir dir;
        // Written for the --check cases too, which name no input file and so do not depend on it.
        dir.Write("in.txt", c.in);
        const Outcome o = Mirvo(dir, c.arguments);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.status, c.status);
        // Existence is checked in both directions: a missing outfile fails, and so does one that
        // should not have been made.
        EXPECT_EQ(dir.Exists("out.txt"), c.outfile.has_value());
        // Dereferencing an empty optional is undefined, so the contents are compared only where a
        // file is expected.
        if (c.outfile) {
            EXPECT_EQ(dir.Read("out.txt"), *c.outfile);
        }
    }
}

// Files in place and checked under -r, --mend and the guard's reading back:
// each run over f.txt, its stdout and stderr, status and what f.txt holds.
TEST(ReverseEndToEnd, InPlaceAndChecked) {
    // Here one file is both input and result, so there is no optional: f.txt must exist after the
    // run whatever the outcome.
    struct FileCase {
        const char* name;
        // Options and table only; the loop appends the file name.
        std::vector<std::string> arguments;  // f.txt follows them
        std::string in;
        std::string out;
        std::string err;
        // Under --check the status carries the answer: 0 for a file that would be left alone, 1
        // for one that would change, 2 where reading back would stop. With -i, a file left alone
        // also gives 0, but an unmatched byte gives 1.
        int status;
        // Equal to in wherever the file must stay untouched, which includes all the --check rows.
        std::string after;
    };
    // The numbers can be counted in the inputs. In "a\r\nb\nc" the CR LF begins at offset 1 and
    // the bare LF is at 4. In "a\r\nb\nc\n" --mend would change the two bare LFs, 2 of 7 bytes; in
    // "a\r\nb\r\n" -r would change both pairs, 4 of 6. An unmatched character in place leaves the
    // whole file as it was, though the C3 A4 before it could be read back; a run to a separate
    // outfile keeps the part before the stop.
    const FileCase cases[] = {
        {"a partly translated file is left alone",
         {"-i", "@unix2pc"},
         "a\r\nb\nc",
         "",
         "Not translated: f.txt (partly translated: CR LF at offset 1, LF at offset 4)" EOL,
         0,
         "a\r\nb\nc"},
        {"and so says --check",
         {"--check", "@unix2pc"},
         "a\r\nb\nc",
         "f.txt: would be left alone (partly translated: CR LF at offset 1, LF at offset 4)" EOL,
         "",
         0,
         "a\r\nb\nc"},
        {"UTF-8 and raw bytes",
         {"-i", "@utf437"},
         "\xC3\xBC=\x81",
         "",
         "Not translated: f.txt (partly translated: \"\xC3\xBC\" at offset 0, 0x81 at offset "
         "3)" EOL,
         0,
         "\xC3\xBC=\x81"},
        {"made whole by --mend",
         {"-i", "--mend", "@unix2pc"},
         "a\r\nb\nc",
         "",
         "",
         0,
         "a\r\nb\r\nc"},
        {"and UTF-8 made whole",
         {"-i", "--mend", "@utf437"},
         "\xC3\xBC=\x81",
         "",
         "",
         0,
         "\xC3\xBC=\xC3\xBC"},
        {"what --mend would change",
         {"--check", "--mend", "@unix2pc"},
         "a\r\nb\nc\n",
         "f.txt: 2 of 7 bytes would change" EOL,
         "",
         1,
         "a\r\nb\nc\n"},
        {"--mend keeps a UTF-8 file as it is",
         {"-i", "--mend", "@utf437"},
         "\xE6\x97\xA5",
         "",
         "Not translated: f.txt (already UTF-8)" EOL,
         0,
         "\xE6\x97\xA5"},
        {"read back in place", {"-r", "-i", "@utf437"}, "K\xC3\xA4se", "", "", 0, "K\x84se"},
        {"nothing to read back: untouched",
         {"-r", "-i", "@utf437"},
         "plain",
         "",
         "Not translated: f.txt (nothing to read back or to mend)" EOL,
         0,
         "plain"},
        {"an unmatched byte: untouched, status 1",
         {"-r", "-i", "@utf437"},
         "\xC3\xA4\xE2\x82\xAC",
         "",
         "Cannot translate back: f.txt (no entry writes 0xE2 0x82 0xAC at offset 2)" EOL,
         1,
         "\xC3\xA4\xE2\x82\xAC"},
        {"the guard's rules are not those of -r",
         {"-r", "-i", "--keep-unmatched", "@unix2pc"},
         "a\r\nb\n",
         "",
         "",
         0,
         "a\nb\n"},
        {"what -r would change",
         {"--check", "-r", "@unix2pc"},
         "a\r\nb\r\n",
         "f.txt: 4 of 6 bytes would change" EOL,
         "",
         1,
         "a\r\nb\r\n"},
        {"where -r would stop",
         {"--check", "-r", "@unix2pc"},
         "a\r\nb\n",
         "",
         "Cannot translate back: f.txt (no entry writes 0x0A at offset 4)" EOL,
         2,
         "a\r\nb\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("f.txt", c.in);
        // A copy, because the case is const and the file name has to come last.
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("f.txt");
        const Outcome o = Mirvo(dir, arguments);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.status, c.status);
        // Read after --check as well, which shows that checking wrote nothing to the file.
        EXPECT_EQ(dir.Read("f.txt"), c.after);
    }
}

#ifndef _WIN32
// Needs /bin/sh for the redirections, hence the guard around it.
TEST(ReverseEndToEnd, StandardInputToStandardOutput) {
    TempDir dir;
    // One plain byte, one character of two bytes that the table can read back, and one of three
    // that it cannot, which therefore begins at offset 3.
    dir.Write("in.txt", "a\xC3\xA4\xE2\x82\xAC");
    // sh -c takes the first argument after the script as $0, so the path of the binary reaches the
    // script without being pasted into it, and the double quotes keep it one word. The two dashes
    // stand for standard input and output.
    const Outcome o =
        RunIn(dir.Path(), "/bin/sh", {"-c", "\"$0\" -r @utf437 - - < in.txt > out.txt", kBinary});
    // The shell exits with the status of its last command, here the program's own.
    EXPECT_EQ(o.status, 1);
    // Empty because the shell sends the program's standard output to out.txt; a message mixed into
    // the translated bytes would show up in that file instead.
    EXPECT_EQ(o.out, "");
    // With the translation on standard output the message comes on standard error, whereas the run
    // with a named outfile prints it on standard output. The input is named as it was given, "-".
    EXPECT_EQ(o.err, "Cannot translate back: - (no entry writes 0xE2 0x82 0xAC at offset 3)" EOL);
    // What came before the stop has been written: a, and C3 A4 read back as 0x84.
    EXPECT_EQ(dir.Read("out.txt"), "a\x84");
}
#endif

}  // namespace
}  // namespace mirvo::testing
