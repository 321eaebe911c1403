// Any argument words over the fake platform, with any of them existing as
// files, directories or tables: the names must settle on files that exist or
// the run stop with a message, touching no file; the whole run on the same
// files must then leave every file but outfile as it was.
//
// Input: two bytes of flags, then the arguments separated by NUL bytes.
// Flags, for argument i (0..3): byte 0 bit i makes it an existing file, bit
// 4+i a directory; byte 1 bit i makes the table it names exist (its base name
// behind "@", with ".XL"), bit 4 the default table, bit 5 puts that table in
// the program's directory instead, bit 6 gives no program path, bit 7 makes
// the first argument unreadable.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FakePlatform.h"
#include "FuzzCheck.h"
#include "run/CommandLine.h"
#include "run/FindFiles.h"
#include "run/Options.h"
#include "run/Run.h"
#include "text/TextOps.h"

namespace {

using mirvo::testing::FakePlatform;

constexpr std::string_view kProgramDirectory = "/prog/";
// Every file holds the same bytes, a table line that is its own test input,
// so that an infile that is also a table translates the same way.
constexpr std::string_view kInfileBytes = "a A\r\n";
constexpr std::string_view kTableBytes = kInfileBytes;
constexpr std::string_view kTranslated = "A A\r\n";
constexpr std::string_view kLocal = "Using local translation file.\r\n";
constexpr std::string_view kSuccess = "Translation succesful!\r\n";

// The table file an "@" argument names, as the command line forms it.
std::string TableName(std::string_view argument) {
    return std::string(argument.substr(argument.empty() ? 0 : 1)) + ".XL";
}

void Prepare(FakePlatform& platform, std::uint8_t flags0, std::uint8_t flags1,
             const std::vector<std::string>& arguments) {
    platform.programPath = (flags1 & 0x40) ? "" : std::string(kProgramDirectory) + "mirvo";
    const std::string tableDirectory = (flags1 & 0x20) ? std::string(kProgramDirectory) : "";
    if (flags1 & 0x10) platform.AddFile(tableDirectory + "MIRVO.XL", std::string(kTableBytes));
    for (std::size_t i = 0; i < arguments.size() && i < 4; ++i) {
        if (flags0 & (1u << i)) platform.AddFile(arguments[i], std::string(kInfileBytes));
        if (flags0 & (0x10u << i)) platform.directories.insert(arguments[i]);
        if (flags1 & (1u << i)) {
            platform.AddFile(tableDirectory + TableName(arguments[i]), std::string(kTableBytes));
        }
    }
    if ((flags1 & 0x80) && !arguments.empty()) platform.unreadable.insert(arguments[0]);
}

bool Readable(const FakePlatform& platform, std::string_view name) {
    const std::string n(name);
    return platform.files.count(n) && !platform.directories.count(n) &&
           !platform.unreadable.count(n);
}

mirvo::RunState state;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags0 = data[0];
    const std::uint8_t flags1 = data[1];
    std::vector<std::string> arguments;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    while (arguments.size() < 6) {
        const std::size_t nul = rest.find('\0');
        arguments.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    std::vector<const char*> argv{"mirvo"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    std::array<std::string_view, 4> wordStorage{};
    const mirvo::Words all(static_cast<int>(argv.size() - 1), argv.data());
    FUZZ_CHECK(all.size() == arguments.size());
    const std::size_t count = std::min(all.size(), wordStorage.size());
    for (std::size_t i = 0; i < count; ++i) wordStorage[i] = all[i];
    const std::span<const std::string_view> words(wordStorage.data(), count);

    // Settling the names is pure; the look-up only looks at files.
    // Options are the in-place tests' own ground; here every word is a word
    // of the command.
    // An unknown --word=value is refused with the options, before any name.
    if (mirvo::ParseOptions(words).count > 0 ||
        (!words.empty() && mirvo::IsUnknownOptionWithValue(words[0]))) {
        return 0;
    }
    const mirvo::Settled settled = mirvo::SettleNames(words, state.Names);
    FakePlatform platform;
    Prepare(platform, flags0, flags1, arguments);
    const auto filesBefore = platform.files;
    if (settled.show) {
        // --show reads the table and changes no file.
        FUZZ_CHECK(words[0] == "--show");
        state = mirvo::RunState{};
        const int status = mirvo::RunProgram(platform, state, words);
        FUZZ_CHECK(status == 0 || status == 1);
        // The table goes to standard output, which the fake keeps as a file
        // of its own name.
        auto filesAfter = platform.files;
        auto filesBeforeShow = filesBefore;
        filesAfter.erase(platform.standardOutputFile);
        filesBeforeShow.erase(platform.standardOutputFile);
        FUZZ_CHECK(filesAfter == filesBeforeShow);
        FUZZ_CHECK(platform.openHandles == 0);
        FUZZ_CHECK(platform.err.empty() || platform.err.ends_with("\n"));
        return 0;
    }
    std::optional<int> stop;
    bool noTable = false;
    bool pointed = false;
    mirvo::RunNames names = settled.names;
    if (settled.stop != mirvo::CommandStop::None) {
        // The screens end well; --list as its directories can be read.
        stop = settled.stop == mirvo::CommandStop::Usage ||
                       settled.stop == mirvo::CommandStop::Help ||
                       settled.stop == mirvo::CommandStop::Version ||
                       settled.stop == mirvo::CommandStop::List
                   ? 0
                   : 1;
        FUZZ_CHECK((settled.stop == mirvo::CommandStop::Usage) == words.empty());
    } else {
        mirvo::FindStandardStreams(platform, names);
        mirvo::Reporter report(platform, names.outfile.isStandardStream);
        mirvo::Step found = mirvo::FindInfile(platform, names.infile);
        if (found.GoesOn())
            found = mirvo::FindTable(platform, names, state.Names, state.Listing.besideProgram);
        noTable = found.outcome == mirvo::Outcome::NoTable;
        // An infile that is not there, or is there but cannot be read, and
        // looks like an option gets a pointer to --help, on standard error
        // after the other lines.
        pointed =
            found.outcome == mirvo::Outcome::InfileNotFound && mirvo::LooksLikeOption(found.name);
        if (!report.Take(found)) stop = report.Status();
        FUZZ_CHECK(!stop || *stop == 1);
    }
    FUZZ_CHECK(platform.files == filesBefore);
    FUZZ_CHECK(platform.calls.empty());
    FUZZ_CHECK(platform.openHandles == 0);
    FUZZ_CHECK(platform.out.empty() || platform.out.ends_with("\n"));
    if (!stop) {
        const std::size_t index = words[0].starts_with('@') ? 1 : 0;
        FUZZ_CHECK(words.size() <= index + 2);
        FUZZ_CHECK(names.infile.name == words[index]);
        FUZZ_CHECK(names.infile.isStandardStream || Readable(platform, names.infile.name));
        FUZZ_CHECK(Readable(platform, names.transfile));
        // The table is the local one, announced, or the one beside the program.
        const std::string localName = index == 1 ? TableName(words[0]) : "MIRVO.XL";
        const std::string said = platform.out + platform.err;
        if (said.empty()) {
            const std::string_view programDirectory =
                mirvo::SplitPath(platform.programPath).directory;
            FUZZ_CHECK(names.transfile == std::string(programDirectory) + localName);
        } else {
            FUZZ_CHECK(said == kLocal);
            FUZZ_CHECK(names.transfile == localName);
        }
        if (words.size() == index + 1 && !names.infile.isStandardStream) {
            // A derived outfile starts with infile's directory.
            const mirvo::PathParts parts = mirvo::SplitPath(names.infile.name);
            FUZZ_CHECK(names.outfile.name.starts_with(parts.directory));
        } else if (words.size() == index + 2) {
            FUZZ_CHECK(names.outfile.name == words[index + 1]);
        }
    }

    // The whole run on the same files.
    FakePlatform run;
    Prepare(run, flags0, flags1, arguments);
    state = mirvo::RunState{};
    const int status = mirvo::RunProgram(run, state, words);
    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(run.openHandles == 0);
    const std::string& messages = names.outfile.isStandardStream ? run.err : run.out;
    FUZZ_CHECK(messages.ends_with("\n") || settled.stop != mirvo::CommandStop::None);
    if (stop) {
        FUZZ_CHECK(status == *stop || settled.stop == mirvo::CommandStop::List);
        // The same lines, the reason an infile cannot be opened on standard
        // error among them.
        if (settled.stop == mirvo::CommandStop::None) {
            // After a table not found, and only then, the run says where it
            // looked for it: one more line, the last on standard error.
            // A name in a line has its CR and LF escaped: the last LF
            // before the end starts the last line.
            std::string runErr = run.err;
            const std::size_t before =
                runErr.size() < 2 ? std::string::npos : runErr.rfind('\n', runErr.size() - 2);
            const std::size_t last = before == std::string::npos ? 0 : before + 1;
            const bool hinted = std::string_view(runErr).substr(last).starts_with("Looked for ");
            FUZZ_CHECK(hinted == noTable);
            if (hinted) runErr.resize(last);
            const bool toHelp =
                std::string_view(runErr).substr(last).starts_with("No such option: ");
            FUZZ_CHECK(toHelp == pointed);
            if (toHelp) runErr.resize(last);
            FUZZ_CHECK(run.out + runErr == platform.out + platform.err);
        }
        FUZZ_CHECK(run.files == filesBefore);
        return 0;
    }
    FUZZ_CHECK(messages.starts_with(platform.out + platform.err));
    const std::string outfile(names.outfile.name);
    for (const auto& [name, bytes] : filesBefore) {
        if (name != outfile) FUZZ_CHECK(run.files.at(name) == bytes);
    }
    if (status == 0 && !names.outfile.isStandardStream && !names.infile.isStandardStream) {
        FUZZ_CHECK(messages == platform.out + std::string(kSuccess));
        FUZZ_CHECK(run.Contents(outfile) == kTranslated);
        FUZZ_CHECK(outfile != names.infile.name);
    }
    return 0;
}
