// `cmake --install` into a temporary prefix, then the installed program run
// from another directory: it finds the shipped tables beside itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHelpers.h"

namespace mirvo::testing {
namespace {

namespace fs = std::filesystem;

// Makes one shell word of text. Inside single quotes sh takes all characters literally but the
// quote itself, so a quote closes the string, adds an escaped one and opens it again: it's becomes
// 'it'\''s'. Empty text gives '', which is still a word.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// cmake --install of the build tree into prefix; standard output and
// standard error together.
Outcome Install(const fs::path& prefix) {
    // The shell is there for 2>&1, and that is why the paths go through Quoted: a space in the
    // build directory would otherwise split the argument.
    return RunIn("/", "/bin/sh",
                 {"-c", Quoted(MIRVO_CMAKE) + " --install " + Quoted(MIRVO_BUILD_DIR) +
                            " --prefix " + Quoted(prefix.string()) + " 2>&1"});
}

// Googletest builds a new fixture object for each test, so each one gets its own install and may
// add to it, move it or remove it.
class InstalledProgram : public ::testing::Test {
   protected:
    // A failed ASSERT here ends SetUp, and googletest then skips the test body, so no test runs
    // against a half-made install.
    void SetUp() override {
        ASSERT_FALSE(root_.Path().empty());
        // The prefix is a child of root_ and not root_ itself, which leaves room for a sibling to
        // rename it to.
        prefix_ = root_.Path() / "p";
        const Outcome o = Install(prefix_);
        ASSERT_EQ(o.status, 0) << o.out;
        // A warning fails the test even when the install exits with 0.
        ASSERT_EQ(o.out.find("Warning"), std::string::npos) << o.out;
    }

    // Runs program with work_ as its current directory, so relative names such as in.txt resolve
    // there and not in the installed tree.
    Outcome Run(const fs::path& program, const std::vector<std::string>& arguments) const {
        return RunIn(work_.Path(), program.string(), arguments);
    }

    TempDir root_;
    fs::path prefix_;
    TempDir work_;
};

TEST_F(InstalledProgram, PutsProgramTablesAndManPageInPlace) {
    const fs::path link = prefix_ / "bin" / "mirvo";
    ASSERT_TRUE(fs::is_symlink(link));
    // read_symlink returns the stored text without resolving it, which pins the link as relative.
    // From bin/ it leads to libexec/mirvo/mirvo under the same prefix.
    EXPECT_EQ(fs::read_symlink(link), fs::path("../libexec/mirvo/mirvo"));
    const fs::path programDir = prefix_ / "libexec" / "mirvo";
    EXPECT_TRUE(fs::is_regular_file(programDir / "mirvo"));
    for (const std::string& table : ShippedTables()) {
        SCOPED_TRACE(table);
        // Fatal, so that a missing table ends the test before its contents are compared.
        ASSERT_TRUE(fs::is_regular_file(programDir / table));
        EXPECT_EQ(ReadFile(programDir / table), ReadFile(kTables / table));
    }
    EXPECT_EQ(ReadFile(prefix_ / "share" / "man" / "man1" / "mirvo.1"),
              ReadFile(fs::path(MIRVO_SOURCE_DIR) / "man" / "mirvo.1"));
}

TEST_F(InstalledProgram, PutsTheShellCompletionsWhereEachShellLooks) {
    const fs::path share = prefix_ / "share";
    const std::string source = std::string(MIRVO_SOURCE_DIR) + "/completion/";
    // The bash file loses its suffix on the way: bash-completion looks a completion up by the name
    // of the command.
    EXPECT_EQ(ReadFile(share / "bash-completion" / "completions" / "mirvo"),
              ReadFile(source + "mirvo.bash"));
    EXPECT_EQ(ReadFile(share / "zsh" / "site-functions" / "_mirvo"), ReadFile(source + "_mirvo"));
    EXPECT_EQ(ReadFile(share / "fish" / "vendor_completions.d" / "mirvo.fish"),
              ReadFile(source + "mirvo.fish"));
}

TEST_F(InstalledProgram, UninstallRemovesWhatInstallMadeAndKeepsSharedDirectories) {
    // A file of another program in a shared directory stays, and so does
    // the directory.
    std::ofstream(prefix_ / "bin" / "other") << "x";
    // cmake wants -D before -P, or the script does not see the variable. The manifest lies in the
    // build tree and is rewritten by each install from it, so the one made in SetUp must still be
    // the latest when this runs.
    const Outcome o = RunIn(
        "/", "/bin/sh",
        {"-c", Quoted(MIRVO_CMAKE) + " -D MANIFEST=" +
                   Quoted(std::string(MIRVO_BUILD_DIR) + "/install_manifest.txt") + " -P " +
                   Quoted(std::string(MIRVO_SOURCE_DIR) + "/cmake/Uninstall.cmake") + " 2>&1"});
    ASSERT_EQ(o.status, 0) << o.out;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_)) {
        // Real directories get a trailing slash, as in "bin/" against "bin/other". is_directory
        // follows symlinks, so the second test keeps a leftover link to a directory from passing
        // as a directory.
        left.push_back(fs::relative(entry.path(), prefix_).string() +
                       (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    }
    // The iterator's order is unspecified; sorting makes failures come out in the same order from
    // run to run.
    std::sort(left.begin(), left.end());
    // Only directories others share are left, and the other program's file.
    for (const std::string& entry : left) {
        SCOPED_TRACE(entry);
        // Looks at the whole relative path, so a leftover directory named after the program fails
        // as well as a file.
        EXPECT_EQ(entry.find("mirvo"), std::string::npos);
        EXPECT_TRUE(entry.ends_with("/") || entry == "bin/other");
    }
    // The loop passes on an empty list, so the shared directory has to be asked for by name.
    EXPECT_NE(std::find(left.begin(), left.end(), "bin/"), left.end());
    EXPECT_FALSE(fs::exists(prefix_ / "libexec" / "mirvo"));
}

TEST_F(InstalledProgram, FindsEachShippedTableFromAnotherDirectory) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        // The file to read afterwards. Where the arguments name no outfile, it is the name the
        // program derives from the input: in.txt under @unix2pc gives in.uni.
        std::string outfile;
        std::string expected;
    };
    // The same letter has a different byte in each code page: the e with acute is 0x82 on the PC
    // side and 0xE9 in ISO, so "caf\x82" becomes "caf\xe9" and back. The @tex input is split in
    // two literals because a hex escape takes all hex digits that follow: "\xe1e" would be one
    // escape.
    const std::vector<Case> cases = {
        {{"@unix2pc", "in.txt"}, "one\ntwo\n", "in.uni", "one\r\ntwo\r\n"},
        {{"@pc2unix", "in.txt"}, "one\r\ntwo\r\n", "in.pc2", "one\ntwo\n"},
        {{"@pc2iso", "in.txt", "out.iso"}, "caf\x82", "out.iso", "caf\xe9"},
        {{"@iso2pc", "in.txt", "out.pc"}, "caf\xe9", "out.pc", "caf\x82"},
        {{"@tex", "in.txt"},
         "Gr\x94\xe1"
         "e",
         "in.tex",
         R"(Gr\"o\ss{}e)"},
        // The default table copies.
        {{"in.txt"}, "caf\x82\r\n", "in.XLT", "caf\x82\r\n"},
    };
    // The cases share work_. in.txt is overwritten each time, and the outfile names all differ, so
    // no case can read the result of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        work_.Write("in.txt", c.input);
        const Outcome o = Run(prefix_ / "bin" / "mirvo", c.arguments);
        EXPECT_EQ(o.status, 0);
        // Compared whole, so an additional line, such as the one about a local translation file,
        // fails the case.
        EXPECT_EQ(o.out, "Translation succesful!\r\n");
        EXPECT_EQ(work_.Read(c.outfile), c.expected);
    }
}

