// The built program as a Unix filter: standard input and output under their
// own names and others, redirections that must keep their meaning, a
// terminal that sees each line at once, whole long names, extra words, and
// names that must not reach the terminal raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "BuiltProgram.h"

namespace mirvo::testing {
namespace {

// Each test runs the built program as a separate process and compares its streams and files byte
// for byte. These two messages end in CR LF, while many error lines expected below end in LF
// alone, so neither the spelling nor the line ends here may be tidied.
const std::string kLocal = "Using local translation file.\r\n";
const std::string kSuccess = "Translation succesful!\r\n";

// A shell line run in dir, with $M the program.
Outcome Shell(const TempDir& dir, const std::string& line) {
    // The semicolon makes the assignment a command of its own. Written as a prefix to the
    // program's command, it would take effect only after $M had been expanded. Many lines below
    // use exec so that the program takes the shell's place, redirections included.
    return RunIn(dir.Path(), "/bin/sh", {"-c", "M=" + kBinary + "; " + line});
}

// GoogleTest builds a new fixture for each test, so a test may overwrite or grow these files
// without harm to the next.
class Streams : public ::testing::Test {
   protected:
    void SetUp() override {
        dir_.Write("t.XL", "x XYZ\r\n");
        dir_.Write("in", "axbx\n");
    }
    TempDir dir_;
    // What t.XL makes of in: both x of "axbx" become XYZ, the other bytes and the newline pass
    // through.
    const std::string translated_ = "aXYZbXYZ\n";
};

// One's own tables: $XDG_CONFIG_HOME/mirvo/ when that is absolute, else
// ~/.config/mirvo/; found after the current directory, and not announced.
TEST_F(Streams, TheUsersOwnTablesAreFoundInTheConfigurationDirectory) {
    // The two tables share a name but turn x into different letters, so X or H in the output tells
    // which one was read.
    std::filesystem::create_directories(dir_.Path() / "xdg" / "mirvo");
    std::filesystem::create_directories(dir_.Path() / "home" / ".config" / "mirvo");
    dir_.Write("xdg/mirvo/own.XL", "x X\r\n");
    dir_.Write("home/.config/mirvo/own.XL", "x H\r\n");
    struct Case {
        std::string name, environment, out, translated;
    };
    // Expecting kSuccess without kLocal is what proves the table is not announced. In the last
    // case xdg/mirvo/own.XL does exist relative to the current directory, so a program that
    // accepted the relative value would give aXbX.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", "XDG_CONFIG_HOME=$PWD/xdg HOME=$PWD/home", kSuccess, "aXbX\n"},
        {"unset: ~/.config", "HOME=$PWD/home", kSuccess, "aHbH\n"},
        {"relative: ignored", "XDG_CONFIG_HOME=xdg HOME=$PWD/home", kSuccess, "aHbH\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value inherited from whoever runs the tests would spoil the second case, hence the
        // unset first; env then sets only what the case names.
        const Outcome o =
            Shell(dir_, "unset XDG_CONFIG_HOME; env " + c.environment + " $M @own in out");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(dir_.Read("out"), c.translated);
    }
    // One of the current directory comes first.
    dir_.Write("own.XL", "x L\r\n");
    // The table under xdg is still there and would give X. The L, and the announcement that now
    // appears, show that the local one was taken.
    const Outcome local = Shell(dir_, "XDG_CONFIG_HOME=$PWD/xdg $M @own in out");
    EXPECT_EQ(local.out, kLocal + kSuccess);
    EXPECT_EQ(dir_.Read("out"), "aLbL\n");
}

// On a pseudo-terminal (script gives one), a run of more than a second
// shows its progress on standard error and clears it; the same run with
// standard error a file shows none.
TEST_F(Streams, ProgressOnATerminalOnly) {
    if (Shell(dir_, "command -v script").status != 0) GTEST_SKIP() << "script is not installed";
    // The first pause carries the run past one second. The third x then brings the count to 3
    // bytes, and the second pause keeps the input open long enough for that count to be shown
    // before the last x ends the run.
    const std::string slow = "(printf xx; sleep 1.3; printf x; sleep 0.3; printf x) | ";
    // The outer shell expands $M inside the double quotes, which it must, since the shell that
    // script starts does not know M. With -e, script returns the status of the command, and its
    // typescript goes to /dev/null.
    const Outcome terminal = Shell(dir_, "script -qec \"" + slow + "$M @t - out\" /dev/null");
    EXPECT_EQ(terminal.status, 0);
    // A carriage return and ESC [K go back to the line's start and erase it. The count is of
    // input: three x read would be nine bytes written. The next check wants the same erasure right
    // before the final message, so no progress text is left beside it.
    EXPECT_NE(terminal.out.find("\r\x1b[Kmirvo: 3 B"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\r\x1b[KTranslation succesful!"), std::string::npos)
        << terminal.out;
    EXPECT_EQ(dir_.Read("out"), "XYZXYZXYZXYZ");
    // Because out is a named file, the usual messages go to standard output, and err must be
    // wholly empty.
    const Outcome file = Shell(dir_, slow + "$M @t - out 2> err");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(dir_.Read("err"), "");
}

TEST_F(Streams, OutfileOnStandardOutputGetsTheDataAndNothingElse) {
    // Four spellings of descriptor 1. With the data on standard output the messages move to
    // standard error, and comparing both streams whole shows that neither leaks into the other.
    for (const std::string outfile : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(outfile);
        const Outcome o = Mirvo(dir_, {"@t", "in", outfile});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, translated_);
        EXPECT_EQ(o.err, kLocal + kSuccess);
    }
}

TEST_F(Streams, RedirectionsKeepTheirMeaning) {
    struct Case {
        std::string line, file;
    };
    // The shell opens f before the program starts: > empties it, >> keeps "old" and appends. A
    // program that opened f again by name and truncated it would lose "old" in the appending
    // cases. Where f is also given as outfile, it must be recognised as standard output, so the
    // messages go to standard error there too.
    const Case cases[] = {
        {"exec $M @t in /dev/stdout > f", translated_},
        {"exec $M @t in - >> f", "old\n" + translated_},
        {"exec $M @t in /dev/stdout >> f", "old\n" + translated_},
        // The name of the file standard output is redirected to.
        {"exec $M @t in f >> f", "old\n" + translated_},
        {"exec $M @t - < in >> f", "old\n" + translated_},
        {"printf 'axbx\\n' | $M @t - >> f", "old\n" + translated_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every case changes f, so each starts from the same content.
        dir_.Write("f", "old\n");
        const Outcome o = Shell(dir_, c.line);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(dir_.Read("f"), c.file);
        EXPECT_EQ(o.err, kLocal + kSuccess);
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(Streams, StandardInputUnderItsNames) {
    struct Case {
        std::string line;
    };
    // The first three lines feed a pipe, the last a regular file. The doubled backslash leaves \n
    // for the shell's printf to turn into a newline.
    for (const std::string line :
         {"printf 'axbx\\n' | $M @t -", "printf 'axbx\\n' | $M @t /dev/stdin -",
          "printf 'axbx\\n' | $M @t /dev/fd/0 /dev/stdout", "$M @t /dev/stdin - < in"}) {
        SCOPED_TRACE(line);
        const Outcome o = Shell(dir_, line);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, translated_);
    }
    // Infile "-" with an outfile of its own: the messages stay on standard
    // output.
    const Outcome toFile = Shell(dir_, "printf 'axbx\\n' | $M @t - out");
    // It is the outfile that decides where messages go, not where the input comes from.
    EXPECT_EQ(toFile.out, kLocal + kSuccess);
    EXPECT_EQ(dir_.Read("out"), translated_);
}

TEST_F(Streams, StandardInputThatIsASocket) {
    // Linux refuses to open a socket through /dev/stdin, so this passes only if the program reads
    // the descriptor it already has.
    const Outcome o = Mirvo(dir_, {"@t", "/dev/stdin", "out"}, [] {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(125);
        // A second process plays the writer. It sends five bytes, leaving out the array's closing
        // NUL, and leaves by _exit so that no exit handlers or buffers copied from the test
        // process run twice.
        if (fork() == 0) {
            close(pair[0]);
            const char data[] = "axbx\n";
            if (write(pair[1], data, sizeof data - 1) < 0) _exit(1);
            _exit(0);
        }
        // If this copy of the writing end stayed open, the program would hold it too and would
        // never see the end of its input.
        close(pair[1]);
        dup2(pair[0], STDIN_FILENO);
        close(pair[0]);
    });
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(dir_.Read("out"), translated_);
}

TEST_F(Streams, StandardOutputOnInfileIsRefusedAndInfileKept) {
    // Only >> can be tested here, since > would empty in before the program ran. Appending to the
    // file being read would also feed the translation back as new input.
    for (const std::string line : {"exec $M @t in /dev/stdout >> in", "exec $M @t in - >> in",
                                   "exec $M @t - - < in >> in"}) {
        SCOPED_TRACE(line);
        const Outcome o = Shell(dir_, line);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(dir_.Read("in"), "axbx\n");
        EXPECT_TRUE(o.err.ends_with("\n") &&
                    o.err.find("Infile and outfile are the same file: ") != std::string::npos)
            << o.err;
    }
}

TEST_F(Streams, StandardInputThatCannotBeReadLeavesOutfileAlone) {
    struct Case {
        std::string line, name, reason;
    };
    // Three ways for a read to fail: <&- closes descriptor 0, < / opens a directory, which can be
    // opened but not read, and 0>wo opens it for writing only. To keep k whole, the program must
    // find this out before it truncates the outfile.
    const Case cases[] = {
        {"exec $M @t - k <&-", "-", "Bad file descriptor"},
        {"exec $M @t - k < /", "-", "Is a directory"},
        {"exec $M @t - k 0>wo", "-", "Bad file descriptor"},
        {"exec $M @t /dev/stdin k < /", "/dev/stdin", "Is a directory"},
        {"exec $M @t /dev/stdin k <&-", "/dev/stdin", "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dir_.Write("k", "OLD\n");
        const Outcome o = Shell(dir_, c.line);
        EXPECT_EQ(o.status, 1);
        // The failure is told on both streams, with the reason only on standard error. Neither
        // holds kLocal, so the input is checked before the table is announced.
        EXPECT_EQ(o.out, "File not found: " + c.name + "\r\n");
        EXPECT_EQ(o.err, "Cannot open file: " + c.name + " (" + c.reason + ")\n");
        EXPECT_EQ(dir_.Read("k"), "OLD\n");
    }
}

TEST_F(Streams, OneFifoPipeOrSocketGivenTwiceIsRefused) {
    ASSERT_EQ(mkfifo((dir_ / "p").c_str(), 0600), 0);
    struct Case {
        std::string line, named;
    };
    // Opening a FIFO at one end normally waits for the other, so the refusal has to come before
    // such an open. "p" and "./p" show that the file is compared and not its spelling, and the
    // message names the outfile as given. In the last case <> opens both ends at once, so the
    // shell itself does not wait.
    const Case cases[] = {
        {"exec $M @t p p", "p"},
        {"exec $M @t p ./p", "./p"},
        {"printf 'axbx\\n' | $M @t - /dev/stdin", "/dev/stdin"},
        {"printf 'axbx\\n' | $M @t /dev/stdin /dev/fd/0", "/dev/fd/0"},
        {"exec $M @t - - 0<>p 1<>p", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome o =
            RunIn(dir_.Path(), "/bin/sh", {"-c", "M=" + kBinary + "; " + c.line}, {}, 10);
        EXPECT_EQ(o.status, 1);
        // The streams are joined because the message goes to standard error when the outfile is
        // standard output, and to standard output otherwise.
        EXPECT_EQ(o.out + o.err,
                  kLocal + "Infile and outfile are the same file: " + c.named + "\n");
    }
    // A socket as both standard input and standard output.
    const Outcome socket = Mirvo(dir_, {"@t", "-", "-"}, [] {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(125);
        dup2(pair[0], STDIN_FILENO);
        // Standard output is now the socket, so the messages can be looked for only on standard
        // error.
        dup2(pair[0], STDOUT_FILENO);
    });
    EXPECT_EQ(socket.status, 1);
    EXPECT_EQ(socket.err, kLocal + "Infile and outfile are the same file: -\n");
}

// A device node of the test's own (made by root), never the machine's: a
// run that wrongly replaced it would replace only that.
TEST_F(Streams, ADeviceAsBothInfileAndOutfileTranslates) {
    // mknod is tried only as root, and its failure, as in a restricted container, skips the test
    // as well. Major 1, minor 3 is Linux's null device, which reads as empty and discards what is
    // written, so using it on both sides is no conflict.
    if (geteuid() != 0 || mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "only root makes a device node";
    }
    const Outcome o = Mirvo(dir_, {"@t", "null", "null"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kLocal + kSuccess);
}

TEST_F(Streams, AClosedStandardOutputIsNeverAFile) {
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string line, named;
    };
    // A newly opened file gets the lowest free descriptor. With 1 closed, an infile could land
    // there, and /dev/stdout would then lead to the infile.
    const Case cases[] = {
        {"exec $M @t in - >&-", "-"},
        {"exec $M @t in /dev/stdout >&-", "/dev/stdout"},
        // The FIFO, opened first, must not be what /dev/stdout leads to.
        {"printf 'axbx\\n' > fifo & exec $M @t fifo /dev/stdout >&-", "/dev/stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome o =
            RunIn(dir_.Path(), "/bin/sh", {"-c", "M=" + kBinary + "; " + c.line}, {}, 10);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, kLocal + "Write error in file: " + c.named + " (Bad file descriptor)\n");
        // Had in been opened as descriptor 1 and written to, its content would have changed.
        EXPECT_EQ(dir_.Read("in"), "axbx\n");
    }
}

TEST_F(Streams, OutputThatIsLostMakesTheStatusOne) {
    struct Case {
        std::string line;
        bool translated;  // out holds the translation all the same
        std::string err;  // what standard error says of it
    };
    const std::string lost = "Write error on standard output.\n";
    // /dev/full can be opened but fails every write for lack of space. In the first two cases only
    // the messages are lost, so out is complete and the status is still 1. In the third the
    // messages of standard error are lost, which leaves nothing there to compare.
    const Case cases[] = {
        {"exec $M @t in out >/dev/full", true, lost},
        {"exec $M @t in out >&-", true, lost},
        {"exec $M @t in - 2>/dev/full >out", true, ""},
        {"exec $M --help >/dev/full", false, lost},
        {"exec $M --version >/dev/full", false, lost},
        {"exec $M --version >&-", false, lost},
        {"exec $M --show @t >/dev/full", false, kLocal + lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A translation left by an earlier case would otherwise count as this one's.
        std::filesystem::remove(dir_.Path() / "out");
        const Outcome o = Shell(dir_, c.line);
        EXPECT_EQ(o.status, 1);
        // Read is reached only if out exists. The result is compared with c.translated, so a
        // translation that should not be there fails as surely as a missing one.
        EXPECT_EQ(dir_.Exists("out") && dir_.Read("out") == translated_, c.translated);
        EXPECT_EQ(o.err, c.err);
    }
}

TEST_F(Streams, ANameOfStandardInputWithoutOutfileWritesToStandardOutput) {
    // A name derived from /dev/stdin would be made in /dev, outside the
    // test's directory.
    const bool derivedBefore = std::filesystem::exists("/dev/stdin.t");
    for (const std::string line : {"printf 'axbx\\n' | $M @t /dev/stdin", "$M @t /dev/fd/0 < in"}) {
        SCOPED_TRACE(line);
        // Counting the entries catches a derived outfile whatever name it was given.
        const auto before = std::distance(std::filesystem::directory_iterator(dir_.Path()),
                                          std::filesystem::directory_iterator());
        const Outcome o = Shell(dir_, line);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, translated_);
        EXPECT_EQ(o.err, kLocal + kSuccess);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                                std::filesystem::directory_iterator()),
                  before);
    }
    EXPECT_EQ(std::filesystem::exists("/dev/stdin.t"), derivedBefore);
}

// A terminal outfile sees the translation of a line while the input is
// still open.
TEST_F(Streams, ATerminalSeesEachLineAtOnce) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Copied at once, because ptsname returns a buffer that a later call may overwrite.
    const std::string terminal = ptsname(master);
    // Held open by the test, so that the terminal stays up between opens.
    const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode turns off output processing; otherwise the terminal would turn "\n" into "\r\n" and
    // the exact comparison below would fail.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        // The child must drop its copy of the writing end, or its own input would never end.
        close(input[1]);
        close(slave);
        close(master);
        if (chdir(dir_.Path().c_str()) != 0) _exit(126);
        execl(kBinary.c_str(), kBinary.c_str(), "@t", "-", terminal.c_str(), nullptr);
        _exit(127);
    }
    close(input[0]);
    // The writing end stays open after this line, so a program that held its output back until the
    // end of input would show nothing in the loop below.
    ASSERT_EQ(write(input[1], "x1\n", 3), 3);
    std::string seen;
    char buffer[256];
    // At most 100 waits of 100 ms, about ten seconds. One read may bring only part of the line, so
    // the pieces are gathered until the whole line is there.
    for (int tries = 0; tries < 100 && seen.find("XYZ1\n") == std::string::npos; ++tries) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(seen, "XYZ1\n");
    // This ends the child's input and must come before waitpid, which would otherwise wait for a
    // program that is still waiting to read.
    close(input[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(slave);
    close(master);
}

TEST(WholeNames, LongNamesAreUsedWhole) {
    TempDir dir;
    dir.Write("t.XL", "x X\r\n");
    // A file named by the first 79 bytes of a longer, missing name.
    const std::string missing(100, 'm');
    dir.Write(missing.substr(0, 79), "wrong file");
    // A name cut to 79 bytes would open "wrong file" and succeed. The message must hold all 100
    // bytes, and no outfile may have been made.
    const Outcome notFound = RunIn(dir.Path(), kBinary, {"@t", missing, "out"});
    EXPECT_EQ(notFound.status, 1);
    EXPECT_EQ(notFound.out, "File not found: " + missing + "\r\n");
    EXPECT_FALSE(dir.Exists("out"));

    // A long infile under a long directory, outfile derived beside it.
    const std::string directory = std::string(120, 'd');
    std::filesystem::create_directory(dir / directory);
    // The path comes to 120 + 1 + 150 + 4 = 275 bytes, though each of its parts stays under the
    // usual limit of 255.
    const std::string infile = directory + "/" + std::string(150, 'f') + ".txt";
    dir.Write(infile, "xyx");
    const Outcome derived = RunIn(dir.Path(), kBinary, {"@t", infile});
    EXPECT_EQ(derived.status, 0) << derived.out;
    // The derived name keeps the directory whole, cuts the 150 f to eight and takes the table's
    // name, t, as its extension.
    EXPECT_EQ(dir.Read(directory + "/ffffffff.t"), "XyX");

    // A table name of 78 bytes keeps its ".XL".
    const std::string base(78, 'b');
    dir.Write(base + ".XL", "y Y\r\n");
    // With ".XL" the file's name has 81 bytes. This table changes y instead of x, so "xYx" proves
    // that it was used and not t.XL.
    EXPECT_EQ(RunIn(dir.Path(), kBinary, {"@" + base, infile, "out"}).status, 0);
    EXPECT_EQ(dir.Read("out"), "xYx");

    // The system's own limit is reported as for any other name.
    const std::string tooLong = std::string(300, 'o');
    // 300 bytes exceed the limit for one name, so creation fails. Table and infile are in order,
    // which is why kLocal comes first.
    const Outcome refused = RunIn(dir.Path(), kBinary, {"@t", infile, tooLong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, kLocal + "Cannot create file: " + tooLong + " (File name too long)\n");
}

TEST(WholeNames, AProgramInADeepDirectoryFindsItsTables) {
    TempDir root;
    const std::filesystem::path deep = root.Path() / std::string(90, 'p') / std::string(90, 'q');
    std::filesystem::create_directories(deep);
    // The program is copied so that its own directory, a path of more than 180 bytes, holds the
    // table. The current directory has none, and so the output below lacks kLocal.
    std::filesystem::copy_file(kBinary, deep / "mirvo");
    // The temporary stream is closed at the end of this statement, so the table is complete before
    // the program runs.
    std::ofstream(deep / "up.XL", std::ios::binary) << "a A\r\n";
    TempDir work;
    work.Write("in.txt", "abc");
    const Outcome o = RunIn(work.Path(), (deep / "mirvo").string(), {"@up", "in.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kSuccess);
    EXPECT_EQ(work.Read("in.up"), "Abc");
}

TEST(Words, ExtraAndEmptyWordsChangeNothing) {
    TempDir dir;
    dir.Write("t.XL", "x X\r\n");
    for (const std::string name : {"a.txt", "b.txt", "c.txt", "report.txt"}) dir.Write(name, "x");
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Two file names are the most that are taken, with or without a table word. An empty or blank
    // word still counts as the infile: were it dropped, report.txt would move into its place and
    // be translated into report.t, which is checked for below.
    const Case cases[] = {
        {{"@t", "a.txt", "b.txt", "c.txt"}, "Too many arguments: c.txt\n"},
        {{"a.txt", "b.txt", "c.txt"}, "Too many arguments: c.txt\n"},
        {{"@t", "", "report.txt"}, "File not found: \r\n"},
        {{""}, "File not found: \r\n"},
        {{"@t", "  ", "report.txt"}, "File not found:   \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const Outcome o = RunIn(dir.Path(), kBinary, c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.out);
        for (const std::string name : {"a.txt", "b.txt", "c.txt", "report.txt"}) {
            EXPECT_EQ(dir.Read(name), "x") << name;
        }
        EXPECT_FALSE(dir.Exists("report.t"));
    }
}

TEST(Words, AFileNamedLikeAnOptionIsReadFromTheFile) {
    TempDir dir;
    dir.Write("t.XL", "x X\r\n");
    dir.Write("-x", "xyx");
    // Standard input holds other bytes, which must not be read.
    const auto otherInput = [] {
        int input[2];
        // Five bytes fit in the pipe, so the write cannot block before anyone reads. Closing the
        // writing end afterwards gives a program that does read them an end of input, so it would
        // fail on the content instead of hanging.
        if (pipe(input) != 0 || write(input[1], "other", 5) != 5) _exit(125);
        close(input[1]);
        dup2(input[0], STDIN_FILENO);
    };
    const Outcome given = RunIn(dir.Path(), kBinary, {"@t", "-x", "out"}, otherInput);
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(dir.Read("out"), "XyX");
    const Outcome derived = RunIn(dir.Path(), kBinary, {"@t", "-x"}, otherInput);
    EXPECT_EQ(derived.status, 0);
    EXPECT_EQ(derived.out, kLocal + kSuccess);
    // "-x" has no extension to replace, so ".t" is added to the whole name.
    EXPECT_EQ(dir.Read("-x.t"), "XyX");
}

TEST(Words, AnOutfileThatIsTheTableIsRefused) {
    TempDir dir;
    dir.Write("XL.foo", "abc");
    // The link is made before its target exists, which is allowed; each case below writes XL.XL
    // first.
    std::filesystem::create_symlink("XL.XL", dir.Path() / "link");
    const std::string table = "a b\r\n";
    struct Case {
        std::string line, out, err;
    };
    const std::string refused = "Outfile is the translation file: ";
    // In the first case no outfile is given: XL.foo under the table XL derives XL.XL, the table
    // itself. The link leads to the same file under another name, and the last case reaches it
    // through standard output, so there the message goes to standard error.
    const Case cases[] = {
        {"exec $M @XL XL.foo", kLocal + refused + "XL.XL\n", ""},
        {"exec $M @XL XL.foo XL.XL", kLocal + refused + "XL.XL\n", ""},
        {"exec $M @XL XL.foo link", kLocal + refused + "link\n", ""},
        {"exec $M @XL XL.foo - >> XL.XL", "", kLocal + refused + "-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Written anew so that a case that damaged the table cannot affect the next.
        dir.Write("XL.XL", table);
        const Outcome o = Shell(dir, c.line);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(dir.Read("XL.XL"), table);
    }
}

TEST(Words, ADerivedNameKeepsWholeCharacters) {
    TempDir dir;
    dir.Write("unix2pc.XL", "^J ^M^J\r\n");
    dir.Write("日本語のファイル.txt", "a\n");
    const Outcome o = RunIn(dir.Path(), kBinary, {"@unix2pc", "日本語のファイル.txt"});
    EXPECT_EQ(o.status, 0);
    // The name before ".txt" has eight characters of three bytes each. A cut at eight bytes would
    // split the third, so only two characters, six bytes, are kept. The extension is the first
    // three letters of unix2pc, and the table turns LF into CR LF.
    EXPECT_EQ(dir.Read("日本.uni"), "a\r\n");
}

TEST(Words, NamesAreShownWithTheirControlBytesVisible) {
    TempDir dir;
    dir.Write("t.XL", "");
    // The literal is in pieces because a hex escape takes every hex digit that follows: "\x9b2"
    // would be read as one escape.
    const std::string name =
        "a\x1b[2Jb\r\nTranslation succesful!\x7f\xc2\x9b"
        "2J\x9b"
        "2J\xc3\xa9";
    const Outcome o = RunIn(dir.Path(), kBinary, {"@t", name});
    EXPECT_EQ(o.status, 1);
    // ESC, CR, LF and DEL appear in caret form, as ^[, ^M, ^J and ^?. The bytes C2 9B are valid
    // UTF-8 but encode a control character, and the lone 9B is not valid UTF-8, so both appear as
    // hex. C3 A9 is an ordinary letter and passes unchanged. The final CR LF belongs to the
    // message.
    EXPECT_EQ(o.out,
              "File not found: a^[[2Jb^M^JTranslation succesful!^?\\xC2\\x9B2J\\x9B2J\xc3\xa9\r\n");
}

}  // namespace
}  // namespace mirvo::testing
