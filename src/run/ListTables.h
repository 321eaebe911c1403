// mirvo --list: the tables a run would find, one a line, in the order a run
// looks for them: the current directory, the user's own directory, then
// beside the program, each shipped table with the other names it goes by.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Messages.h"
#include "table/TableLoader.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Beside the shipped tables: one line for each, its name without ".XL", a
// blank, and what it does.
inline constexpr std::string_view kDescriptionsFile = "tables.lst";

// The table files of one directory, sorted by name, in fixed storage. It
// holds no pointer to a virtual table, so that its storage starts as zero
// bytes (RunState, Run.h).
class TableFiles {
   public:
    // More than any directory of tables holds; names past them are left out.
    static constexpr std::size_t kMaxTables = 1024;
    static constexpr std::size_t kPoolBytes = 32 * 1024;

    // Gathers the files of directory (the current one when empty) whose
    // names end in ".XL" and that a run could open. 0, or the error code
    // when the directory cannot be read.
    int Gather(Platform& platform, std::string_view directory);

    std::string_view Directory() const { return directory_; }
    // The table files' names in the directory, ".XL" included.
    std::span<const std::string_view> Names() const { return {names_.data(), count_}; }
    bool Contains(std::string_view name) const;
    // Some names did not fit and are left out.
    bool Overflowed() const { return overflowed_; }

    // One name the directory holds, as the listing hands it over.
    void Entry(std::string_view name);

   private:
    std::string_view directory_;
    std::array<char, kPoolBytes> pool_{};
    std::size_t used_ = 0;
    std::array<std::string_view, kMaxTables> names_{};
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

struct ListStore {
    TableFiles local;
    TableFiles user;
    TableFiles besideProgram;
    // The descriptions file, as much of it as fits.
    std::array<char, 16 * 1024> descriptions{};
    std::size_t descriptionsLength = 0;
    FormedName name;
    // Each table in turn, loaded to tell whether it can be read back.
    TableFileBuffer tableFile;
    TranslationTable table;
};

// Writes the list to standard output through out, one table a line: "@" and
// its name, the file a run would read, for a shipped table what it does, and
// "(reads back)" for a table that -r can read back.
// A table beside the program that one in the current directory hides says
// so. Returns 0, or 1 when a directory could not be read (told on errors).
int ListTables(Platform& platform, const Messages& out, const Messages& errors, ListStore& store);

}  // namespace mirvo
