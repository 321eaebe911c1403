// The built binary against real faults: a full disk, a file-size limit,
// refused permissions, one file under two names, directories and FIFOs where
// files are expected, unreadable and hostile tables. Every failing run must
// say why in one line, exit with status 1 and lose nothing: infile stays as it
// was, and an outfile that existed before a failure ahead of its creation
// stays untouched.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <random>

#include "BuiltProgram.h"
#include "TableModel.h"

namespace mirvo::testing {
namespace {

const std::string kLocal = "Using local translation file.\r\n";
const std::string kSuccess = "Translation succesful!\r\n";
const std::string kKeep = "outfile from before\n";

// input with every byte x replaced by "XYZ", as the table "x XYZ" gives it.
std::string ThroughXyz(const std::string& input) {
    std::string out;
    for (const char c : input) out += c == 'x' ? std::string("XYZ") : std::string(1, c);
    return out;
}

// ---- A full disk: outfile keeps exactly what the system accepted ----

struct LimitCase {
    const char* what;
    rlim_t limit;
    std::size_t inputSize;
};

TEST(Fault, FileSizeLimitKeepsTheAcceptedPrefix) {
    // Writes go out in blocks of 8192 bytes and the rest at the close.
    const LimitCase cases[] = {
        {"nothing may be written", 0, 5000},
        {"the first block is cut", 5000, 30000},
        {"the limit ends a block", 16384, 30000},
        {"the write at the close is cut", 8500, 9000},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("t.XL", "x XYZ\r\n");
        const std::string input = AllByteValues(c.inputSize);
        dir.Write("in", input);
        dir.Write("out", std::string(40000, '#'));  // a longer outfile from before
        const rlim_t limit = c.limit;
        const Outcome o = Mirvo(dir, {"@t", "in", "out"}, [limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
        });
        const std::string expected = ThroughXyz(input);
        ASSERT_GT(expected.size(), c.limit);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, kLocal + "Write error in file: out (File too large)\n");
        EXPECT_EQ(dir.Read("out"), expected.substr(0, c.limit));
        EXPECT_EQ(dir.Read("in"), input);
    }
}

TEST(Fault, AFullDeviceIsAWriteError) {
    for (const std::size_t size : {1UL, 8192UL, 20000UL}) {
        SCOPED_TRACE(size);
        TempDir dir;
        if (!MakeDevice(dir / "full", 1, 7)) GTEST_SKIP() << "only root makes a device node";
        dir.Write("t.XL", "x XYZ\r\n");
        const std::string input = AllByteValues(size);
        dir.Write("in", input);
        const Outcome o = Mirvo(dir, {"@t", "in", "full"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, kLocal + "Write error in file: full (No space left on device)\n");
        EXPECT_EQ(dir.Read("in"), input);
    }
}

// ---- Refused permissions, met as an unprivileged user ----

constexpr uid_t kNobody = 65534;

// Root ignores permission bits, so the runs that must meet them drop to an
// unprivileged user first; anyone else runs as themself.
void DropPrivileges() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

// Hands a file of a test over to the user the runs go as.
void GiveAway(const std::string& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

// Whether a run after DropPrivileges() is refused a write to a read-only file.
bool PermissionsHold() {
    TempDir dir;
    dir.Write("ro", "");
    chmod(dir.Path().c_str(), 0755);
    chmod((dir / "ro").c_str(), 0444);
    if (geteuid() == 0 && (chown(dir.Path().c_str(), kNobody, kNobody) != 0 ||
                           chown((dir / "ro").c_str(), kNobody, kNobody) != 0)) {
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        DropPrivileges();
        const int fd = open((dir / "ro").c_str(), O_WRONLY);
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct PermissionCase {
    std::string what;
    std::string outfile;
    std::string reason;
    bool needsPermissions;
};

TEST(Fault, AnOutfileThatCannotBeCreatedIsReported) {
    const PermissionCase cases[] = {
        {"missing directory", "nodir/out", "No such file or directory", false},
        {"directory without write permission", "locked/out", "Permission denied", true},
        {"read-only outfile", "readonly", "Permission denied", true},
    };
    // The program is run from a copy that the unprivileged user may execute.
    TempDir bin;
    const std::string program = bin / "mirvo";
    std::filesystem::copy_file(kBinary, program);
    chmod(bin.Path().c_str(), 0755);
    chmod(program.c_str(), 0755);
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPermissions && !PermissionsHold()) continue;
        TempDir dir;
        chmod(dir.Path().c_str(), 0755);
        GiveAway(dir.Path());
        dir.Write("t.XL", "x XYZ\r\n");
        dir.Write("in", "xyz");
        dir.Write("readonly", kKeep);
        ASSERT_EQ(mkdir((dir / "locked").c_str(), 0555), 0);
        for (const char* name : {"t.XL", "in", "readonly", "locked"}) GiveAway(dir / name);
        chmod((dir / "t.XL").c_str(), 0644);
        chmod((dir / "in").c_str(), 0644);
        chmod((dir / "readonly").c_str(), 0444);

        const Outcome o = RunIn(dir.Path(), program, {"@t", "in", c.outfile}, DropPrivileges);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, kLocal + "Cannot create file: " + c.outfile + " (" + c.reason + ")\n");
        EXPECT_EQ(dir.Read("in"), "xyz");
        EXPECT_EQ(dir.Read("readonly"), kKeep);
        EXPECT_FALSE(dir.Exists("locked/out"));
    }
}

// A table or infile that is there but may not be read is named with the
// system's reason; the table of that name beside the program is not taken
// instead.
TEST(Fault, FilesThatAreThereButMayNotBeReadAreReportedWithTheirReason) {
    if (!PermissionsHold()) GTEST_SKIP() << "permission bits do not hold here";
    TempDir bin;
    const std::string program = bin / "mirvo";
    std::filesystem::copy_file(kBinary, program);
    bin.Write("unix2pc.XL", "a A\r\n");
    chmod(bin.Path().c_str(), 0755);
    chmod(program.c_str(), 0755);
    chmod((bin / "unix2pc.XL").c_str(), 0644);
    struct Case {
        std::string what;
        std::vector<std::string> arguments;
        std::string out, err;
    };
    const Case cases[] = {
        {"local table",
         {"@unix2pc", "in", "out"},
         "Cannot open file: unix2pc.XL (Permission denied)\n",
         ""},
        {"local table, --show",
         {"--show", "@unix2pc"},
         "",
         "Cannot open file: unix2pc.XL (Permission denied)\n"},
        {"infile",
         {"@t", "secret", "out"},
         "File not found: secret\r\n",
         "Cannot open file: secret (Permission denied)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        chmod(dir.Path().c_str(), 0755);
        GiveAway(dir.Path());
        dir.Write("t.XL", "a A\r\n");
        dir.Write("in", "abc");
        dir.Write("secret", "abc");
        dir.Write("unix2pc.XL", "a B\r\n");
        dir.Write("out", kKeep);
        for (const char* name : {"t.XL", "in", "secret", "unix2pc.XL", "out"}) GiveAway(dir / name);
        chmod((dir / "secret").c_str(), 0);
        chmod((dir / "unix2pc.XL").c_str(), 0);
        const Outcome o = RunIn(dir.Path(), program, c.arguments, DropPrivileges);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(dir.Read("out"), kKeep);
    }
}

TEST(Fault, ANewOutfileKeepsThePermissionsOfInfile) {
    struct Case {
        std::string what;
        mode_t umask, infile;
        std::string line;
        mode_t outfile;
    };
    const Case cases[] = {
        {"private infile", 022, 0600, "exec $M @t in new", 0600},
        {"derived outfile", 022, 0600, "exec $M @t in", 0600},
        {"read-only infile", 022, 0444, "exec $M @t in new", 0444},
        {"through the umask", 077, 0644, "exec $M @t in new", 0600},
        {"an existing outfile keeps its mode", 022, 0600, "exec $M @t in old", 0664},
        {"standard input gives the default", 022, 0600, "exec $M @t - new < in", 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("t.XL", "x XYZ\r\n");
        dir.Write("in", "xyz");
        dir.Write("old", kKeep);
        chmod((dir / "in").c_str(), c.infile);
        chmod((dir / "old").c_str(), 0664);
        const mode_t mask = c.umask;
        const Outcome o = RunIn(dir.Path(), "/bin/sh", {"-c", "M=" + kBinary + "; " + c.line},
                                [mask] { umask(mask); });
        EXPECT_EQ(o.status, 0) << o.out;
        const std::string outfile = c.line.find(" new") != std::string::npos   ? "new"
                                    : c.line.find(" old") != std::string::npos ? "old"
                                                                               : "in.t";
        struct stat st {};
        ASSERT_EQ(stat((dir / outfile).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.outfile);
        EXPECT_EQ(dir.Read(outfile), "XYZyz");
    }
}

// ---- One file under two names ----

struct SameFileCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* named;  // the outfile name the message gives
};

TEST(Fault, InfileIsNeverItsOwnOutfile) {
    TempDir dir;
    const std::string input = AllByteValues(20000);
    dir.Write("MIRVO.XL", "x XYZ\r\n");
    dir.Write("t.XL", "x XYZ\r\n");
    dir.Write("a.XLT", input);
    dir.Write("in", input);
    ASSERT_EQ(link((dir / "in").c_str(), (dir / "hard").c_str()), 0);
    std::filesystem::create_symlink("in", dir / "sym");
    std::filesystem::create_directory(dir / "sub");
    const std::string absolute = dir / "in";
    const SameFileCase cases[] = {
        {"derived name (default table)", {"a.XLT"}, "a.XLT"},
        {"given name", {"@t", "in", "in"}, "in"},
        {"./ spelling", {"@t", "in", "./in"}, "./in"},
        {"through a directory and back", {"@t", "in", "sub/../in"}, "sub/../in"},
        {"absolute path", {"@t", "in", absolute}, absolute.c_str()},
        {"hard link", {"@t", "in", "hard"}, "hard"},
        {"symlink as outfile", {"@t", "in", "sym"}, "sym"},
        {"symlink as infile", {"@t", "sym", "in"}, "in"},
    };
    for (const SameFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Mirvo(dir, c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, kLocal + "Infile and outfile are the same file: " + c.named + "\n");
        EXPECT_EQ(dir.Read("in"), input);
        EXPECT_EQ(dir.Read("a.XLT"), input);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "sym"));
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "in"), 2U);
}

// ---- Failures ahead of outfile's creation leave it alone ----

struct EarlyCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Fault, FailuresBeforeOutfileIsCreatedLeaveItUntouched) {
    TempDir dir;
    dir.Write("t.XL", "x XYZ\r\n");
    dir.Write("in", "xyz");
    std::filesystem::create_directory(dir / "adir");
    std::filesystem::create_directory(dir / "dirtable.XL");
    // Reading the process's own memory at offset 0 fails with EIO.
    std::filesystem::create_symlink("/proc/self/mem", dir / "memtable.XL");
    const EarlyCase cases[] = {
        {"missing infile", {"@t", "gone", "out"}, "File not found: gone\r\n"},
        {"infile is a directory", {"@t", "adir", "out"}, "File not found: adir\r\n"},
        {"missing table",
         {"@nosuchtable", "in", "out"},
         "No translation file found! Program aborted.\r\n"},
        {"table is a directory",
         {"@dirtable", "in", "out"},
         "No translation file found! Program aborted.\r\n"},
        {"table cannot be read",
         {"@memtable", "in", "out"},
         kLocal + "Read error in file: memtable.XL (Input/output error)\n"},
        {"a word too many", {"@t", "in", "out", "extra"}, "Too many arguments: extra\n"},
        {"an empty infile word", {"@t", "", "out"}, "File not found: \r\n"},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("out", kKeep);
        const Outcome o = Mirvo(dir, c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.message);
        EXPECT_EQ(dir.Read("out"), kKeep);
        EXPECT_EQ(dir.Read("in"), "xyz");
    }
}

