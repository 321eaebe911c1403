// The built program translating files into themselves: the bytes, modes,
// owners and (with -k) times it keeps, the links it follows, what it refuses,
// and that a full disk, a signal or kill -9 midway leaves each file exactly as
// it was; then the recipes for GNU parallel, where that is installed.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "BuiltProgram.h"

extern char** environ;

namespace mirvo::testing {
namespace {

constexpr const char* kTable = "^J ^M^J\r\n";
// Every in-place run with a table in the current directory says so.
const std::string kLocal = "Using local translation file.\r\n";

// Every LF as CR LF, as the table above gives it.
std::string Unix2pc(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Lines(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "a line of text " + std::to_string(text.size()) + "\n";
    return text;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in a directory with ".mirvo-partial-" in them.
std::vector<std::string> Replacements(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".mirvo-partial-") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST(InPlaceRun, KeepsTheModesAndWithKeepDateTheTimes) {
    for (const bool keepDate : {false, true}) {
        SCOPED_TRACE(keepDate ? "-k" : "without -k");
        TempDir dir;
        dir.Write("unix2pc.XL", kTable);
        const mode_t modes[] = {0600, 0640, 0664, 0755, 0444, 0604};
        std::vector<std::string> arguments = {keepDate ? "-qik" : "-qi", "@unix2pc"};
        for (const mode_t mode : modes) {
            const std::string name = "m" + std::to_string(mode);
            dir.Write(name, Lines(mode * 7));
            ASSERT_EQ(chmod((dir / name).c_str(), mode), 0);
            const timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
            arguments.push_back(name);
        }
        const Outcome o = Mirvo(dir, arguments);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, kLocal);
        for (const mode_t mode : modes) {
            const std::string name = "m" + std::to_string(mode);
            SCOPED_TRACE(name);
            // Before the test reads it, which may change its access time.
            const struct stat st = StatOf(dir / name);
            EXPECT_EQ(dir.Read(name), Unix2pc(Lines(mode * 7)));
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(st.st_nlink, 1U);
            if (keepDate) {
                EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
                EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
                EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
                EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
            } else {
                EXPECT_GT(st.st_mtim.tv_sec, 1100000000);
            }
        }
        EXPECT_TRUE(Replacements(dir.Path()).empty());
    }
}

TEST(InPlaceRun, KeepsTheOwnerAndGroupWhereTheSystemAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "only a privileged process gives a file away";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("theirs", "x\n");
    dir.Write("mine", "y\n");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod((dir / "theirs").c_str(), 0640), 0);
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "theirs", "mine"});
    EXPECT_EQ(o.status, 0) << o.err;
    const struct stat theirs = StatOf(dir / "theirs");
    EXPECT_EQ(theirs.st_uid, 1234U);
    EXPECT_EQ(theirs.st_gid, 5678U);
    EXPECT_EQ(theirs.st_mode & 07777, 0640U);
    const struct stat mine = StatOf(dir / "mine");
    EXPECT_EQ(mine.st_uid, geteuid());
    EXPECT_EQ(dir.Read("theirs"), "x\r\n");
}

constexpr uid_t kNobody = 65534;

// In the child, before the program starts: the run goes as an unprivileged
// user.
void AsNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

// A directory every user may write in, as a shared one is (sticky).
void Share(const TempDir& dir) {
    ASSERT_EQ(chmod(dir.Path().c_str(), 01777), 0);
}

bool HasSetfacl() {
    return std::system("command -v setfacl >/dev/null 2>&1") == 0;
}

// The access control list of path as getfacl gives it, without comments.
std::string AccessList(const std::string& path, bool defaults = false) {
    const Outcome o = RunIn(
        "/", "/bin/sh",
        {"-c", std::string("getfacl -cp ") + (defaults ? "-d " : "") + "'" + path + "' 2>&1"});
    return o.out;
}

