// When no table is found: one more line, on standard error, that names the
// table file and the directories looked in, and, for a name that is a
// shipped table's but for letter case, a missing "utf" (or a "cp", "iso",
// "ibm" or "windows-" in its place), an ".XL" given twice, or the name the
// code page goes by elsewhere (latin1, koi8-r, macintosh), asks "did you
// mean" that table.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/Messages.h"
#include "run/TableFiles.h"
#include "text/BoundedString.h"

namespace mirvo {

// The table of shipped that base names: the one whose name it is but for
// letter case, or the one of the code page it names as iconv does (cp437,
// IBM437, 437, windows-1252, ISO-8859-1, latin1, koi8-r, macintosh); its file
// name (with ".XL"), or empty for none. base is the name given after "@".
std::string_view TableKnownAs(std::string_view base, const TableFiles& shipped);

// The other names a run takes for the shipped table of base name table, as
// " (also @cp437, @IBM437)"; empty for a table of no code page.
using KnownNames = BoundedString<96>;
void AlsoKnownAs(std::string_view table, KnownNames& into);

// The same as TableKnownAs, and for a name with ".XL" already at its end, the table that
// base most likely means.
std::string_view LikelyTable(std::string_view base, const TableFiles& shipped);

// Writes the line for a table file transfile (the local name, base and
// ".XL") that was found neither under that name nor beside the program;
// true when it was written. shipped is the storage for the names of the
// tables beside the program.
[[nodiscard]] bool WriteTableHint(Platform& platform, const Messages& errors, std::string_view base,
                                  std::string_view transfile, TableFiles& shipped);

}  // namespace mirvo
