#include "run/TableHint.h"

#include <array>

#include "platform/FileExists.h"
#include "run/TableNames.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

// In small letters, since it is compared with keys.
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

// A name as the names of code pages are compared: in small letters, without
// the "-", "_" and blanks that are written in them one way or another
// (ISO-8859-1, iso_8859-1, iso8859-1). Names longer than any such name give
// nothing.
class Key {
   public:
    explicit Key(std::string_view name) {
        for (const char c : name) {
            if (c == '-' || c == '_' || c == ' ') continue;
            // The test comes before the store, so 32 kept characters still fit and the 33rd
            // empties the key; separators do not count.
            if (length_ == bytes_.size()) {
                length_ = 0;
                return;
            }
            bytes_[length_++] = Lower(c);
        }
    }
    // The view points into this object, so a Key must be named and outlive it.
    std::string_view View() const { return {bytes_.data(), length_}; }

   private:
    std::array<char, 32> bytes_{};
    std::size_t length_ = 0;
};

// The names a code page of a shipped utf table goes by elsewhere (the
// aliases iconv -l lists), as keys, and the code of its table (utf and the
// code, as a key).
struct Alias {
    // Must be written as Key would leave it, in small letters without separators, or no look-up
    // can match it.
    std::string_view name;
    std::string_view code;
};
// For example, csISOLatin5 becomes the key csisolatin5, which gives 88599 and so the table whose
// key is utf88599.
constexpr Alias kAliases[] = {
    {"latin1", "88591"},
    {"l1", "88591"},
    {"latin2", "88592"},
    {"l2", "88592"},
    {"latin3", "88593"},
    {"l3", "88593"},
    {"latin4", "88594"},
    {"l4", "88594"},
    {"latin5", "88599"},
    {"l5", "88599"},
    {"latin6", "885910"},
    {"l6", "885910"},
    {"latin7", "885913"},
    {"l7", "885913"},
    {"latin8", "885914"},
    {"l8", "885914"},
    {"latin9", "885915"},
    {"l9", "885915"},
    {"latin10", "885916"},
    {"l10", "885916"},
    {"cyrillic", "88595"},
    {"arabic", "88596"},
    {"greek", "88597"},
    {"greek8", "88597"},
    {"hebrew", "88598"},
    {"isoceltic", "885914"},
    {"ecma114", "88596"},
    {"asmo708", "88596"},
    {"ecma118", "88597"},
    {"elot928", "88597"},
    {"csisolatin1", "88591"},
    {"csisolatin2", "88592"},
    {"csisolatin3", "88593"},
    {"csisolatin4", "88594"},
    {"csisolatin5", "88599"},
    {"csisolatin6", "885910"},
    {"csisolatincyrillic", "88595"},
    {"csisolatinarabic", "88596"},
    {"csisolatingreek", "88597"},
    {"csisolatinhebrew", "88598"},
    {"isoir100", "88591"},
    {"isoir101", "88592"},
    {"isoir109", "88593"},
    {"isoir110", "88594"},
    {"isoir144", "88595"},
    {"isoir127", "88596"},
    {"isoir126", "88597"},
    {"isoir138", "88598"},
    {"isoir148", "88599"},
    {"isoir157", "885910"},
    {"isoir179", "885913"},
    {"isoir199", "885914"},
    {"isoir203", "885915"},
    {"isoir226", "885916"},
    {"819", "88591"},
    {"912", "88592"},
    {"915", "88595"},
    {"813", "88597"},
    {"916", "88598"},
    {"920", "88599"},
    {"921", "885913"},
    {"macroman", "mac"},
    {"macintosh", "mac"},
    {"csmacintosh", "mac"},
    {"cskoi8r", "koi8r"},
    {"cspc8codepage437", "437"},
    {"cspc775baltic", "775"},
    {"cspc850multilingual", "850"},
    {"cspcp852", "852"},
    {"cspc858multilingual", "858"},
    {"cspc862latinhebrew", "862"},
    {"cpis", "861"},
    {"cpgr", "869"},
    {"msee", "1250"},
    {"mscyrl", "1251"},
    {"msansi", "1252"},
    {"msgreek", "1253"},
    {"msturk", "1254"},
    {"mshebr", "1255"},
    {"msarab", "1256"},
    {"winbaltrim", "1257"},
};

// The words written before a code page's number: cp437, ibm850,
// windows-1252, iso-8859-1, csibm866.
constexpr std::string_view kPrefixes[] = {"windows", "win", "csibm", "cp", "ibm", "iso"};

std::string_view AliasCode(std::string_view key) {
    for (const Alias& alias : kAliases) {
        if (alias.name == key) return alias.code;
    }
    return {};
}