// The access control list stays as it was, and a directory's default list
// is not applied to the replacement: no one gains or loses access.
TEST(InPlaceRun, KeepsTheAccessControlListAndTakesNoDefaultOne) {
    if (!HasSetfacl()) GTEST_SKIP() << "setfacl is not installed (Debian: acl)";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("listed", "l\n");
    ASSERT_EQ(chmod((dir / "listed").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "shared");
    dir.Write("shared/plain", "p\n");
    ASSERT_EQ(chmod((dir / "shared/plain").c_str(), 0600), 0);
    const Outcome set = RunIn(dir.Path(), "/bin/sh",
                              {"-c",
                               "setfacl -m u:1234:rw,g::--- listed && "
                               "setfacl -m d:u:1234:rwx,d:g::rwx shared"});
    if (set.status != 0) GTEST_SKIP() << "the file system takes no access control list";
    const std::string listedBefore = AccessList(dir / "listed");
    const std::string plainBefore = AccessList(dir / "shared/plain");
    ASSERT_NE(listedBefore.find("user:1234:rw-"), std::string::npos) << listedBefore;
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "listed", "shared/plain"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(dir.Read("listed"), "l\r\n");
    EXPECT_EQ(dir.Read("shared/plain"), "p\r\n");
    EXPECT_EQ(AccessList(dir / "listed"), listedBefore);
    EXPECT_EQ(AccessList(dir / "shared/plain"), plainBefore);
    EXPECT_EQ(AccessList(dir / "shared/plain").find("1234"), std::string::npos);
    EXPECT_EQ(StatOf(dir / "shared/plain").st_mode & 07777, 0600U);
}

TEST(InPlaceRun, KeepsExtendedAttributes) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("a", "a\n");
    if (setxattr((dir / "a").c_str(), "user.origin", "scanner", 7, 0) != 0) {
        GTEST_SKIP() << "the file system keeps no user attributes";
    }
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "a"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(dir.Read("a"), "a\r\n");
    char value[16] = {};
    EXPECT_EQ(getxattr((dir / "a").c_str(), "user.origin", value, sizeof value), 7);
    EXPECT_EQ(std::string(value), "scanner");
}

// Run as root, a link is followed only when it is root's or the owner's of
// the file it leads to: another user's link to a file of root's is refused.
TEST(InPlaceRun, ALinkOfAnotherUserIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a link to another user";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("roots", "r\n");
    dir.Write("theirs", "t\n");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 1234, 1234), 0);
    std::filesystem::create_symlink("roots", dir.Path() / "evil");
    std::filesystem::create_symlink("theirs", dir.Path() / "own");
    ASSERT_EQ(lchown((dir / "evil").c_str(), 1234, 1234), 0);
    ASSERT_EQ(lchown((dir / "own").c_str(), 1234, 1234), 0);
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "evil", "own"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kLocal + "Not translated: evil (a link of another user)\n");
    EXPECT_EQ(dir.Read("roots"), "r\n");
    EXPECT_EQ(dir.Read("theirs"), "t\r\n");
    EXPECT_EQ(StatOf(dir / "theirs").st_uid, 1234U);
}

// The rule holds for a link among the directories of a name too: another
// user's link in a group-writable tree does not lead root's run to a file of
// root's; the owner's own link does lead to the owner's file.
TEST(InPlaceRun, ALinkOfAnotherUserOnTheWayIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a link to another user";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    for (const char* sub : {"proj", "rootonly", "theirs"}) {
        ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
    }
    dir.Write("rootonly/passwd", "r\n");
    dir.Write("theirs/notes", "t\n");
    ASSERT_EQ(chown((dir / "theirs/notes").c_str(), 1234, 1234), 0);
    std::filesystem::create_directory_symlink("../rootonly", dir.Path() / "proj" / "sub");
    std::filesystem::create_directory_symlink("../theirs", dir.Path() / "proj" / "own");
    ASSERT_EQ(lchown((dir / "proj/sub").c_str(), 1234, 1234), 0);
    ASSERT_EQ(lchown((dir / "proj/own").c_str(), 1234, 1234), 0);
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "proj/sub/passwd", "proj/own/notes"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kLocal + "Not translated: proj/sub/passwd (a link of another user)\n");
    EXPECT_EQ(dir.Read("rootonly/passwd"), "r\n");
    EXPECT_EQ(dir.Read("theirs/notes"), "t\r\n");
}

