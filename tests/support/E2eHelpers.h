// Running the built binary in a temporary directory of its own, for the
// end-to-end tests: stdout bytes, exit status and the files it leaves.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <random>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestData.h"

namespace mirvo::testing {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal, or -1 on a timeout
};

class TempDir {
   public:
#ifdef _WIN32
    TempDir() {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    ("mirvo-" + std::to_string(random() % 1000000000u));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
#else
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // In base: /dev/shm, for a test whose many files would wait on a disk.
    explicit TempDir(const std::filesystem::path& base) {
        std::string pattern = (base / "mirvo-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
#endif
    ~TempDir() {
        std::error_code ignored;
#ifdef _WIN32
        // A read-only file cannot be deleted on Windows.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
#endif
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const {
        return path_;
    }
    std::string operator/(const std::string& name) const {
        return (path_ / name).string();
    }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
    }

   private:
    std::filesystem::path path_;
};

// The words of the MIRVO_WRAPPER environment variable, split at blanks: a
// command (e.g. "valgrind --error-exitcode=99 -q") that every run of the
// program is started under. Empty when the variable is unset.
inline std::vector<std::string> WrapperWords() {
    std::vector<std::string> words;
    const char* wrapper = std::getenv("MIRVO_WRAPPER");
    std::istringstream in(wrapper != nullptr ? wrapper : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Whether a run of program goes under the wrapper: the program itself is
// wrapped, whatever directory its file lies in, but not a shell or another
// helper that a test starts.
inline bool IsWrapped(const std::string& program) {
    return std::filesystem::path(program).stem() == "mirvo" && !WrapperWords().empty();
}

// A wrapper such as valgrind slows a run down many times; its timeouts grow
// by this factor.
inline constexpr int kWrappedTimeoutFactor = 10;

#ifdef _WIN32
// UTF-8 (the tests' strings) as UTF-16, for the wide calls.
inline std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n));
    return wide;
}

// One word of a command line, quoted so that the C runtime's rules give it
// back unchanged: backslashes before a quote, or before the closing quote,
// are doubled.
inline std::wstring QuotedWord(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Runs program with arguments in directory dir, its standard input the bytes
// of input through a pipe, standard output and error read through pipes.
// Killed after timeoutSeconds. The command line is written out word by word
// (line, when given, is taken as it is instead, to test the splitting).
// standardOutput, when given, is an inheritable handle that standard output
// is then instead of the pipe.
inline Outcome RunWindows(const std::filesystem::path& dir, const std::string& program,
                          const std::vector<std::string>& arguments, const std::string& input,
                          int timeoutSeconds, const std::wstring& line = {},
                          HANDLE standardOutput = nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    // Room for all of input, so that writing it never waits for the child.
    if (!CreatePipe(&inRead, &inWrite, &inherit, static_cast<DWORD>(input.size() + 4096)))
        return {};
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return {};
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) return {};
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = line;
    if (commandLine.empty()) {
        commandLine = QuotedWord(Wide(program));
        for (const std::string& a : arguments) commandLine += L" " + QuotedWord(Wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = standardOutput != nullptr ? standardOutput : outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const std::wstring programName = Wide(program);
    const BOOL started =
        CreateProcessW(programName.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir.wstring().c_str(), &startup, &process);
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Outcome outcome;
    if (started) {
        DWORD written = 0;
        if (!input.empty()) {
            WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        }
    }
    CloseHandle(inWrite);
    const auto drain = [](HANDLE pipe, std::string* bytes) {
        char buffer[4096];
        DWORD n = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
            bytes->append(buffer, n);
    };
    std::thread out(drain, outRead, &outcome.out);
    std::thread err(drain, errRead, &outcome.err);
    if (started) {
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) ==
            WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            outcome.status = -1;
        } else {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            outcome.status = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    out.join();
    err.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    return outcome;
}

// As on POSIX; setup, which would run in a forked child, has no place here
// and is not taken.
inline Outcome RunIn(const std::filesystem::path& dir, const std::string& program,
                     const std::vector<std::string>& arguments, int timeoutSeconds = 30) {
    return RunWindows(dir, program, arguments, {}, timeoutSeconds);
}
#else
// Runs program with arguments in directory dir; setup runs in the child
// before exec (limits, signals, credentials). Killed after timeoutSeconds.
// The program is started under MIRVO_WRAPPER where that is set (IsWrapped).
inline Outcome RunIn(const std::filesystem::path& dir, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::function<void()>& setup = {}, int timeoutSeconds = 30) {
    std::vector<std::string> command;
    const bool wrapped = IsWrapped(program);
    if (wrapped) {
        command = WrapperWords();
        timeoutSeconds *= kWrappedTimeoutFactor;
    }
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    int pipeFds[2];
    int errFds[2];
    if (pipe(pipeFds) != 0) return {};
    if (pipe(errFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(errFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        close(errFds[0]);
        close(errFds[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        // The user's own tables are those of the test's directory, if any.
        setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
        if (setup) setup();
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A wrapper named without a slash is found through PATH.
        if (wrapped) {
            execvp(argv[0], argv.data());
        } else {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    close(pipeFds[1]);
    close(errFds[1]);
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    bool reading[2] = {true, true};  // standard output and standard error
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p[2] = {{pipeFds[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
        if (!reading[0]) p[0].fd = -1;
        if (!reading[1]) p[1].fd = -1;
        if (!reading[0] && !reading[1]) break;
        if (poll(p, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (p[i].revents == 0) continue;
            const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                reading[i] = false;
            } else {
                (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close(pipeFds[0]);
    close(errFds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut) {
        outcome.status = -1;
    } else if (WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.status = 128 + WTERMSIG(status);
    }
    return outcome;
}

// A device node of the test's own (made by root), never the machine's: a
// run that wrongly replaced it would replace only that.
inline bool MakeDevice(const std::string& path, unsigned major, unsigned minor) {
    return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}
#endif

}  // namespace mirvo::testing
