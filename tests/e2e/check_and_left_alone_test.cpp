// What a run leaves alone, end to end: --check says what -i would do and
// writes nothing; a run to an outfile warns of what -i would leave alone; a
// table is checked for its traps. The shipped tables are those beside the
// built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BuiltProgram.h"

namespace mirvo::testing {
namespace {

// A small tree as a new user has it: code page 437 and Latin-1 texts, a
// UTF-8 one, a binary file, CR LF lines.
void WriteTree(const TempDir& dir) {
    dir.Write("cp437.txt",
              "Gr\x81\xe1"
              "e\n");
    dir.Write("latin1.txt",
              "Gr\xfc\xdf"
              "e\n");
    dir.Write("utf8.txt",
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");
    dir.Write("img.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    dir.Write("dos.txt", "one\r\ntwo\r\n");
    dir.Write("unix.txt", "one\ntwo\n");
}

TEST(Check, SaysWhatInPlaceWouldDoAndWritesNothing) {
    TempDir dir;
    WriteTree(dir);
    const std::vector<std::string> files = {"cp437.txt", "utf8.txt", "img.png", "dos.txt",
                                            "unix.txt"};
    std::vector<std::string> words = {"--check", "@utf437"};
    words.insert(words.end(), files.begin(), files.end());
    const Outcome o = Mirvo(dir, words);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out,
              "cp437.txt: 2 of 6 bytes would change\n"
              "utf8.txt: would be left alone (already UTF-8)\n"
              "img.png: would be left alone (looks binary: a NUL byte at offset 8)\n"
              "dos.txt: no byte would change\n"
              "unix.txt: no byte would change\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(dir.Read("utf8.txt"),
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");

    const Outcome lines = Mirvo(dir, {"--check", "@unix2pc", "dos.txt", "unix.txt"});
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.out,
              "dos.txt: would be left alone (looks translated already: CR LF at offset 3)\n"
              "unix.txt: 2 of 8 bytes would change\n");

    const Outcome none = Mirvo(dir, {"--check", "@unix2pc", "dos.txt"});
    EXPECT_EQ(none.status, 0);
    const Outcome forced = Mirvo(dir, {"--check", "-f", "@unix2pc", "dos.txt", "img.png"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(forced.out,
              "dos.txt: 2 of 10 bytes would change\n"
              "img.png: 2 of 16 bytes would change\n");

    const Outcome missing = Mirvo(dir, {"--check", "@unix2pc", "nosuch", "unix.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "unix.txt: 2 of 8 bytes would change\n");
    EXPECT_EQ(missing.err, "File not found: nosuch\r\n");
}

// The README's recipe over the tree: only the file that needed it changes;
// each file left alone is named on standard error, and no such file fails
// the run. --force translates them all.
TEST(LeftAlone, TheBatchRecipeChangesOnlyWhatNeedsIt) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "tree");
    WriteTree(dir);
    const std::vector<std::string> names = {"cp437.txt", "latin1.txt", "utf8.txt",
                                            "img.png",   "dos.txt",    "unix.txt"};
    std::map<std::string, std::string> before;
    for (const std::string& name : names) {
        std::filesystem::rename(dir.Path() / name, dir.Path() / "tree" / name);
        before[name] = dir.Read("tree/" + name);
    }
    const std::string recipe =
        "find tree -type f -print0 | sort -z | xargs -0 -r " + kBinary + " -q -i @utf437";
    const Outcome o = RunIn(dir.Path(), "/bin/sh", {"-c", recipe});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "Not translated: tree/img.png (looks binary: a NUL byte at offset 8)\n"
              "Not translated: tree/utf8.txt (already UTF-8)\n");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        if (name == "cp437.txt" || name == "latin1.txt") {
            EXPECT_NE(dir.Read("tree/" + name), before[name]);
        } else {
            EXPECT_EQ(dir.Read("tree/" + name), before[name]);
        }
    }
    EXPECT_EQ(dir.Read("tree/cp437.txt"),
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");
    // Run again: what it translated is UTF-8 now, and stays as it is.
    const std::string once = dir.Read("tree/cp437.txt");
    const Outcome again = RunIn(dir.Path(), "/bin/sh", {"-c", recipe});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(dir.Read("tree/cp437.txt"), once);
    EXPECT_NE(again.err.find("Not translated: tree/cp437.txt (already UTF-8)"), std::string::npos);

    const Outcome lines = Mirvo(dir, {"-i", "@unix2pc", "tree/dos.txt", "tree/unix.txt"});
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.err,
              "Not translated: tree/dos.txt (looks translated already: CR LF at offset 3)\n");
    EXPECT_EQ(dir.Read("tree/dos.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(dir.Read("tree/unix.txt"), "one\r\ntwo\r\n");

    const Outcome forced = Mirvo(dir, {"-i", "-f", "@unix2pc", "tree/dos.txt", "tree/img.png"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(dir.Read("tree/dos.txt"), "one\r\r\ntwo\r\r\n");
    EXPECT_EQ(dir.Read("tree/img.png").size(), 18U);
    // Nothing but the files is left in the tree.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.Path() / "tree")) {
        ++entries;
    }
    EXPECT_EQ(entries, names.size());
}

// Each outcome --check foretells is the one -i then comes to: translated,
// left alone, refused.
TEST(Check, ForetellsWhatInPlaceDoes) {
    TempDir dir;
    WriteTree(dir);
    std::filesystem::create_directory(dir.Path() / "sub");
    std::filesystem::create_symlink("unix.txt", dir.Path() / "link.txt");
    const std::vector<std::string> files = {"cp437.txt", "utf8.txt", "img.png",  "dos.txt",
                                            "unix.txt",  "sub",      "link.txt", "gone"};
    std::vector<std::string> check = {"--check", "@utf437"};
    check.insert(check.end(), files.begin(), files.end());
    const Outcome foretold = Mirvo(dir, check);
    EXPECT_EQ(foretold.status, 2);
    EXPECT_EQ(foretold.out,
              "cp437.txt: 2 of 6 bytes would change\n"
              "utf8.txt: would be left alone (already UTF-8)\n"
              "img.png: would be left alone (looks binary: a NUL byte at offset 8)\n"
              "dos.txt: no byte would change\n"
              "unix.txt: no byte would change\n"
              "sub: would be left alone (Is a directory)\n"
              // unix.txt, in which no byte changes, is kept as it is: not made anew.
              "link.txt: no byte would change\n");
    EXPECT_EQ(foretold.err, "File not found: gone\r\n");

    std::vector<std::string> inPlace = {"-i", "@utf437"};
    inPlace.insert(inPlace.end(), files.begin(), files.end());
    const Outcome done = Mirvo(dir, inPlace);
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.err,
              "Not translated: utf8.txt (already UTF-8)\n"
              "Not translated: img.png (looks binary: a NUL byte at offset 8)\n"
              "Not translated: sub (Is a directory)\n"
              "File not found: gone\r\n");
    EXPECT_EQ(dir.Read("cp437.txt"),
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");
    EXPECT_EQ(dir.Read("utf8.txt"),
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");
}

// Each rule of the guard as -i and --check name it: the file left as it
// was, -i's status 0, --check's 0 for a file left alone.
TEST(LeftAlone, EachRuleNamedByInPlaceAndCheck) {
    const std::string end = "\n";  // the line end of the program's own lines on POSIX
    std::string cyrillic;
    for (int i = 0; i < 20; ++i) cyrillic += "\xd0\xb4";
    struct Case {
        std::string table;
        std::string bytes;
        std::string why;
    };
    const Case cases[] = {
        {"utf1252", "\xe6\x97\xa5\xe6\x9c\xac\xe6", "already UTF-8"},
        {"utf1252", cyrillic + "\x81 " + cyrillic, "mostly UTF-8: a malformed byte at offset 40"},
        {"pc2iso", "Gr\xc3\xa1\xc3\xa9\n", "already UTF-8"},
        {"unix2pc", "\xff\xfe\x11\x04\n\x04", "looks binary: a UTF-16 byte-order mark at offset 0"},
        {"pc2unix", "one\rtwo\r", "lines end in CR alone at offset 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + ": " + c.why);
        TempDir dir;
        dir.Write("f.txt", c.bytes);
        const Outcome check = Mirvo(dir, {"--check", "@" + c.table, "f.txt"});
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out, "f.txt: would be left alone (" + c.why + ")" + end);
        const Outcome o = Mirvo(dir, {"-q", "-i", "@" + c.table, "f.txt"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "Not translated: f.txt (" + c.why + ")" + end);
        EXPECT_EQ(dir.Read("f.txt"), c.bytes);
        EXPECT_EQ(Mirvo(dir, {"-q", "-i", "-f", "@" + c.table, "f.txt"}).status, 0);
        EXPECT_NE(dir.Read("f.txt"), c.bytes);
    }
}

// A run to an outfile translates what -i would leave alone, and says why on
// standard error, -q or not; -f, or a table that changes nothing, says
// nothing. The outfile holds the same bytes either way.
TEST(PlainRun, WarnsOfWhatInPlaceWouldLeaveAlone) {
    const std::string end = "\n";  // the line end of the program's own lines on POSIX
    std::string cyrillic;
    for (int i = 0; i < 20; ++i) cyrillic += "\xd0\xb4";
    struct Case {
        std::string table;
        std::string bytes;
        std::string warning;  // after "Warning: in.txt "
    };
    const Case cases[] = {
        {"unix2pc", "a\r\nb\r\n", "looks translated already: CR LF at offset 1"},
        {"unix2pc", std::string("ab\0c\n", 5), "looks binary: a NUL byte at offset 2"},
        {"unix2pc", "\xfe\xff\x04\x11\x04\n", "looks binary: a UTF-16 byte-order mark at offset 0"},
        {"utf1252",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n",
         "is already UTF-8"},
        {"utf1252", cyrillic + "\x81" + cyrillic, "is mostly UTF-8: a malformed byte at offset 40"},
        {"pc2unix", "one\rtwo\r", "has lines that end in CR alone at offset 3"},
        {"unix2pc", "a\nb\n", ""},
        {"MIRVO", std::string("a\0\r\n", 4), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + ": " + c.warning);
        TempDir dir;
        dir.Write("in.txt", c.bytes);
        const std::string warned = c.warning.empty() ? "" : "Warning: in.txt " + c.warning + end;
        const Outcome forced = Mirvo(dir, {"-f", "@" + c.table, "in.txt", "forced.txt"});
        EXPECT_EQ(forced.status, 0);
        EXPECT_EQ(forced.err, "");
        const Outcome o = Mirvo(dir, {"@" + c.table, "in.txt", "out.txt"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "Translation succesful!\r\n");
        EXPECT_EQ(o.err, warned);
        EXPECT_EQ(dir.Read("out.txt"), dir.Read("forced.txt"));
        const Outcome quiet = Mirvo(dir, {"-q", "@" + c.table, "in.txt", "quiet.txt"});
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.out, "");
        EXPECT_EQ(quiet.err, warned);
        EXPECT_EQ(dir.Read("quiet.txt"), dir.Read("forced.txt"));
        EXPECT_EQ(dir.Read("in.txt"), c.bytes);
    }
    TempDir dir;
    dir.Write("in.txt", "a\r\nb\r\n");
    EXPECT_EQ(Mirvo(dir, {"@unix2pc", "in.txt", "out.txt"}).status, 0);
    EXPECT_EQ(dir.Read("out.txt"), "a\r\r\nb\r\r\n");
    // Standard input, translated to standard output: the warning names it.
    const std::string in = dir / "in.txt";
    const Outcome piped = RunIn(dir.Path(), kBinary, {"-q", "@unix2pc", "-", "-"}, [in] {
        const int fd = open(in.c_str(), O_RDONLY);
        if (fd >= 0) dup2(fd, 0);
    });
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "a\r\r\nb\r\r\n");
    EXPECT_EQ(piped.err,
              "Warning: standard input looks translated already: CR LF at offset 1" + end);
}

TEST(Check, ATableAloneIsCheckedForItsTraps) {
    TempDir dir;
    dir.Write("good.XL", "a b\r\n");
    dir.Write("bad.XL", "a b\r\n# note\r\n");
    EXPECT_EQ(Mirvo(dir, {"--check", "@good"}).status, 0);
    const Outcome bad = Mirvo(dir, {"--check", "@bad"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "Warning: bad.XL line 2 begins with #, which is no comment: the line maps byte "
              "0x23.\n");
    EXPECT_EQ(Mirvo(dir, {"--check", "@nosuch"}).status, 2);
}

TEST(Check, NoShippedTableWarns) {
    TempDir dir;
    int tables = 0;
    for (const std::string& name : ShippedTables()) {
        SCOPED_TRACE(name);
        const Outcome o = Mirvo(dir, {"--check", "@" + name.substr(0, name.size() - 3)});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        ++tables;
    }
    EXPECT_GT(tables, 40);
}

}  // namespace
}  // namespace mirvo::testing
