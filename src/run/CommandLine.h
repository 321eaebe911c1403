// The command line: mirvo [@transfile] infile [outfile], mirvo --show
// [@transfile], mirvo --list, mirvo --help (-h), mirvo --version (-V). Settling the names from the
// words is pure: no file is looked at until every word has been accounted
// for.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "run/Options.h"
#include "run/Step.h"
#include "run/TableNames.h"
#include "stream/Stream.h"
#include "table/TableLoader.h"
#include "text/BoundedString.h"

namespace mirvo {

// "-" as infile is standard input, as outfile standard output.
inline constexpr std::string_view kStandardStream = "-";

// Room for every name the run forms itself: a name the system accepts, with
// a few bytes put before or after it.
using FormedName = BoundedString<2 * kMaxPath + 16>;

// The names of a run: views of the command words, or of the run's own
// storage for the names it forms.
struct RunNames {
    // The base name after "@", or MIRVO; it gives a derived outfile its
    // extension.
    std::string_view base;
    // The table file: base and ".XL", then, unless it is found under that
    // name, the same in the program's directory.
    std::string_view transfile;
    StreamFile infile;
    StreamFile outfile;
    // Whether outfile was derived from infile rather than given.
    bool outfileDerived = false;
};

// Room for what the command line and the table step form: the names, and
// the table file's bytes, read whole before its lines are taken.
struct NameStore {
    FormedName localTable;
    FormedName tableOfUser;
    FormedName tableBesideProgram;
    FormedName derivedOutfile;
    TableFileBuffer tableFile;
};

// How the words leave the run when they do not name the files of a
// translation.
enum class CommandStop {
    None,          // the names are settled
    Usage,         // no words
    Help,          // --help, -h
    Version,       // --version, -V
    List,          // --list
    NoInfile,      // "@transfile" alone
    TooMany,       // more words than the command takes; extra is the first of them
    LateTable,     // a later word begins with "@"; extra is that word
    OptionsFirst,  // a word after the first is an option word; extra is that word
};

struct Settled {
    CommandStop stop = CommandStop::None;
    std::string_view extra;
    // --show: the run shows the table instead of translating; only the
    // table's names are set.
    bool show = false;
    RunNames names;
};

// Settles the names from the words alone: the table's base name and local
// file name, infile, and outfile as given or derived beside infile. After
// "--" (optionsEnded) a first word such as --help is a file's name, and so
// is a later one such as -q; before it, a later option word is refused.
Settled SettleNames(const Words& words, NameStore& store, bool optionsEnded = false,
                    std::optional<std::string_view> givenTable = std::nullopt);

// The table of the command: the one -t names, or the one an "@" word at the
// front of words names (and that word), or the default.
TableWord CommandTable(const Options& options, const Words& words);

// -t without its name, or -t together with an "@" word at the front of the
// words or at the front of its name: the step that refuses the command
// line; GoOn otherwise.
Step CheckTableOption(const Options& options, const Words& words);

// Names the table of base: names.base, and names.transfile its local name,
// base and ".XL", formed in store.
void NameTable(std::string_view base, RunNames& names, NameStore& store);

}  // namespace mirvo
