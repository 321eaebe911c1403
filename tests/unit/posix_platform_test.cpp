// The real POSIX platform on real files, pipes and sockets: a write that a
// signal cuts short and that must then complete, the probe's answers, which
// files are one, the permission bits a new file takes, the steps of a
// replacement in a directory held open, and the standard
// descriptors that were closed when the program started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "E2eHelpers.h"
#include "platform/PosixPlatform.h"

namespace mirvo::testing {
namespace {

std::atomic<int> signalsSeen{0};
void CountSignal(int) {
    ++signalsSeen;
}

// A periodic SIGALRM whose handler is installed without SA_RESTART, so that
// a write waiting on a full socket returns what it stored so far, or EINTR.
class InterruptingTimer {
   public:
    InterruptingTimer() {
        struct sigaction action {};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous_);
        const itimerval every{{0, 200}, {0, 200}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~InterruptingTimer() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

   private:
    struct sigaction previous_ {};
};

TEST(PosixPlatform, AWriteCutShortBySignalsDeliversEveryByteOnce) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::vector<std::uint8_t> bytes(4 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::vector<std::uint8_t> received;
    // The reader takes small pieces so that the writer waits on a full
    // socket again and again.
    std::thread reader([&] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        std::uint8_t piece[1000];
        for (;;) {
            const ssize_t n = read(pair[1], piece, sizeof piece);
            if (n <= 0) break;
            received.insert(received.end(), piece, piece + n);
        }
    });
    PosixPlatform platform(nullptr);
    int error = -1;
    signalsSeen = 0;
    {
        const InterruptingTimer timer;
        error = platform.WriteAll(pair[0], bytes);
    }
    close(pair[0]);
    reader.join();
    close(pair[1]);
    EXPECT_EQ(error, 0);
    EXPECT_GT(signalsSeen.load(), 0) << "no signal came during the write";
    ASSERT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

class PosixFiles : public ::testing::Test {
   protected:
    static unsigned StatMode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    PosixPlatform platform_{nullptr};
    TempDir dir_;
    std::array<char, kMaxPath + 1> linkBytes_{};
};

TEST_F(PosixFiles, TheProbeTellsWhatIsUnderAName) {
    dir_.Write("file", "x");
    std::filesystem::create_directory(dir_.Path() / "dir");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("gone", dir_.Path() / "dangling");
    std::filesystem::create_symlink("loop", dir_.Path() / "loop");
    dir_.Write("plain", "");
    struct Case {
        std::string name;
        ProbeAnswer answer;
        int error;
    };
    const Case cases[] = {
        {dir_ / "file", ProbeAnswer::Readable, 0},
        {dir_ / "fifo", ProbeAnswer::Readable, 0},  // judged without being opened
        {"/dev/null", ProbeAnswer::Readable, 0},
        {dir_ / "gone", ProbeAnswer::Missing, 0},
        {dir_ / "dangling", ProbeAnswer::Missing, 0},
        {dir_ / "plain/below", ProbeAnswer::Missing, 0},
        {std::string(kMaxPath + 1, 'n'), ProbeAnswer::Missing, 0},
        {dir_ / "dir", ProbeAnswer::NotAFile, EISDIR},
        {dir_ / "loop", ProbeAnswer::Unreadable, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 100));
        const Probe probe = platform_.ProbeForReading(c.name);
        EXPECT_EQ(probe.answer, c.answer);
        EXPECT_EQ(probe.error, c.error);
    }
}

TEST_F(PosixFiles, TheTableProbeOpensOnlyARegularFile) {
    dir_.Write("file", "x");
    std::filesystem::create_directory(dir_.Path() / "dir");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop", dir_.Path() / "loop");
    struct Case {
        std::string name;
        ProbeAnswer answer;
        int error;
    };
    const Case cases[] = {
        {dir_ / "file", ProbeAnswer::Readable, 0},
        {dir_ / "fifo", ProbeAnswer::Unreadable, kNotRegularFile},  // not opened: no wait
        {dir_ / "gone", ProbeAnswer::Missing, 0},
        {dir_ / "dir", ProbeAnswer::NotAFile, EISDIR},
        {dir_ / "loop", ProbeAnswer::Unreadable, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe probe = platform_.ProbeTable(c.name);
        EXPECT_EQ(probe.answer, c.answer);
        EXPECT_EQ(probe.error, c.error);
    }
}

// The table loaded is the file the probe found, whatever took its name
// since; another name is opened as it is now.
TEST_F(PosixFiles, TheTableLoadedIsTheFileTheProbeFound) {
    dir_.Write("t.XL", "found");
    dir_.Write("other.XL", "other!");
    ASSERT_EQ(platform_.ProbeTable(dir_ / "t.XL").answer, ProbeAnswer::Readable);
    dir_.Write("new", "swapped in");
    std::filesystem::rename(dir_.Path() / "new", dir_.Path() / "t.XL");
    const auto contents = [&](std::string_view name, std::uint64_t size) {
        const Opened opened = platform_.OpenRegularForReading(name);
        EXPECT_EQ(opened.size, size);
        std::array<std::uint8_t, 32> bytes{};
        const ReadCount read = platform_.Read(opened.file, bytes);
        EXPECT_EQ(platform_.Close(opened.file), 0);
        return std::string(bytes.begin(), bytes.begin() + static_cast<long>(read.count));
    };
    EXPECT_EQ(contents(dir_ / "t.XL", 5), "found");
    EXPECT_EQ(contents(dir_ / "t.XL", 10), "swapped in");
    ASSERT_EQ(platform_.ProbeTable(dir_ / "t.XL").answer, ProbeAnswer::Readable);
    EXPECT_EQ(contents(dir_ / "other.XL", 6), "other!");
}

TEST_F(PosixFiles, OneFileIsSameUnlessItIsACharacterDevice) {
    dir_.Write("a", "x");
    dir_.Write("b", "x");
    ASSERT_EQ(link((dir_ / "a").c_str(), (dir_ / "hard").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string first, second;
        Sameness sameness;
    };
    const Case cases[] = {
        {dir_ / "a", dir_ / "hard", Sameness::Same},
        {dir_ / "a", dir_ / "b", Sameness::Different},
        {dir_ / "a", dir_ / "gone", Sameness::Different},
        {dir_ / "fifo", dir_ / "fifo", Sameness::Same},
        {"/dev/null", "/dev/null", Sameness::Different},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " " + c.second);
        EXPECT_EQ(platform_.CompareNames(c.first, c.second), c.sameness);
    }
    const Opened a = platform_.OpenForReading(dir_ / "a");
    const Opened again = platform_.OpenForReading(dir_ / "hard");
    const Opened null = platform_.OpenForReading("/dev/null");
    const Opened nullAgain = platform_.OpenForReading("/dev/null");
    EXPECT_EQ(platform_.CompareWithName(a.file, dir_ / "hard"), Sameness::Same);
    EXPECT_EQ(platform_.CompareWithName(a.file, dir_ / "b"), Sameness::Different);
    EXPECT_EQ(platform_.CompareFiles(a.file, again.file), Sameness::Same);
    EXPECT_EQ(platform_.CompareFiles(null.file, nullAgain.file), Sameness::Different);
    // The two ends of one pipe are one file.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(platform_.CompareFiles(ends[0], ends[1]), Sameness::Same);
    // A handle that is no open file has no identity to compare.
    EXPECT_EQ(platform_.CompareFiles(a.file, 9999), Sameness::Unknown);
    EXPECT_EQ(platform_.CompareWithName(9999, dir_ / "a"), Sameness::Unknown);
    for (const int fd : {a.file, again.file, null.file, nullAgain.file, ends[0], ends[1]})
        close(fd);
}

TEST_F(PosixFiles, ANewFileTakesThePermissionBitsOfItsModel) {
    const mode_t oldMask = umask(022);
    struct Case {
        mode_t model;
        mode_t created;
    };
    const Case cases[] = {{0600, 0600}, {0444, 0444}, {0755, 0755}, {0666, 0644}, {04755, 0755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        dir_.Write("model", "m");
        ASSERT_EQ(chmod((dir_ / "model").c_str(), c.model), 0);
        std::filesystem::remove(dir_.Path() / "new");
        const Opened model = platform_.OpenForReading(dir_ / "model");
        const Opened made = platform_.CreateOrEmptyLike(dir_ / "new", model.file);
        ASSERT_NE(made.file, kNoFile) << std::strerror(made.error);
        struct stat st {};
        ASSERT_EQ(stat((dir_ / "new").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.created);
        close(model.file);
        close(made.file);
    }
    // An existing file keeps its own; no model, or one that is no regular
    // file, gives the default.
    dir_.Write("old", "o");
    chmod((dir_ / "old").c_str(), 0640);
    const Opened secret = platform_.OpenForReading(dir_ / "model");
    const Opened old = platform_.CreateOrEmptyLike(dir_ / "old", secret.file);
    const Opened plain = platform_.CreateOrEmptyLike(dir_ / "plain", kNoFile);
    const Opened null = platform_.OpenForReading("/dev/null");
    const Opened fromDevice = platform_.CreateOrEmptyLike(dir_ / "fromDevice", null.file);
    // A FIFO's bits are no file's: 0600 here, where the default gives 0644.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const int fifo = open((dir_ / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    const Opened fromFifo = platform_.CreateOrEmptyLike(dir_ / "fromFifo", fifo);
    struct stat st {};
    stat((dir_ / "fromFifo").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644U);
    for (const int fd : {fifo, fromFifo.file}) close(fd);
    stat((dir_ / "old").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    stat((dir_ / "plain").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644U);
    stat((dir_ / "fromDevice").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644U);
    for (const int fd : {secret.file, old.file, plain.file, null.file, fromDevice.file}) close(fd);
    umask(oldMask);
}

// However the path to it is changed, the directory held open is the one the
// steps work in: the file opened, made and renamed is in it.
TEST_F(PosixFiles, TheStepsOfAReplacementWorkInTheDirectoryHeldOpen) {
    std::filesystem::create_directory(dir_.Path() / "d");
    dir_.Write("d/f", "first");
    const Opened held = platform_.OpenDirectory(dir_ / "d");
    ASSERT_NE(held.file, kNoFile);
    // The directory is moved away and another put at its name.
    std::filesystem::rename(dir_.Path() / "d", dir_.Path() / "moved");
    std::filesystem::create_directory(dir_.Path() / "d");
    dir_.Write("d/f", "planted");
    const Result<OpenFile> in = platform_.OpenToReplace(held.file, "f");
    ASSERT_EQ(in.error, 0);
    char bytes[16] = {};
    EXPECT_EQ(read(in.value.file, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes), "first");
    const Result<OpenFile> made = platform_.CreateReplacement(held.file, "f.new");
    ASSERT_EQ(made.error, 0) << std::strerror(made.error);
    EXPECT_EQ(write(made.value.file, "new", 3), 3);
    EXPECT_EQ(platform_.MoveOver(held.file, "f.new", "f"), 0);
    EXPECT_EQ(dir_.Read("moved/f"), "new");
    EXPECT_EQ(dir_.Read("d/f"), "planted");
    for (const int fd : {in.value.file, made.value.file, held.file}) close(fd);
}

// A replacement is made for its creator alone, whatever the creation mask,
// never over a name that is taken, nor through a link planted there; the
// file to replace is opened following no link.
TEST_F(PosixFiles, AReplacementIsMadeNewAndForItsCreatorAlone) {
    const mode_t oldMask = umask(0);
    const Opened held = platform_.OpenDirectory(dir_.Path().string());
    ASSERT_NE(held.file, kNoFile);
    const Result<OpenFile> made = platform_.CreateReplacement(held.file, "r");
    ASSERT_EQ(made.error, 0);
    EXPECT_EQ(StatMode(dir_ / "r"), 0600U);
    dir_.Write("target", "t");
    std::filesystem::create_symlink("target", dir_.Path() / "planted");
    EXPECT_EQ(platform_.CreateReplacement(held.file, "r").error, EEXIST);
    EXPECT_EQ(platform_.CreateReplacement(held.file, "planted").error, EEXIST);
    EXPECT_EQ(platform_.OpenToReplace(held.file, "planted").error, ELOOP);
    EXPECT_EQ(dir_.Read("target"), "t");
    const Result<std::string_view> link = platform_.ReadLink(held.file, "planted", linkBytes_);
    EXPECT_EQ(link.value, "target");
    const Result<FileFacts> looked = platform_.LookAtEntry(held.file, "planted");
    EXPECT_TRUE(looked.value.isLink);
    for (const int fd : {made.value.file, held.file}) close(fd);
    umask(oldMask);
}

// The file's owner, group, attributes and permission bits go to the
// replacement; an attribute the replacement has and the file lacks goes,
// when it is made in a directory that hands attributes down (a default
// access control list, which setfacl gives).
TEST_F(PosixFiles, AReplacementGetsTheFilesAccessAndNoOther) {
    dir_.Write("f", "x");
    ASSERT_EQ(chmod((dir_ / "f").c_str(), 0640), 0);
    if (setxattr((dir_ / "f").c_str(), "user.kept", "k", 1, 0) != 0) {
        GTEST_SKIP() << "the file system keeps no user attributes";
    }
    const bool handsDown =
        std::system(
            ("setfacl -d -m u:1234:rwx '" + dir_.Path().string() + "' 2>/dev/null").c_str()) == 0;
    const Opened held = platform_.OpenDirectory(dir_.Path().string());
    const Result<OpenFile> in = platform_.OpenToReplace(held.file, "f");
    const Result<OpenFile> made = platform_.CreateReplacement(held.file, "r");
    ASSERT_EQ(fsetxattr(made.value.file, "user.stray", "s", 1, 0), 0);
    const Result<Unkept> kept =
        platform_.KeepAccess(in.value.file, in.value.facts, made.value.file, made.value.facts);
    EXPECT_EQ(kept.error, 0) << std::strerror(kept.error);
    EXPECT_EQ(kept.value, Unkept::Nothing);
    EXPECT_EQ(StatMode(dir_ / "r"), 0640U);
    char value[4] = {};
    EXPECT_EQ(getxattr((dir_ / "r").c_str(), "user.kept", value, sizeof value), 1);
    if (handsDown) {
        EXPECT_EQ(getxattr((dir_ / "r").c_str(), "user.stray", value, sizeof value), -1);
        EXPECT_EQ(getxattr((dir_ / "r").c_str(), "system.posix_acl_access", value, 0), -1);
    }
    for (const int fd : {in.value.file, made.value.file, held.file}) close(fd);
}

// Attribute calls that fail on demand: the nth list, get or set fails with
// error.
class FailingAttributes final : public AttributeCalls {
   public:
    enum class Which { None, List, Get, Set, ListNone };
    Which which = Which::None;
    int error = EIO;

    Result<std::size_t> List(int file, std::span<char> names) override {
        if (which == Which::List) return {0, error};
        if (which == Which::ListNone) return {0, 0};
        return AttributeCalls::List(file, names);
    }
    ssize_t Get(int file, const char* name, std::span<char> value) override {
        if (which == Which::Get) return Fail();
        return AttributeCalls::Get(file, name, value);
    }
    int Set(int file, const char* name, std::span<const char> value) override {
        if (which == Which::Set) return static_cast<int>(Fail());
        return AttributeCalls::Set(file, name, value);
    }

   private:
    ssize_t Fail() const {
        errno = error;
        return -1;
    }
};

// Each failure to list, read or set a file's attributes refuses it, said as
// what could not be kept; a file system that keeps none has none to list.
TEST_F(PosixFiles, AFailedAttributeCallRefusesTheFile) {
    dir_.Write("f", "x");
    if (setxattr((dir_ / "f").c_str(), "user.kept", "k", 1, 0) != 0) {
        GTEST_SKIP() << "the file system keeps no user attributes";
    }
    using Which = FailingAttributes::Which;
    struct Case {
        Which which;
        Unkept unkept;
        int error;
    };
    const Case cases[] = {
        {Which::List, Unkept::Attributes, EIO},
        {Which::Get, Unkept::Attributes, EIO},
        {Which::Set, Unkept::Attributes, EIO},
        {Which::ListNone, Unkept::Nothing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        FailingAttributes attributes;
        attributes.which = c.which;
        PosixPlatform platform(nullptr, attributes);
        const Opened held = platform.OpenDirectory(dir_.Path().string());
        const Result<OpenFile> in = platform.OpenToReplace(held.file, "f");
        const Result<OpenFile> made = platform.CreateReplacement(held.file, "r");
        ASSERT_EQ(made.error, 0);
        const Result<Unkept> kept =
            platform.KeepAccess(in.value.file, in.value.facts, made.value.file, made.value.facts);
        EXPECT_EQ(kept.value, c.unkept);
        EXPECT_EQ(kept.error, c.error);
        for (const int fd : {in.value.file, made.value.file}) close(fd);
        EXPECT_EQ(platform.RemoveFile(held.file, "r"), 0);
        close(held.file);
    }
}

// Capabilities the system drops at a write are kept aside and given after
// the data; a failure to give them refuses the file.
TEST_F(PosixFiles, CapabilitiesGoOnAfterTheData) {
    if (geteuid() != 0) GTEST_SKIP() << "only a privileged process sets capabilities";
    dir_.Write("tool", "t");
    // Version 2 capabilities: cap_net_raw permitted and effective.
    const unsigned char caps[20] = {0x01, 0x00, 0x00, 0x02, 0x00, 0x20};
    if (setxattr((dir_ / "tool").c_str(), "security.capability", caps, sizeof caps, 0) != 0) {
        GTEST_SKIP() << "the file system keeps no capabilities";
    }
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        FailingAttributes attributes;
        PosixPlatform platform(nullptr, attributes);
        const Opened held = platform.OpenDirectory(dir_.Path().string());
        const Result<OpenFile> in = platform.OpenToReplace(held.file, "tool");
        const Result<OpenFile> made = platform.CreateReplacement(held.file, "r");
        const Result<Unkept> kept =
            platform.KeepAccess(in.value.file, in.value.facts, made.value.file, made.value.facts);
        EXPECT_EQ(kept.value, Unkept::Nothing);
        EXPECT_TRUE(platform.KeepsAfterData(in.value.facts));
        char value[32];
        // Not before the data: a write would drop them.
        EXPECT_EQ(fgetxattr(made.value.file, "security.capability", value, sizeof value), -1);
        EXPECT_EQ(write(made.value.file, "data", 4), 4);
        if (failing) attributes.which = FailingAttributes::Which::Set;
        const Result<Unkept> after = platform.KeepAfterData(made.value.file, in.value.facts);
        EXPECT_EQ(after.value, failing ? Unkept::Attributes : Unkept::Nothing);
        if (!failing) {
            EXPECT_EQ(fgetxattr(made.value.file, "security.capability", value, sizeof value),
                      static_cast<ssize_t>(sizeof caps));
        }
        for (const int fd : {in.value.file, made.value.file}) close(fd);
        EXPECT_EQ(platform.RemoveFile(held.file, "r"), 0);
        close(held.file);
    }
}

// A FIFO put where the file was, between the look and the open, is opened
// without waiting for a writer, and told by its facts.
TEST_F(PosixFiles, AFifoSwappedInIsOpenedWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir_ / "f").c_str(), 0644), 0);
    const std::string directory = dir_.Path().string();
    const pid_t pid = fork();
    if (pid == 0) {
        PosixPlatform platform(nullptr);
        const Opened held = platform.OpenDirectory(directory);
        const Result<OpenFile> in = platform.OpenToReplace(held.file, "f");
        _exit(in.error == 0 && in.value.facts.kind == EntryKind::Other ? 0 : 1);
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the open waited for a writer";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The names of replacements come from the system's random source: no two
// of one run are alike.
TEST(PosixPlatform, RandomNumbersDifferWithinARun) {
    PosixPlatform platform(nullptr);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 100; ++i) {
        const Result<std::uint64_t> random = platform.RandomNumber();
        ASSERT_EQ(random.error, 0);
        seen.insert(random.value);
    }
    EXPECT_EQ(seen.size(), 100U);
}

// A directory is opened a part at a time following no link: a link there is
// told, to be read and judged.
TEST_F(PosixFiles, ADirectoryIsOpenedFromItsParentFollowingNoLink) {
    std::filesystem::create_directory(dir_.Path() / "real");
    std::filesystem::create_directory_symlink("real", dir_.Path() / "link");
    const Opened held = platform_.OpenDirectory(dir_.Path().string());
    const Opened real = platform_.OpenSubdirectory(held.file, "real");
    EXPECT_NE(real.file, kNoFile);
    const Opened link = platform_.OpenSubdirectory(held.file, "link");
    EXPECT_EQ(link.file, kNoFile);
    EXPECT_TRUE(link.error == ELOOP || link.error == ENOTDIR) << link.error;
    const Opened root = platform_.OpenRoot();
    EXPECT_NE(root.file, kNoFile);
    EXPECT_TRUE(platform_.OpensByParts());
    for (const int fd : {real.file, root.file, held.file}) close(fd);
}

// In a child whose descriptors 0, 1 and 2 are first closed as given: the
// platform is made, then check runs; the child's exit status is check's.
int WithClosed(std::initializer_list<int> closed, const std::function<int(PosixPlatform&)>& check) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int fd : closed) close(fd);
        PosixPlatform platform(nullptr);
        _exit(check(platform));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PosixStandardStreams, AClosedDescriptorIsHeldSoThatNoFileTakesIt) {
    TempDir dir;
    dir.Write("in", "x");
    const std::string in = dir / "in";
    for (const std::initializer_list<int> closed :
         {std::initializer_list<int>{0}, {1}, {2}, {0, 1, 2}, {1, 2}}) {
        std::string trace;
        for (const int fd : closed) trace += std::to_string(fd) + " ";
        SCOPED_TRACE("closed: " + trace);
        const int status = WithClosed(closed, [&](PosixPlatform& platform) {
            const Opened opened = platform.OpenForReading(in);
            if (opened.file <= 2) return 10;
            for (const int fd : closed) {
                // Held, and of no use: standard input reads nothing, the
                // others take no bytes.
                if (fcntl(fd, F_GETFD) == -1) return 11;
                char byte = 'b';
                const ssize_t n = fd == 0 ? read(fd, &byte, 1) : write(fd, &byte, 1);
                if (n != -1 || errno != EBADF) return 12;
            }
            const bool inputClosed = std::find(closed.begin(), closed.end(), 0) != closed.end();
            const Probe probe = platform.ProbeStandardInput();
            if (inputClosed != (probe.answer == ProbeAnswer::Unreadable && probe.error == EBADF)) {
                return 13;
            }
            if (std::find(closed.begin(), closed.end(), 1) != closed.end() &&
                (platform.WriteStandardOutput("x") || platform.LeadsToStandardOutput(in))) {
                return 14;
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

TEST(PosixStandardStreams, StandardInputThatCannotBeReadIsUnreadable) {
    TempDir dir;
    dir.Write("wo", "");
    const std::string writeOnly = dir / "wo";
    struct Case {
        std::string what;
        std::function<void()> setup;
        int error;
    };
    const Case cases[] = {
        {"readable", [] {}, 0},
        {"a directory", [] { dup2(open("/", O_RDONLY), 0); }, EISDIR},
        {"open for writing only", [&] { dup2(open(writeOnly.c_str(), O_WRONLY), 0); }, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = WithClosed({}, [&](PosixPlatform& platform) {
            c.setup();
            const Probe probe = platform.ProbeStandardInput();
            if (c.error == 0) return probe.answer == ProbeAnswer::Readable ? 0 : 1;
            return probe.answer == ProbeAnswer::Unreadable && probe.error == c.error ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace mirvo::testing