// A user who may write a directory but not another user's file in it does
// not become that file's owner: the file is not translated. The user's own
// set-user-ID file keeps its bits, which a write would clear.
TEST(InPlaceRun, AnotherUsersFileIsNotTakenOverAndSetIdBitsStay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root runs a test as two users";
    TempDir dir;
    Share(dir);
    dir.Write("unix2pc.XL", kTable);
    dir.Write("theirs", "t\n");
    dir.Write("mine", "m\n");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 1234, 1234), 0);
    ASSERT_EQ(chmod((dir / "theirs").c_str(), 0666), 0);
    ASSERT_EQ(chown((dir / "mine").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((dir / "mine").c_str(), 06755), 0);
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "theirs", "mine"}, AsNobody);
    if (o.status == 125) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kLocal + "Not translated: theirs (cannot keep its owner)\n");
    EXPECT_EQ(dir.Read("theirs"), "t\n");
    EXPECT_EQ(StatOf(dir / "theirs").st_uid, 1234U);
    EXPECT_EQ(dir.Read("mine"), "m\r\n");
    EXPECT_EQ(StatOf(dir / "mine").st_mode & 07777, 06755U);
    EXPECT_TRUE(Replacements(dir.Path()).empty());
}

TEST(InPlaceRun, ALinkStaysAndTheFileItLeadsToIsReplacedFromBesideIt) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    std::filesystem::create_directory(dir.Path() / "real");
    std::filesystem::create_directory(dir.Path() / "links");
    dir.Write("real/a.txt", "a\nb\n");
    std::filesystem::create_symlink("../real/a.txt", dir.Path() / "links" / "a");
    // A link to a link.
    std::filesystem::create_symlink("a", dir.Path() / "links" / "b");
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "links/b"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(dir.Read("real/a.txt"), "a\r\nb\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "links" / "a"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "links" / "b"));
    EXPECT_EQ(std::filesystem::read_symlink(dir.Path() / "links" / "a"), "../real/a.txt");
}

TEST(InPlaceRun, RefusesWhatItCannotReplaceWithOneLineEach) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("a", "a\n");
    ASSERT_EQ(link((dir / "a").c_str(), (dir / "a2").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.Path() / "dir");
    std::filesystem::create_symlink("unix2pc.XL", dir.Path() / "table-link");
    std::filesystem::create_symlink("nowhere", dir.Path() / "dangling");
    dir.Write("b", "b\n");
    std::filesystem::create_symlink("b", dir.Path() / "b-link");
    // A socket cannot be opened at all (ENXIO); what it is is told instead.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = dir / "sock";
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    sockPath.copy(address.sun_path, sockPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(sock);
    // Links that lead to each other, never to a file.
    std::filesystem::create_symlink("loop2", dir.Path() / "loop1");
    std::filesystem::create_symlink("loop1", dir.Path() / "loop2");
    // A device of the test's own, where root can make one.
    const bool device = MakeDevice(dir / "null", 1, 3);
    if (!device) dir.Write("null", "");
    dir.Write("file.txt", "f\n");
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "a", "fifo", "dir", "table-link", "dangling",
                                  "null", "sock", "loop1", "b", "./b", "b-link", "file.txt/x"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(
        o.err,
        kLocal +
            "Not translated: a (it has other names, which would keep the old bytes)\n"
            "Not translated: fifo (not a regular file)\n"
            "Not translated: dir (Is a directory)\n"
            "Not translated: table-link (it is the translation table)\n"
            "File not found: dangling\r\n" +
            (device ? "Not translated: null (not a regular file)\n" : "") +
            std::string(
                "Not translated: sock (not a regular file)\n"
                "Cannot open file: loop1 (Too many levels of symbolic links)\n"
                "Not translated: ./b (translated already in this run, under another name)\n"
                "Not translated: b-link (translated already in this run, under another name)\n"
                "File not found: file.txt/x\r\n"));
    if (device) {
        EXPECT_TRUE(S_ISCHR(StatOf(dir / "null").st_mode));
    }
    EXPECT_EQ(dir.Read("file.txt"), "f\n");
    EXPECT_EQ(dir.Read("a"), "a\n");
    EXPECT_EQ(dir.Read("b"), "b\r\n");
    EXPECT_EQ(dir.Read("unix2pc.XL"), kTable);
    EXPECT_TRUE(Replacements(dir.Path()).empty());
}

// A FIFO is refused without being opened: a writer waiting on it stays
// waiting, and its bytes reach the reader that comes later.
TEST(InPlaceRun, AFifoIsRefusedWithoutReleasingItsWriter) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        _exit(fd >= 0 && write(fd, "kept\n", 5) == 5 ? 0 : 1);
    }
    // The writer is blocked in its open until a reader comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "fifo"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kLocal + "Not translated: fifo (not a regular file)\n");
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was let through";
    const int reader = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char bytes[16] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 5);
    close(reader);
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::string(bytes), "kept\n");
}

