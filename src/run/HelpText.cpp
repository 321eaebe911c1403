#include "run/HelpText.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/SystemHelp.h"

namespace mirvo {

namespace {

// The help up to its examples in the system's shells, which the platform
// gives (SystemHelp.h).
constexpr std::string_view kHelp[] = {
    "mirvo - copy a file, replacing each byte by the text a table gives it",
    "",
    "Usage:",
    "  mirvo [@transfile] infile [outfile]  translate infile into outfile",
    "  mirvo [@transfile] - [outfile]       from standard input; without outfile,",
    "                                       to standard output",
    "  mirvo -i [-k] [@transfile] FILE...   translate each FILE into itself",
    "  mirvo --check [@transfile] FILE...   say what -i would do, doing nothing",
    "  mirvo --check [@transfile]           name the table's traps; status 1 if any",
    "  mirvo --show [@transfile]            write the table as Mirvo reads it",
    "  mirvo --list                         the tables a run finds, and where",
    "  mirvo --help | -h                    this text",
    "  mirvo --version | -V                 the version",
    "",
    "Options come first, before @transfile; -- ends them:",
    "  -i, --in-place   each FILE goes into a new file beside it, which takes",
    "                   its place once all of it is written; nothing goes to",
    "                   standard output, each failure is a line on standard error",
    "  -f, --force      translate also a file the table would spoil (binary,",
    "                   translated already, UTF-8, lines ended by CR), which",
    "                   -i and --check otherwise leave alone and name on",
    "                   standard error, and a run to an outfile warns of",
    "  -k, --keep-date  with -i: keep each file's access and modification times",
    "  -q, --quiet      no \"Using local translation file.\" or \"Translation",
    "                   succesful!\"; failures are still reported, on standard",
    "                   error",
    "",
    "The table is transfile.XL, looked for in the current directory, then",
    "beside the program, where the shipped tables are (mirvo --list names",
    "them). Without @transfile it is MIRVO.XL, which changes no byte.",
    "Without outfile the output goes beside infile, its extension the first",
    "three letters of the table's name: mirvo @unix2pc notes.txt writes",
    "notes.uni.",
    "",
    "Examples:",
    "  mirvo @utf437 OLD.TXT new.txt      code page 437 to UTF-8",
    "  mirvo @unix2pc notes.txt           LF line ends to CR LF, into notes.uni",
};

}  // namespace

std::span<const std::string_view> HelpLines() {
    static std::array<std::string_view, std::size(kHelp) + kMaxSystemHelpExamples> lines{};
    static const std::size_t count = [] {
        const std::span<const std::string_view> examples = SystemHelpExamples();
        std::copy(std::begin(kHelp), std::end(kHelp), lines.begin());
        std::copy(examples.begin(), examples.end(), lines.begin() + std::size(kHelp));
        return std::size(kHelp) + examples.size();
    }();
    return {lines.data(), count};
}

}  // namespace mirvo
