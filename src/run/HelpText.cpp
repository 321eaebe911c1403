/*
 * Holds the usage screen and the help text as arrays of lines and hands them out as spans, leaving
 * the printing to the caller. The usage screen is fixed, while the help is a fixed part followed
 * by the examples SystemHelpExamples gives for the platform. The two parts are joined once, on the
 * first call of HelpLines, in storage that lasts as long as the program, so callers own nothing
 * and free nothing.
 */
#include "run/HelpText.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/SystemHelp.h"

namespace mirvo {

namespace {

// The usage screen that a command line without words gets.
constexpr std::string_view kUsage[] = {
    "Mirvo - table-driven byte translation filter",
    "",
    "Usage:",
    "  MIRVO [@transfile] infile.ext [outfile.ext]",
    "",
    "  Translates infile to outfile according to the translation table",
    "  in the file transfile.XL",
    "",
    "  The default transfile is MIRVO in the current directory.",
    "",
    "  If an outfile name is not given, outfile will be given the",
    "  same name as infile with an extension consisting of the first",
    "  three letters of transfile.",
    "",
    "Example:",
    "  Mirvo @unix2pc model.pas model_u.pas",
    "  Mirvo @tex story.pct",
};

// The help up to its examples in the system's shells, which the platform
// gives (SystemHelp.h).
constexpr std::string_view kHelp[] = {
    "mirvo - copy a file, replacing each byte by the text a table gives it",
    "",
    "Usage:",
    "  mirvo [OPTION]... [@transfile] infile [outfile]",
    "                             translate infile into outfile",
    "  mirvo [OPTION]... [@transfile] - [outfile]",
    "                             from standard input; without outfile, to",
    "                             standard output",
    "  mirvo -i [OPTION]... [@transfile] FILE...",
    "                             translate each FILE into itself",
    "  mirvo --check [OPTION]... [@transfile] [FILE]...",
    "                             say what -i would do, doing nothing; without",
    "                             FILE, name the table's traps (status 1 if any)",
    "  mirvo --show [@transfile]  write the table as Mirvo reads it",
    "  mirvo --list               the tables a run finds, where, and their names",
    "  mirvo --help | -h          this text",
    "  mirvo --version | -V       the version",
    "",
    "Options come first, before @transfile; -- ends them:",
    "  -t, --table NAME",
    "                   the table NAME, in place of @NAME, for shells in which",
    "                   a word that begins with @ means something else (the",
    "                   PowerShell); every word after the options is a file",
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
    "  --progress       how far a run has come, on standard error, also where",
    "                   that is no terminal or the run is quiet (on a terminal",
    "                   it is shown anyway once a run takes a second)",
    "  -r, --reverse    read back: each entry of the table becomes the byte that",
    "                   writes it, the longest entry first; a byte no entry",
    "                   matches stops the run (status 1), what came before it",
    "                   written; a UTF-8 byte-order mark at the start is dropped",
    "  --keep-unmatched with -r: copy such a byte as it is and go on",
    "  --mend           keep every entry of the table found as it is and",
    "                   translate only the other bytes: a partly translated",
    "                   file made whole (with -i, the files -i names so)",
    "",
    "The table is transfile.XL, looked for in the current directory, in your",
    "own directory of tables, then beside the program, where the shipped",
    "tables are; their code pages' usual names (cp437, windows-1252, latin1)",
    "work too (mirvo --list names them all). Without @transfile it is",
    "MIRVO.XL, which changes no byte.",
    "Without outfile the output goes beside infile, its extension the first",
    "three letters of the table's name: mirvo @unix2pc notes.txt writes",
    "notes.uni.",
    "",
    "Examples:",
    "  mirvo @utf437 OLD.TXT new.txt      code page 437 to UTF-8",
    "  mirvo @unix2pc notes.txt           LF line ends to CR LF, into notes.uni",
    "  mirvo -r @utf437 new.txt OLD.TXT   UTF-8 back to code page 437",
    "  mirvo -r --keep-unmatched @unix2pc dos.txt unix.txt",
    "                                     CR LF to LF, every other byte kept",
};

}  // namespace

// The joined list lives in function statics, so a later call skips the copying and returns a span
// over the same array.
std::span<const std::string_view> HelpLines() {
    // The size is fixed at compile time: the lines of kHelp plus room for the largest number of
    // examples. A line added to kHelp enlarges the array by itself, but a platform that gives more
    // examples must have kMaxSystemHelpExamples raised with it, because the copy below does not
    // check the bound.
    static std::array<std::string_view, std::size(kHelp) + kMaxSystemHelpExamples> lines{};
    // The initializer of a local static runs once, even when several threads make the first call
    // together, so filling lines inside it keeps the array from being written again while someone
    // reads it. The lambda needs no capture because lines is static too.
    static const std::size_t count = [] {
        const std::span<const std::string_view> examples = SystemHelpExamples();
        std::copy(std::begin(kHelp), std::end(kHelp), lines.begin());
        // The examples go directly after the last line of kHelp. With 3 examples they take the
        // indexes size(kHelp) to size(kHelp) + 2, and count becomes size(kHelp) + 3. Only the
        // views are copied, so the characters behind them must stay alive as long as the help can
        // be shown.
        std::copy(examples.begin(), examples.end(), lines.begin() + std::size(kHelp));
        return std::size(kHelp) + examples.size();
    }();
    // Ends the span at count rather than at the array's size; otherwise a platform with fewer
    // examples than the maximum would show the unused empty entries as blank lines at the end.
    return {lines.data(), count};
}

// Needs no joining step: kUsage is a constant at namespace scope, so the span made from it stays
// valid for the whole run. The empty strings in it are blank lines of the screen and count as
// lines.
std::span<const std::string_view> UsageLines() {
    return kUsage;
}

}  // namespace mirvo
