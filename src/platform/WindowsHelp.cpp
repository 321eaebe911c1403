#include <iterator>

#include "platform/SystemHelp.h"

namespace mirvo {

namespace {

constexpr std::string_view kHelpWords[] = {"/?", "-?"};

// The shells of Windows: cmd, where a batch file writes %%f, and PowerShell,
// where a word that begins with @ is taken apart unquoted. The program
// expands the wildcards of -i's and --check's names itself.
constexpr std::string_view kExamples[] = {
    "  type notes.txt | mirvo @pc2unix - | more",
    "                                     as a filter",
    "  mirvo --check @unix2pc *.txt       what -i would change in each .txt file",
    "  mirvo -q -i @unix2pc *.txt         every .txt file of the folder, in place",
    "  for /r %f in (*.txt) do @mirvo -q -i @unix2pc \"%f\"",
    "                                     every .txt file of a tree, in place",
    "  Get-ChildItem -Recurse -Filter *.txt |",
    "    ForEach-Object { mirvo -q -i -t unix2pc $_.FullName }",
    "                                     the same in PowerShell",
    "",
    "See mirvo.txt, beside mirvo.exe, for the table format, the messages and",
    "the exit status.",
};

static_assert(std::size(kExamples) <= kMaxSystemHelpExamples);

}  // namespace

std::span<const std::string_view> SystemHelpWords() {
    return kHelpWords;
}

std::span<const std::string_view> SystemHelpExamples() {
    return kExamples;
}

}  // namespace mirvo