// A file-size limit is a full disk for the one file: the file that does not
// fit is left byte for byte as it was, and the run goes on with the next,
// also where the limit's signal would end the process.
TEST(InPlaceRun, AFullDiskMidwayLeavesTheFileAsItWas) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string big = Lines(40000);
    dir.Write("big", big);
    dir.Write("small", "s\n");
    const Outcome o = Mirvo(dir, {"-i", "@unix2pc", "big", "small"}, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit r{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &r);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kLocal + "Write error in file: big (File too large)\n");
    EXPECT_EQ(dir.Read("big"), big);
    EXPECT_EQ(dir.Read("small"), "s\r\n");
    EXPECT_TRUE(Replacements(dir.Path()).empty());
}

// Starts mirvo -i on name, waits until its replacement has been made, sends
// the signal and returns how the process ended.
int SignalMidway(const TempDir& dir, const std::string& name, int signal,
                 bool ignoredAtStart = false) {
    const std::string table = "@unix2pc";
    const std::string cwd = dir.Path().string();
    std::vector<char*> argv = {const_cast<char*>(kBinary.c_str()), const_cast<char*>("-i"),
                               const_cast<char*>(table.c_str()), const_cast<char*>(name.c_str()),
                               nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        // As nohup starts a program.
        if (ignoredAtStart) std::signal(signal, SIG_IGN);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Replacements(dir.Path()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(InPlaceRun, ASignalMidwayLeavesTheFileAsItWasAndRemovesTheReplacement) {
    if (IsWrapped(kBinary)) GTEST_SKIP() << "the wrapper's own signals and timing";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        dir.Write("unix2pc.XL", kTable);
        const std::string text(64 << 20, '\n');
        dir.Write("big", text);
        EXPECT_EQ(SignalMidway(dir, "big", signal), 128 + signal);
        EXPECT_TRUE(Replacements(dir.Path()).empty());
        EXPECT_TRUE(dir.Read("big") == text);
    }
}

TEST(InPlaceRun, KillMidwayLeavesTheFileAsItWasAndAReplacementNamedForWhatItIs) {
    if (IsWrapped(kBinary)) GTEST_SKIP() << "the wrapper's own signals and timing";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string text(64 << 20, '\n');
    dir.Write("big.txt", text);
    EXPECT_EQ(SignalMidway(dir, "big.txt", SIGKILL), 128 + SIGKILL);
    const std::vector<std::string> left = Replacements(dir.Path());
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].rfind("big.txt.mirvo-partial-", 0), 0U) << left[0];
    // Named from the system's random source: no one can make the name first.
    const std::string token = left[0].substr(std::string("big.txt.mirvo-partial-").size());
    EXPECT_EQ(token.size(), 13U) << left[0];
    EXPECT_EQ(token.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_TRUE(dir.Read("big.txt") == text);
}

// Under nohup the hang-up is ignored when the run starts: it stays ignored,
// and the run goes on to the end.
TEST(InPlaceRun, ARunStartedUnderNohupGoesOnAfterAHangUp) {
    if (IsWrapped(kBinary)) GTEST_SKIP() << "the wrapper's own signals and timing";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string text(64 << 20, '\n');
    dir.Write("big", text);
    EXPECT_EQ(SignalMidway(dir, "big", SIGHUP, true), 0);
    EXPECT_TRUE(Replacements(dir.Path()).empty());
    EXPECT_EQ(dir.Read("big").size(), 2 * text.size());
}

// A signal while many replacements wait for their sync removes every one of
// them: each file is left whole, old or new.
TEST(InPlaceRun, ASignalRemovesEveryReplacementNotYetInPlace) {
    if (IsWrapped(kBinary)) GTEST_SKIP() << "the wrapper's own signals and timing";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string text = Lines(4096);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("f" + std::to_string(i));
        dir.Write(names.back(), text);
    }
    std::vector<std::string> words = {kBinary, "-qi", "@unix2pc"};
    words.insert(words.end(), names.begin(), names.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string cwd = dir.Path().string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Once some were made and the first group is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Replacements(dir.Path()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(Replacements(dir.Path()), std::vector<std::string>{});
    const std::string translated = Unix2pc(text);
    for (const std::string& name : names) {
        const std::string now = dir.Read(name);
        EXPECT_TRUE(now == text || now == translated) << name;
    }
}

// Root, a loop device and xfsprogs: a run over many files on an XFS image,
// and on an ext4 one where mkfs.ext4 is there, then the file system shut
// down as a power cut leaves it, without its log written out. Mounted again,
// every file holds the whole new bytes: the data was on the disk before each
// rename, and the renames before the run ended.
TEST(InPlaceRun, ATranslationSurvivesAShutdownOfTheFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "only root mounts a file system";
    if (std::system("command -v mkfs.xfs >/dev/null && command -v xfs_io >/dev/null") != 0) {
        GTEST_SKIP() << "xfsprogs is not installed (.ci/install tests)";
    }
    const auto sh = [](const std::string& command) {
        return RunIn("/", "/bin/sh", {"-c", command + " 2>&1"}, {}, 120);
    };
    for (const std::string type : {"xfs", "ext4"}) {
        SCOPED_TRACE(type);
        if (sh("command -v mkfs." + type).status != 0) continue;
        TempDir dir;
        const std::string image = "'" + dir / "x.img" + "'";
        const std::string mount = dir / "m";
        const std::string quotedMount = "'" + mount + "'";
        ASSERT_EQ(mkdir(mount.c_str(), 0755), 0);
        if (sh("truncate -s 300M " + image + " && mkfs." + type + " -q " + image).status != 0) {
            GTEST_SKIP() << "mkfs." << type << " cannot make a file system here";
        }
        if (sh("mount -o loop " + image + " " + quotedMount).status != 0) {
            GTEST_SKIP() << "no loop device can be mounted here";
        }
        struct Unmount {
            std::function<void()> run;
            ~Unmount() { run(); }
        } unmount{[&] { sh("umount " + quotedMount); }};
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "old line\n";
        std::vector<std::string> words = {"-q", "-i", "@unix2pc", "f"};
        {
            std::ofstream(mount + "/unix2pc.XL", std::ios::binary) << kTable;
            std::ofstream(mount + "/f", std::ios::binary) << text;
            for (int i = 0; i < 600; ++i) {
                words.push_back("s" + std::to_string(i));
                std::ofstream(mount + "/" + words.back(), std::ios::binary) << Lines(2000 + i);
            }
        }
        ::sync();
        const Outcome o = RunIn(mount, kBinary, words);
        ASSERT_EQ(o.status, 0) << o.err;
        // Any later sync of the file system writes the log out; none may come.
        ASSERT_EQ(sh("xfs_io -x -c shutdown " + quotedMount).status, 0);
        ASSERT_EQ(
            sh("umount " + quotedMount + " && mount -o loop " + image + " " + quotedMount).status,
            0);
        const auto read = [&](const std::string& name) {
            std::ifstream in(mount + "/" + name, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(read("f").size(), Unix2pc(text).size());
        EXPECT_TRUE(read("f") == Unix2pc(text));
        for (int i = 0; i < 600; ++i) {
            EXPECT_TRUE(read("s" + std::to_string(i)) == Unix2pc(Lines(2000 + i))) << i;
        }
    }
}

// With 64 descriptors, 300 files in 300 directories are all translated, and
// all checked: the directories held are as many as the limit allows, and
// --check closes each file.
TEST(InPlaceRun, ALowDescriptorLimitFailsNoFile) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    std::vector<std::string> files;
    std::string expected;
    for (int d = 0; d < 300; ++d) {
        const std::string sub = "d" + std::to_string(d);
        ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
        files.push_back(sub + "/f");
        dir.Write(files.back(), "x\n");
        expected += files.back() + ": 1 of 2 bytes would change\n";
    }
    const auto limit = [] {
        const struct rlimit low = {64, 64};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(125);
    };
    std::vector<std::string> check = {"--check", "@unix2pc"};
    check.insert(check.end(), files.begin(), files.end());
    const Outcome checked = Mirvo(dir, check, limit);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err, kLocal);
    EXPECT_EQ(checked.out, expected);
    std::vector<std::string> inPlace = {"-i", "@unix2pc"};
    inPlace.insert(inPlace.end(), files.begin(), files.end());
    const Outcome o = Mirvo(dir, inPlace, limit);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, kLocal);
    for (const std::string& file : files) EXPECT_EQ(dir.Read(file), "x\r\n") << file;
}

// Two runs at once over the same files: each file ends translated once,
// nothing is left behind, and neither run takes a file it was given once
// for one it made.
void TwoRunsAtOnce() {
    // In memory where there is a file system there: the race is the same,
    // and the syncs cost nothing.
    const bool memory = std::filesystem::is_directory("/dev/shm");
    TempDir dir = memory ? TempDir("/dev/shm") : TempDir();
    dir.Write("unix2pc.XL", kTable);
    std::vector<std::string> words = {"-qi", "@unix2pc"};
    for (int i = 0; i < 800; ++i) {
        words.push_back("f" + std::to_string(i));
        dir.Write(words.back(), "line " + std::to_string(i) + "\n");
    }
    Outcome first;
    Outcome second;
    std::thread other([&] { second = Mirvo(dir, words); });
    first = Mirvo(dir, words);
    other.join();
    for (const Outcome* o : {&first, &second}) {
        EXPECT_TRUE(o->status == 0 || o->status == 1) << o->status;
        EXPECT_EQ(o->err.find("in this run"), std::string::npos) << o->err;
    }
    for (int i = 0; i < 800; ++i) {
        EXPECT_EQ(dir.Read("f" + std::to_string(i)), "line " + std::to_string(i) + "\r\n");
    }
    EXPECT_TRUE(Replacements(dir.Path()).empty());
}

TEST(InPlaceRun, TwoRunsAtOnceTranslateEachFileOnce) {
    // A race lost shows in some rounds only.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TwoRunsAtOnce();
    }
}