// Through the symlink in bin/, --list finds the shipped tables in
// libexec/mirvo/ and says what each does, from the descriptions installed
// with them.
TEST_F(InstalledProgram, ListsTheShippedTablesWithWhatTheyDo) {
    // The expected lines below hold the resolved path, so symlinks on the way to the temporary
    // directory are resolved here too.
    const fs::path programDir = fs::canonical(prefix_ / "libexec" / "mirvo");
    EXPECT_EQ(ReadFile(programDir / "tables.lst"), ReadFile(kTables / "tables.lst"));
    const Outcome o = Run(prefix_ / "bin" / "mirvo", {"--list"});
    EXPECT_EQ(o.status, 0);
    // A search, since the list holds other tables too. The spaces are part of the check: names are
    // padded to 13 characters, "@unix2pc" with five and "@utf437" with six, and the paths are
    // padded likewise.
    EXPECT_NE(o.out.find("@unix2pc     " + (programDir / "unix2pc.XL").string() +
                         "     LF line ends to CR LF (reads back)\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("@utf437      " + (programDir / "utf437.XL").string() +
                         "      code page 437 (DOS Latin US) to UTF-8 (also @cp437, @IBM437) "
                         "(reads back)\n"),
              std::string::npos)
        << o.out;
}

TEST_F(InstalledProgram, ALocalTableComesFirst) {
    // This table turns a into A and has no entry for LF, so the result tells which table was used:
    // "A\n" from this one, "a\r\n" from the installed one.
    work_.Write("unix2pc.XL", "a A\r\n");
    work_.Write("in.txt", "a\n");
    const Outcome o = Run(prefix_ / "bin" / "mirvo", {"@unix2pc", "in.txt", "out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Using local translation file.\r\nTranslation succesful!\r\n");
    EXPECT_EQ(work_.Read("out"), "A\n");
}

// The symlink is relative: the installed tree can be moved as a whole.
TEST_F(InstalledProgram, WorksAfterThePrefixMoves) {
    const fs::path moved = root_.Path() / "q";
    // Both names lie in root_, so the rename stays within one file system. From here on prefix_
    // names nothing, and the program must be started through moved.
    fs::rename(prefix_, moved);
    work_.Write("in.txt", "x\n");
    const Outcome o = Run(moved / "bin" / "mirvo", {"@unix2pc", "in.txt", "out"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Translation succesful!\r\n");
    EXPECT_EQ(work_.Read("out"), "x\r\n");
}

// The program's own directory is used whole: an install under a deep
// prefix finds its tables, and nothing warns about the prefix.
TEST(Install, ADeepPrefixFindsItsTables) {
    // Not a fixture test, as it needs another prefix than the one SetUp installs to.
    TempDir root;
    ASSERT_FALSE(root.Path().empty());
    // Two components of 120 characters add more than 240 to the path, while each stays below the
    // usual limit of 255 for a single name.
    const fs::path prefix = root.Path() / std::string(120, 'p') / std::string(120, 'q');
    const Outcome install = Install(prefix);
    ASSERT_EQ(install.status, 0) << install.out;
    EXPECT_EQ(install.out.find("Warning"), std::string::npos) << install.out;

    TempDir work;
    work.Write("in.txt", "x\n");
    const Outcome o =
        RunIn(work.Path(), (prefix / "bin" / "mirvo").string(), {"@unix2pc", "in.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Translation succesful!\r\n");
    EXPECT_EQ(work.Read("in.uni"), "x\r\n");
}

}  // namespace
}  // namespace mirvo::testing