// The code a name gives, as a key: an alias's, or what follows a prefix.
std::string_view CodeOf(std::string_view key) {
    // The whole key goes first: isoir100 is an alias for 88591, while taking off iso would leave
    // ir100, which is no alias.
    if (const std::string_view code = AliasCode(key); !code.empty()) return code;
    // The first prefix that fits ends the search, so windows has to stand before win: windows1252
    // would otherwise leave dows1252.
    for (const std::string_view prefix : kPrefixes) {
        if (key.size() > prefix.size() && key.starts_with(prefix)) {
            const std::string_view rest = key.substr(prefix.size());
            const std::string_view code = AliasCode(rest);
            // cp850 gives 850 as it stands, while cp819 leaves 819, an alias, and gives 88591.
            return code.empty() ? rest : code;
        }
    }
    return {};
}

}  // namespace

namespace {

// name as the table is named, base as it was given (the very name was looked
// for and could not be opened).
std::string_view Known(std::string_view name, const TableFiles& shipped, std::string_view base) {
    const Key key(name);
    if (key.View().empty()) return {};
    const std::string_view code = CodeOf(key.View());
    for (const std::string_view file : shipped.Names()) {
        const std::string_view table = TableBase(file);
        // The very name was looked for, and could not be opened.
        if (table == base) continue;
        if (EqualIgnoringCase(table, name)) return file;
        const Key tableKey(table);
        const std::string_view t = tableKey.View();
        if (!t.starts_with(kUtf) || t.size() == kUtf.size()) continue;
        const std::string_view tableCode = t.substr(kUtf.size());
        if (t == key.View() || tableCode == key.View() || tableCode == code) return file;
    }
    return {};
}

}  // namespace

std::string_view LikelyTable(std::string_view base, const TableFiles& shipped) {
    std::string_view name = base;
    if (name.size() > kTableExtension.size() &&
        EqualIgnoringCase(name.substr(name.size() - kTableExtension.size()), kTableExtension)) {
        name.remove_suffix(kTableExtension.size());
    }
    return Known(name, shipped, base);
}

std::string_view TableKnownAs(std::string_view base, const TableFiles& shipped) {
    return Known(base, shipped, base);
}

void AlsoKnownAs(std::string_view table, KnownNames& into) {
    into = {};
    if (!table.starts_with(kUtf)) return;
    const std::string_view code = table.substr(kUtf.size());
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    bool fits = true;
    if (digits(code)) {
        // The DOS code pages go by IBM's name, the Windows ones (874 and
        // 1250 up) by Windows'.
        const bool windows = code.size() == 4 || code == "874";
        fits = into.TryAssign({" (also @cp", code, windows ? ", @windows-" : ", @IBM", code, ")"});
    } else if (code.starts_with("8859-") && digits(code.substr(5))) {
        // The first alias of the code page that names it by a word: latin1.
        std::string_view word;
        const Key key(code);
        for (const Alias& alias : kAliases) {
            if (alias.code == key.View() && alias.name.starts_with("l") && alias.name.size() > 2) {
                word = alias.name;
                break;
            }
        }
        fits = into.TryAssign({" (also @ISO-", code, word.empty() ? "" : ", @", word, ")"});
    } else if (code == "koi8r" || code == "koi8u") {
        fits = into.TryAssign({" (also @koi8-", code.substr(4), ")"});
    } else if (code == "mac") {
        fits = into.TryAssign({" (also @macintosh)"});
    }
    if (!fits) into = {};
}

bool WriteTableHint(Platform& platform, const Messages& errors, std::string_view base,
                    std::string_view transfile, TableFiles& shipped) {
    // A directory of the table's name is named as such: it is no table.
    const std::string_view here = FileExists(platform, transfile).answer == ProbeAnswer::NotAFile
                                      ? "the current directory (where it is a directory)"
                                      : "the current directory";
    const std::string_view user = platform.UserTableDirectory();
    const std::string_view userAnd = user.empty() ? "" : ", in ";
    if (platform.ProgramPath().empty()) {
        return errors.Line({"Looked for ", transfile, " in ", here, user.empty() ? "" : " and in ",
                            user, " only: the program's own directory is not known."});
    }
    const std::string_view directory = SplitPath(platform.ProgramPath()).directory;
    static_cast<void>(shipped.Gather(platform, directory));
    const std::string_view likely = LikelyTable(base, shipped);
    const std::string_view shown = directory.empty() ? "the current directory" : directory;
    if (likely.empty()) {
        return errors.Line({"Looked for ", transfile, " in ", here, userAnd, user, " and in ",
                            shown, " (beside the program); mirvo --list shows the tables."});
    }
    return errors.Line({"Looked for ", transfile, " in ", here, userAnd, user, " and in ", shown,
                        " (beside the program): did you mean @", TableBase(likely), "?"});
}

}  // namespace mirvo
