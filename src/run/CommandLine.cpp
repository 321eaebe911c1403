#include "run/CommandLine.h"

#include <algorithm>
#include <cstring>

#include "run/Messages.h"
#include "text/FileExists.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

// Without an "@" argument the table is MIRVO.XL, and a derived outfile gets
// the extension XLT rather than "MIR".
constexpr std::string_view kDefaultBase = "MIRVO";
constexpr std::string_view kDefaultExtension = "XLT";
constexpr std::string_view kTableExtension = ".XL";
constexpr std::size_t kExtensionLength = 3;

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

bool IsWord(std::string_view argument) {
    return std::any_of(argument.begin(), argument.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}

std::optional<int> Stop(Platform& platform, std::initializer_list<std::string_view> texts) {
    WriteLine(platform, texts);
    return 1;
}

// outfile beside infile: its directory, its name part (at most 8 bytes), a
// dot and the extension. False when the directory part does not fit, which
// would put outfile somewhere else than beside infile.
bool DeriveOutfile(const RunNames& names, FileName& outfile, Text& uncut) {
    const PathParts parts = SplitPathParts(names.infile.View());
    const std::string_view base = names.transfile.View();
    const std::string_view extension =
        base == kDefaultBase ? kDefaultExtension : base.substr(0, kExtensionLength);
    uncut = Text(parts.directory);
    uncut.Append(NamePart(parts.name).View());
    uncut.Append(".");
    uncut.Append(extension);
    if (parts.directory.size() > DirectoryPart::kCapacity) return false;
    outfile = FileName(uncut.View());
    return true;
}

}  // namespace

std::size_t CommandWords(int argc, const char* const* argv, std::span<std::string_view> words) {
    std::size_t count = 0;
    for (int i = 1; i < argc && count < words.size(); ++i) {
        const std::string_view argument(argv[i], std::strlen(argv[i]));
        if (IsWord(argument)) words[count++] = argument;
    }
    return count;
}

void WriteUsage(Platform& platform) {
    for (const std::string_view line : kUsage) WriteLine(platform, {line});
}

std::optional<int> ParseCommandLine(Platform& platform, std::span<const std::string_view> words,
                                    RunNames& names) {
    if (words.empty()) {
        WriteUsage(platform);
        return 0;
    }
    std::size_t index = 0;
    if (words[0].starts_with('@')) {
        names.transfile = FileName(AfterFirst(Text(words[0]), Text("@")).View());
        index = 1;
        if (words.size() < 2) return Stop(platform, {"No file to translate!"});
    } else {
        names.transfile = FileName(kDefaultBase);
    }

    names.infile = FileName(words[index]);
    if (!FileExists(platform, names.infile.View())) {
        return Stop(platform, {"File not found: ", names.infile.View()});
    }

    ++index;
    if (index < words.size()) {
        // A cut outfile name would create or empty another file than the one
        // named.
        if (words[index].size() > FileName::kCapacity) {
            return Stop(platform, {"Outfile name too long: ", words[index]});
        }
        names.outfile = FileName(words[index]);
    } else {
        Text uncut;
        if (!DeriveOutfile(names, names.outfile, uncut)) {
            return Stop(platform, {"Outfile name too long: ", uncut.View()});
        }
    }

    names.transfile.Append(kTableExtension);
    if (FileExists(platform, names.transfile.View())) {
        WriteLine(platform, {"Using local translation file."});
    } else {
        DirectoryPart programDirectory;
        NamePart unusedName;
        ExtensionPart unusedExtension;
        SplitPath(FileName(platform.ProgramPath()).View(), programDirectory, unusedName,
                  unusedExtension);
        FileName inProgramDirectory(programDirectory.View());
        inProgramDirectory.Append(names.transfile.View());
        names.transfile = inProgramDirectory;
    }
    if (!FileExists(platform, names.transfile.View())) {
        return Stop(platform, {"No translation file found! Program aborted."});
    }
    return std::nullopt;
}

// ---- mirvo --show [@transfile], a first wiring of the table inspector ----
// The look-up of ParseCommandLine, its messages on standard error.
std::optional<int> FindShownTable(Platform& platform, std::span<const std::string_view> words,
                                  RunNames& names) {
    names.transfile = !words.empty() && words[0].starts_with('@')
                          ? FileName(AfterFirst(Text(words[0]), Text("@")).View())
                          : FileName(kDefaultBase);
    names.transfile.Append(kTableExtension);
    if (FileExists(platform, names.transfile.View())) {
        platform.WriteStandardError("Using local translation file.\r\n");
        return std::nullopt;
    }
    DirectoryPart programDirectory;
    NamePart unusedName;
    ExtensionPart unusedExtension;
    SplitPath(FileName(platform.ProgramPath()).View(), programDirectory, unusedName,
              unusedExtension);
    FileName inProgramDirectory(programDirectory.View());
    inProgramDirectory.Append(names.transfile.View());
    names.transfile = inProgramDirectory;
    if (FileExists(platform, names.transfile.View())) return std::nullopt;
    platform.WriteStandardError("No translation file found! Program aborted.\r\n");
    return 1;
}
// ---- end of the first wiring ----

}  // namespace mirvo
