#include "run/TableHint.h"

#include <array>

#include "text/TextOps.h"

namespace mirvo {

namespace {

constexpr std::string_view kTableExtension = ".XL";
constexpr std::string_view kUtf = "utf";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool StartsIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// Whether name, compared without regard to letter case, is "utf" and code.
bool IsUtfOf(std::string_view name, std::string_view code) {
    return name.size() == kUtf.size() + code.size() && StartsIgnoringCase(name, kUtf) &&
           EqualIgnoringCase(name.substr(kUtf.size()), code);
}

}  // namespace

std::string_view LikelyTable(std::string_view base, const TableFiles& shipped) {
    std::string_view name = base;
    if (name.size() > kTableExtension.size() &&
        EqualIgnoringCase(name.substr(name.size() - kTableExtension.size()), kTableExtension)) {
        name.remove_suffix(kTableExtension.size());
    }
    // A code page named as it often is elsewhere: cp437, iso8859-1.
    std::string_view code = name;
    for (const std::string_view prefix : {"cp", "iso-", "iso_", "iso"}) {
        if (StartsIgnoringCase(code, prefix)) {
            code.remove_prefix(prefix.size());
            break;
        }
    }
    for (const std::string_view file : shipped.Names()) {
        const std::string_view table = file.substr(0, file.size() - kTableExtension.size());
        // The very name was looked for, and could not be opened.
        if (table == base) continue;
        if (EqualIgnoringCase(table, name) || IsUtfOf(table, name) || IsUtfOf(table, code)) {
            return file;
        }
    }
    return {};
}

bool WriteTableHint(Platform& platform, const Messages& errors, std::string_view base,
                    std::string_view transfile, TableFiles& shipped) {
    if (platform.ProgramPath().empty()) {
        return errors.Line({"Looked for ", transfile,
                            " in the current directory only: the program's own directory is not "
                            "known."});
    }
    const std::string_view directory = SplitPath(platform.ProgramPath()).directory;
    static_cast<void>(shipped.Gather(platform, directory));
    const std::string_view likely = LikelyTable(base, shipped);
    const std::string_view shown = directory.empty() ? "the current directory" : directory;
    if (likely.empty()) {
        return errors.Line({"Looked for ", transfile, " in the current directory and in ", shown,
                            " (beside the program); mirvo --list shows the tables."});
    }
    return errors.Line({"Looked for ", transfile, " in the current directory and in ", shown,
                        " (beside the program): did you mean @",
                        likely.substr(0, likely.size() - kTableExtension.size()), "?"});
}

}  // namespace mirvo