// What the system drops at a write, and what only a line pins: file
// capabilities, the sticky bit, a group that differs from the owner's own.
TEST(InPlaceRun, KeepsCapabilitiesTheStickyBitAndAGroupOfItsOwn) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    dir.Write("sticky", "s\n");
    ASSERT_EQ(chmod((dir / "sticky").c_str(), 01644), 0);
    const bool root = geteuid() == 0;
    if (root) {
        dir.Write("grouped", "g\n");
        ASSERT_EQ(chown((dir / "grouped").c_str(), 0, 1234), 0);
    }
    const Outcome o =
        Mirvo(dir, root ? std::vector<std::string>{"-i", "@unix2pc", "sticky", "grouped"}
                        : std::vector<std::string>{"-i", "@unix2pc", "sticky"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(StatOf(dir / "sticky").st_mode & 07777, 01644U);
    EXPECT_EQ(dir.Read("sticky"), "s\r\n");
    if (!root) GTEST_SKIP() << "only root gives a file a group of another's";
    EXPECT_EQ(StatOf(dir / "grouped").st_gid, 1234U);
    EXPECT_EQ(StatOf(dir / "grouped").st_uid, 0U);

    dir.Write("tool", "t\n");
    if (RunIn("/", "/bin/sh", {"-c", "setcap cap_net_raw+ep '" + dir / "tool" + "' 2>&1"}).status !=
        0) {
        GTEST_SKIP() << "setcap is not installed (libcap2-bin) or the file system keeps no "
                        "capabilities";
    }
    char before[256];
    const ssize_t length = getxattr((dir / "tool").c_str(), "security.capability", before, 256);
    ASSERT_GT(length, 0);
    const Outcome tool = Mirvo(dir, {"-i", "@unix2pc", "tool"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(dir.Read("tool"), "t\r\n");
    char after[256];
    ASSERT_EQ(getxattr((dir / "tool").c_str(), "security.capability", after, 256), length);
    EXPECT_EQ(std::string(before, static_cast<std::size_t>(length)),
              std::string(after, static_cast<std::size_t>(length)));
}

// --check foretells what the system would refuse -i: an immutable or
// append-only file, a read-only mount, a directory the user may not write.
TEST(Check, ForetellsTheSystemsRefusals) {
    if (geteuid() != 0) GTEST_SKIP() << "only root sets chattr flags and mounts";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    const std::string files[] = {"immutable", "appendonly"};
    for (const std::string& name : files) dir.Write(name, "x\n");
    const auto sh = [](const std::string& command) {
        return RunIn("/", "/bin/sh", {"-c", command + " 2>&1"});
    };
    if (sh("chattr +i '" + dir / "immutable" + "' && chattr +a '" + dir / "appendonly" + "'")
            .status != 0) {
        GTEST_SKIP() << "the file system takes no chattr flags (e2fsprogs)";
    }
    const Outcome o = Mirvo(dir, {"--check", "@unix2pc", "immutable", "appendonly"});
    const Outcome done = Mirvo(dir, {"-i", "@unix2pc", "immutable", "appendonly"});
    sh("chattr -i '" + dir / "immutable" + "'; chattr -a '" + dir / "appendonly" + "'");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out,
              "immutable: would be left alone (it is immutable)\n"
              "appendonly: would be left alone (it is append-only)\n");
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(dir.Read("immutable"), "x\n");
    EXPECT_EQ(dir.Read("appendonly"), "x\n");

    // A directory nobody may not write to, with nobody's file in it.
    ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
    dir.Write("locked/theirs", "x\n");
    ASSERT_EQ(chown((dir / "locked/theirs").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const Outcome locked = Mirvo(dir, {"--check", "@unix2pc", "locked/theirs"}, AsNobody);
    if (locked.status == 125) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(locked.status, 2);
    EXPECT_EQ(locked.out,
              "locked/theirs: would be left alone (its directory may not be written to)\n");

    const std::string mount = dir / "ro";
    ASSERT_EQ(mkdir(mount.c_str(), 0755), 0);
    if (sh("mount -t tmpfs -o size=1m tmpfs '" + mount + "'").status != 0) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    dir.Write("ro/f", "x\n");
    const Outcome remounted = sh("mount -o remount,ro '" + mount + "'");
    const Outcome readOnly = Mirvo(dir, {"--check", "@unix2pc", "ro/f"});
    sh("umount '" + mount + "'");
    ASSERT_EQ(remounted.status, 0) << remounted.out;
    EXPECT_EQ(readOnly.status, 2);
    EXPECT_EQ(readOnly.out, "ro/f: would be left alone (Read-only file system)\n");
}

// Many files, every one made just before the run, and the first named again
// after them all: translated once, known by its identity, whatever the
// clocks say.
TEST(InPlaceRun, ManyFilesAreTranslatedOnceEach) {
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    std::vector<std::string> arguments = {"-qi", "@unix2pc"};
    for (int i = 0; i < 5000; ++i) {
        arguments.push_back("f" + std::to_string(i));
        dir.Write(arguments.back(), "x\n");
    }
    arguments.push_back("./f0");
    const Outcome o = Mirvo(dir, arguments);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(
        o.err,
        kLocal + "Not translated: ./f0 (translated already in this run, under another name)\n");
    EXPECT_EQ(dir.Read("f0"), "x\r\n");
    EXPECT_EQ(dir.Read("f4999"), "x\r\n");
}

TEST(InPlaceRun, OptionsComeFirstAndDoubleDashEndsThem) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"quiet", {"-q", "@unix2pc", "a", "out"}, "", "", 0},
        {"a file named like an option",
         {"--", "@unix2pc", "-i", "out"},
         "Using local translation file.\r\nTranslation succesful!\r\n",
         "",
         0},
        {"an unknown option",
         {"-z", "out"},
         "File not found: -z\r\n",
         "No such option: -z (mirvo --help lists the options)\n",
         1},
        {"an option after the table",
         {"@unix2pc", "-q", "out"},
         "Options come first: -q (a file of that name is ./-q or follows --)\n",
         "",
         1},
        {"an option after the files",
         {"@unix2pc", "a", "-q"},
         "Options come first: -q (a file of that name is ./-q or follows --)\n",
         "",
         1},
        {"in place, an option after the files",
         {"-i", "@unix2pc", "a", "-k"},
         "",
         "Options come first: -k (a file of that name is ./-k or follows --)\n",
         1},
        {"in place, a table named last",
         {"-i", "a", "@unix2pc"},
         "",
         "Only the first word can name a table: @unix2pc (a file of that name is ./@unix2pc)\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("unix2pc.XL", kTable);
        dir.Write("a", "a\n");
        dir.Write("-i", "a\n");
        const Outcome o = Mirvo(dir, c.arguments);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        if (c.status == 0) {
            EXPECT_EQ(dir.Read("out"), "a\r\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "-q"));
            EXPECT_EQ(dir.Read("a"), "a\n");
        }
    }
}

// ---- GNU parallel ----

bool HasParallel() {
    return std::system("command -v parallel >/dev/null 2>&1") == 0;
}

Outcome Shell(const TempDir& dir, const std::string& command) {
    return RunIn(dir.Path(), "/bin/sh", {"-c", command}, {}, 120);
}

TEST(Parallel, ManyFilesOverAllCoresGiveWhatOneRunGives) {
    if (!HasParallel()) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir dir;
    dir.Write("unix2pc.XL", kTable);
    std::string names;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        dir.Write(name, Lines(static_cast<std::size_t>(i) * 37));
        names += " " + name;
    }
    const Outcome o = Shell(dir, "ls f*.txt | parallel -X '" + kBinary + "' -q -i @unix2pc");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(dir.Read("f" + std::to_string(i) + ".txt"),
                  Unix2pc(Lines(static_cast<std::size_t>(i) * 37)))
            << i;
    }
}

TEST(Parallel, OneFileCutIntoBlocksAtAnyByteGivesWhatOneRunGives) {
    if (!HasParallel()) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir dir;
    // A table whose entries differ in length, so that a block cut in the
    // wrong place would show.
    dir.Write("t.XL", "^J ^M^J\r\na AAA\r\nb \r\n");
    std::string text;
    std::mt19937 generator(7);
    for (int i = 0; i < 300000; ++i) text += "ab\nxy"[generator() % 5];
    dir.Write("big", text);
    const Outcome one = Mirvo(dir, {"-q", "@t", "big", "one"});
    ASSERT_EQ(one.status, 0);
    const Outcome split = Shell(dir, "parallel --pipepart -a big --block 10k --recend '' -k '" +
                                         kBinary + "' -q @t - - > split");
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_TRUE(dir.Read("split") == dir.Read("one"));
    EXPECT_GT(dir.Read("one").size(), text.size());
}

}  // namespace
}  // namespace mirvo::testing