TEST(Fault, FailuresAfterOutfileIsCreatedAreReported) {
    TempDir dir;
    dir.Write("t.XL", "x XYZ\r\n");
    dir.Write("in", "xyz");
    std::filesystem::create_directory(dir / "adir");
    dir.Write("out", kKeep);

    const Outcome toDirectory = Mirvo(dir, {"@t", "in", "adir"});
    EXPECT_EQ(toDirectory.status, 1);
    EXPECT_EQ(toDirectory.out, kLocal + "Cannot create file: adir (Is a directory)\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "adir"));

    // An infile that opens but cannot be read: outfile is created by then.
    const Outcome unreadable = Mirvo(dir, {"@t", "/proc/self/mem", "out"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, kLocal + "Read error in file: /proc/self/mem (Input/output error)\n");
    EXPECT_EQ(dir.Read("out"), "");
    EXPECT_EQ(dir.Read("in"), "xyz");
}

// ---- FIFOs: read whole, without hanging ----

// Opens the FIFO for writing in a child process (which waits for a reader),
// writes bytes in one write and closes. The child gives up after a while, so
// that a reader that never comes leaves nothing behind.
pid_t WriteOnceInto(const std::string& fifo, const std::string& bytes) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        const bool whole =
            write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        _exit(whole ? 0 : 2);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Fault, AFifoInfileIsTranslatedWhole) {
    TempDir dir;
    dir.Write("t.XL", "x XYZ\r\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string input = AllByteValues(30000);  // more than a pipe holds
    const pid_t writer = WriteOnceInto(dir / "fifo", input);
    const Outcome o = Mirvo(dir, {"@t", "fifo", "out"}, {}, 10);
    EXPECT_EQ(WaitFor(writer), 0);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kLocal + kSuccess);
    EXPECT_EQ(dir.Read("out"), ThroughXyz(input));
}

// A table is a regular file: a FIFO with no writer, or a device that never
// ends, would hang the run. Either is refused, in every mode, unopened.
TEST(Fault, ATableThatIsNoRegularFileIsRefusedUnopened) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out, err;
    };
    const std::string refused = "Cannot open file: t.XL (not a regular file)\n";
    const Case cases[] = {
        {{"@t", "in", "out"}, refused, ""},
        {{"-i", "@t", "in"}, "", refused},
        {{"--show", "@t"}, "", refused},
    };
    for (const bool device : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments[0] + (device ? " (a device)" : " (a FIFO)"));
            TempDir dir;
            if (device) {
                if (!MakeDevice(dir / "zero", 1, 5))
                    GTEST_SKIP() << "only root makes a device node";
                std::filesystem::create_symlink("zero", dir.Path() / "t.XL");
            } else {
                ASSERT_EQ(mkfifo((dir / "t.XL").c_str(), 0600), 0);
            }
            dir.Write("in", "xyz");
            const Outcome o = Mirvo(dir, c.arguments, {}, 10);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.out, c.out);
            EXPECT_EQ(o.err, c.err);
            EXPECT_EQ(dir.Read("in"), "xyz");
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
        }
    }
}

