#include "run/ListTables.h"

#include <algorithm>
#include <cstdint>

#include "platform/FileExists.h"
#include "run/TableHint.h"
#include "run/TableNames.h"
#include "table/ReadBack.h"
#include "table/TableLoader.h"
#include "text/TextOps.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

// The columns are as wide as their longest entry, up to these; a longer
// entry just gets two blanks after it.
constexpr std::size_t kMaxNameColumn = 20;
constexpr std::size_t kMaxFileColumn = 50;
constexpr std::string_view kBlanks = "                                                      ";

std::string_view BaseName(std::string_view file) {
    return TableBase(file);
}

// The width of a text in a column: its characters, a byte that is no part of
// a UTF-8 character counting as one.
std::size_t Width(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        const std::size_t n = c < 0x80 ? 1 : Utf8CharacterLength(text);
        text.remove_prefix(n == 0 ? 1 : n);
        ++width;
    }
    return width;
}

// The blanks that take a text of width up to width, and two more.
std::string_view Padding(std::size_t length, std::size_t width) {
    return kBlanks.substr(0, (length < width ? width - length : 0) + 2);
}

// Reads the descriptions file beside the program into store; a missing
// file gives no descriptions.
void ReadDescriptions(Platform& platform, ListStore& store) {
    store.descriptionsLength = 0;
    if (!store.name.TryAssign({store.besideProgram.Directory(), kDescriptionsFile})) return;
    const Opened opened = platform.OpenRegularForReading(store.name.View());
    if (opened.file == kNoFile) return;
    auto* bytes = reinterpret_cast<std::uint8_t*>(store.descriptions.data());
    while (store.descriptionsLength < store.descriptions.size()) {
        const ReadCount read =
            platform.Read(opened.file, {bytes + store.descriptionsLength,
                                        store.descriptions.size() - store.descriptionsLength});
        if (read.error != 0 || read.count == 0) break;
        store.descriptionsLength += read.count;
    }
    static_cast<void>(platform.Close(opened.file));
}

// What the descriptions file says of the table base; empty when nothing.
std::string_view DescriptionOf(const ListStore& store, std::string_view base) {
    std::string_view rest(store.descriptions.data(), store.descriptionsLength);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.size() > base.size() && line.starts_with(base) && line[base.size()] == ' ') {
            return line.substr(base.size() + 1);
        }
    }
    return {};
}

// Whether the two names lead to one file: the current directory may be the
// program's own.
bool SameFile(Platform& platform, std::string_view a, std::string_view b) {
    return platform.CompareNames(a, b) == Sameness::Same;
}

}  // namespace

int ListTables(Platform& platform, const Messages& out, const Messages& errors, ListStore& store) {
    int status = 0;
    // A line that could not be written fails the listing; one lost on
    // standard output is said on standard error, once, at the end.
    bool written = true;
    bool listed = true;
    const auto gather = [&](TableFiles& files, std::string_view directory, std::string_view shown) {
        if (const int error = files.Gather(platform, directory); error != 0) {
            written = errors.Line(
                          {"Cannot read directory: ", shown, " (", platform.Reason(error), ")"}) &&
                      written;
            status = 1;
        }
        if (files.Overflowed()) {
            written =
                errors.Line({"Warning: ", shown, " holds more tables than --list can show."}) &&
                written;
        }
    };
    gather(store.local, "", ".");
    const std::string_view userDirectory = platform.UserTableDirectory();
    // A user without a directory of tables has none, which is no failure.
    if (!userDirectory.empty() && platform.LookAt(userDirectory).error == 0) {
        gather(store.user, userDirectory, userDirectory);
    }
    // Where the system tells no path of the program, a run looks nowhere
    // else.
    const std::string_view programDirectory = SplitPath(platform.ProgramPath()).directory;
    if (!platform.ProgramPath().empty()) {
        gather(store.besideProgram, programDirectory, programDirectory);
        ReadDescriptions(platform, store);
    }

    // A table in the current directory that is the very file beside the
    // program (the program's own directory is the current one) is listed once,
    // as what it is: a shipped table.
    FormedName besideName;
    const auto isShipped = [&](std::string_view name) {
        return store.besideProgram.Contains(name) &&
               besideName.TryAssign({programDirectory, name}) &&
               SameFile(platform, name, besideName.View());
    };
    std::size_t nameWidth = 0;
    std::size_t fileWidth = 0;
    const struct {
        const TableFiles& files;
        std::string_view directory;
    } places[] = {
        {store.local, ""}, {store.user, userDirectory}, {store.besideProgram, programDirectory}};
    for (const auto& place : places) {
        for (const std::string_view name : place.files.Names()) {
            nameWidth = std::max(nameWidth, Width(BaseName(name)) + 1);
            fileWidth = std::max(fileWidth, Width(place.directory) + Width(name));
        }
    }
    nameWidth = std::min(nameWidth, kMaxNameColumn);
    fileWidth = std::min(fileWidth, kMaxFileColumn);

    // A table that cannot be loaded is no table -r reads back.
    const auto readsBack = [&](std::string_view directory, std::string_view name) {
        return store.name.TryAssign({directory, name}) &&
               !LoadTable(platform, store.name.View(), store.tableFile, store.table).has_value() &&
               AnalyseReadBack(store.table).readsBack;
    };
    const auto line = [&](std::string_view directory, std::string_view name,
                          std::string_view description, std::string_view note) {
        const std::string_view base = BaseName(name);
        const std::size_t fileWidthOfLine = Width(directory) + Width(name);
        const std::string_view mark = readsBack(directory, name) ? "(reads back)" : "";
        const std::string_view gap =
            !mark.empty() && !(description.empty() && note.empty()) ? " " : "";
        if (description.empty() && note.empty() && mark.empty()) {
            listed = out.Line({"@", base, Padding(Width(base) + 1, nameWidth), directory, name}) &&
                     listed;
            return;
        }
        listed =
            out.Line({"@", base, Padding(Width(base) + 1, nameWidth), directory, name,
                      Padding(fileWidthOfLine, fileWidth), description,
                      description.empty() ? note.substr(note.empty() ? 0 : 1) : note, gap, mark}) &&
            listed;
    };
    KnownNames known;
    for (const std::string_view name : store.local.Names()) {
        const bool shipped = isShipped(name);
        if (shipped) AlsoKnownAs(BaseName(name), known);
        line("", name, shipped ? DescriptionOf(store, BaseName(name)) : "",
             shipped ? known.View() : "");
    }
    for (const std::string_view name : store.user.Names()) {
        line(userDirectory, name, "",
             store.local.Contains(name) ? " (hidden by the one in the current directory)" : "");
    }
    for (const std::string_view name : store.besideProgram.Names()) {
        if (store.local.Contains(name) && isShipped(name)) continue;
        const std::string_view description = DescriptionOf(store, BaseName(name));
        const std::string_view hidden =
            store.local.Contains(name)  ? " (hidden by the one in the current directory)"
            : store.user.Contains(name) ? " (hidden by the one in your own directory)"
                                        : "";
        // The names a run also takes for it, when nothing hides it.
        known = {};
        if (hidden.empty()) AlsoKnownAs(BaseName(name), known);
        line(programDirectory, name, description, hidden.empty() ? known.View() : hidden);
    }
    if (store.local.Names().empty() && store.user.Names().empty() &&
        store.besideProgram.Names().empty() && status == 0) {
        written =
            errors.Line({"No translation table in the current directory or beside the program."}) &&
            written;
    }
    if (!listed) static_cast<void>(errors.Line({"Write error on standard output."}));
    return written && listed ? status : 1;
}

}  // namespace mirvo
