#include "run/CommandLine.h"

#include "run/Options.h"
#include "run/TableNames.h"
#include "text/TextOps.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

// Without an "@" word the table is MIRVO.XL, and a derived outfile gets the
// extension XLT rather than "MIR".
constexpr std::string_view kDefaultExtension = "XLT";
// A derived outfile keeps the first 8 bytes of infile's name part, cut short
// rather than split inside a UTF-8 character, and takes the first 3
// characters of the table's base name as its extension: letters where the
// name is UTF-8, bytes otherwise.
constexpr std::size_t kDerivedNameLength = 8;
constexpr std::size_t kDerivedExtensionLength = 3;

// outfile beside infile: infile's directory, its name part cut to 8 bytes, a
// dot and the first 3 bytes of the table's name (XLT for the default table).
// Standard input has no directory to put it in, so the translation goes to
// standard output.
StreamFile DeriveOutfile(const StreamFile& infile, std::string_view base, FormedName& store) {
    if (infile.isStandardStream) return {kStandardStream, true};
    const PathParts parts = SplitPath(infile.name);
    // The extension comes from the table's own name, not from the drive or
    // directory it was given in, which would make no file name at all.
    const std::string_view table = base.substr(SplitPath(base).directory.size());
    const std::string_view extension = table == kDefaultTable
                                           ? kDefaultExtension
                                           : FirstCharacters(table, kDerivedExtensionLength);
    // Only an infile longer than any name the system takes gives a name that
    // does not fit; the run stops at "File not found" before using it.
    store.TryAssign({parts.directory, FirstBytesWholeCharacters(parts.name, kDerivedNameLength),
                     ".", extension});
    return {store.View(), false};
}

StreamFile Named(std::string_view word) {
    return {word, word == kStandardStream};
}

}  // namespace

void NameTable(std::string_view base, RunNames& names, NameStore& store) {
    names.base = base;
    // A base name too long for any file name leaves the local name empty,
    // which names no file.
    static_cast<void>(store.localTable.TryAssign({base, kTableExtension}));
    names.transfile = store.localTable.View();
}

TableWord CommandTable(const Options& options, const Words& words) {
    if (options.tableGiven) return {options.table, 0};
    return words.empty() ? TableWord{} : TableWordOf(words[0]);
}

Step CheckTableOption(const Options& options, const Words& words) {
    if (options.tableMissing) return Ended(Outcome::TableMissing);
    if (!options.tableGiven) return GoOn();
    if (IsTableWord(options.table)) return Ended(Outcome::TableTwice, options.table);
    // Only the first word could have named a table.
    if (!options.ended && !words.empty() && IsTableWord(words[0])) {
        return Ended(Outcome::TableTwice, words[0]);
    }
    return GoOn();
}

Settled SettleNames(const Words& words, NameStore& store, bool optionsEnded,
                    std::optional<std::string_view> givenTable) {
    Settled settled;
    if (words.empty()) {
        settled.stop = CommandStop::Usage;
        return settled;
    }
    std::size_t takes = 1;
    // After "--" every word is a file's name.
    const bool command = !optionsEnded;
    if (command && IsHelpWord(words[0])) {
        settled.stop = CommandStop::Help;
    } else if (command && (words[0] == kVersion || words[0] == kShortVersion)) {
        settled.stop = CommandStop::Version;
    } else if (command && words[0] == kList) {
        settled.stop = CommandStop::List;
    } else if (command && words[0] == kShow) {
        // --show [@transfile]: the table alone, found as a run finds it.
        settled.show = true;
        const TableWord table = givenTable         ? TableWord{*givenTable, 0}
                                : words.size() > 1 ? TableWordOf(words[1])
                                                   : TableWord{};
        takes = 1 + table.words;
        NameTable(table.base, settled.names, store);
    } else {
        const TableWord table = givenTable ? TableWord{*givenTable, 0} : TableWordOf(words[0]);
        const std::size_t index = table.words;
        RunNames& names = settled.names;
        names.base = table.base;
        takes = index + 2;
        if (index >= words.size()) {
            settled.stop = CommandStop::NoInfile;
            return settled;
        }
        if (words.size() <= takes) {
            names.infile = Named(words[index]);
            names.outfileDerived = index + 1 >= words.size();
            names.outfile = names.outfileDerived
                                ? DeriveOutfile(names.infile, names.base, store.derivedOutfile)
                                : Named(words[index + 1]);
            NameTable(names.base, names, store);
        }
    }
    // A word after the first that is an option was meant as one: a run
    // would otherwise take it for a file, and might create it.
    for (std::size_t i = 1; i < words.size() && !optionsEnded; ++i) {
        if (IsOptionWord(words[i])) {
            settled.stop = CommandStop::OptionsFirst;
            settled.extra = words[i];
            return settled;
        }
    }
    if (words.size() > takes) {
        settled.stop = CommandStop::TooMany;
        settled.extra = words[takes];
        return settled;
    }
    // Only the first word names a table. A later word that looks like one is
    // most likely two words swapped; ./@name still names a file so called.
    // With -t, every word is a file's name.
    for (std::size_t i = 1; i < words.size() && !settled.show && !givenTable; ++i) {
        if (IsTableWord(words[i])) {
            settled.stop = CommandStop::LateTable;
            settled.extra = words[i];
            break;
        }
    }
    return settled;
}

}  // namespace mirvo