// ---- Hostile tables ----

// What the run must write for input through the table file: each byte's
// entry as the plain model of the table rules reads the file.
std::string ThroughTableFile(const std::string& tableFile, const std::string& input) {
    const std::array<std::string, 256> table = fuzz::ModelLoad(ReadFile(tableFile));
    std::string out;
    for (const char c : input) out += table[static_cast<std::uint8_t>(c)];
    return out;
}

struct TableCase {
    std::string what;
    std::string table;
    std::string expected;  // for the input "abcx"; empty: as the model reads the table
};

TEST(Fault, AnyTableFileTranslatesWithoutHarm) {
    // Lines as long as a table file may be: 1 MB less what goes around them.
    const std::size_t longest = (std::size_t{1} << 20) - 16;
    const std::string megabyte(longest, 'y');
    std::vector<TableCase> cases = {
        {"empty", "", "abcx"},
        {"one 1 MB line", "a " + megabyte, std::string(50, 'y') + "bcx"},
        {"a 1 MB line, then another", "a " + megabyte + "\r\nb B\r\n",
         std::string(50, 'y') + "Bcx"},
        {"a 1 MB line of line ends", std::string(longest, '\r') + "c C", "abCx"},
        {"a 1 MB line of carets", "x" + std::string(longest, '^'), "abc"},
        {"LF lines", "a A\nb\n", "Acx"},
    };
    for (unsigned seed = 1; seed <= 8; ++seed) {
        cases.push_back(
            {"random bytes, seed " + std::to_string(seed), RandomBytes(seed * 3000, seed), ""});
    }
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("t.XL", c.table);
        const std::string input = c.expected.empty() ? AllByteValues(2000) : "abcx";
        dir.Write("in", input);
        const Outcome o = Mirvo(dir, {"@t", "in", "out"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, kLocal + kSuccess);
        EXPECT_EQ(dir.Read("in"), input);
        EXPECT_EQ(dir.Read("t.XL"), c.table);
        const std::string expected =
            c.expected.empty() ? ThroughTableFile(dir / "t.XL", input) : c.expected;
        EXPECT_EQ(dir.Read("out"), expected);
    }
}

}  // namespace
}  // namespace mirvo::testing
