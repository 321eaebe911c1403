// The words of the command line and the options at their front: --in-place,
// --keep-date, --quiet, --force, --reverse (-i, -k, -q, -f, -r, also run
// together as in -qi), --keep-unmatched, --mend and --check, up to the first word that is none of
// them; "--" ends them and is itself no word of the command.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>

namespace mirvo {

// The words of the command line, each exactly as delivered: a view of the
// system's own argument list, or of words held elsewhere (the Windows
// command line's, a test's). Nothing is copied, so that a run over any
// number of files holds no more than a run over one.
class Words {
   public:
    Words(std::span<const std::string_view> held) : held_(held), size_(held.size()) {}
    template <class Range>
    requires std::convertible_to<const Range&, std::span<const std::string_view>> Words(
        const Range& held)
        : Words(std::span<const std::string_view>(held)) {}
    // The arguments after the program's own name.
    Words(int argc, const char* const* argv)
        : argv_(argc > 1 ? argv + 1 : nullptr), size_(argc > 1 ? argc - 1 : 0) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t i) const {
        return argv_ != nullptr ? std::string_view(argv_[first_ + i]) : held_[first_ + i];
    }
    // The words from the first'th on.
    Words From(std::size_t first) const {
        Words rest = *this;
        const std::size_t skip = first < size_ ? first : size_;
        rest.first_ += skip;
        rest.size_ -= skip;
        return rest;
    }

   private:
    std::span<const std::string_view> held_;
    const char* const* argv_ = nullptr;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

struct Options {
    bool inPlace = false;
    bool keepDate = false;
    bool quiet = false;
    // --check: what -i would do, doing nothing (inplace/Driver.h).
    bool check = false;
    // -f, --force: under -i and --check, no file is left alone for what it
    // holds (stream/guard/FileGuard.h).
    bool force = false;
    // -r, --reverse: the file is read back through the table.
    bool reverse = false;
    // --keep-unmatched: under -r, a byte no entry matches is copied as it is.
    bool keepUnmatched = false;
    // --mend: the entries of the table found are kept, every other byte
    // translated.
    bool mend = false;
    // "--" was given: no word after it is an option or a command word.
    bool ended = false;
    // -t NAME, --table NAME: the table, named without "@" for shells in
    // which a word that begins with "@" means something else (PowerShell's
    // splatting). Every word after the options is then a file's name.
    std::string_view table;
    bool tableGiven = false;
    // -t or --table was the last word, without the name it takes.
    bool tableMissing = false;
    // --progress: the progress line also where standard error is no
    // terminal, or under -q (Progress.h).
    bool progress = false;
    // The words the options take, "--" included.
    std::size_t count = 0;
};

// The words that name a command rather than a file: each is the whole
// command line, after the options.
inline constexpr std::string_view kHelp = "--help";
inline constexpr std::string_view kShortHelp = "-h";
inline constexpr std::string_view kVersion = "--version";
inline constexpr std::string_view kShortVersion = "-V";
inline constexpr std::string_view kList = "--list";
inline constexpr std::string_view kShow = "--show";
inline constexpr std::string_view kTable = "--table";
inline constexpr std::string_view kShortTable = "-t";
// Ends the options: every word after it is a file's name.
inline constexpr std::string_view kEndOfOptions = "--";

Options ParseOptions(const Words& words);

// Whether word is one of the program's option or command words (-i, -qk,
// --quiet, --help, --list, ...): a file of that name comes after "--", or as
// ./WORD, never after the first word of the command.
bool IsOptionWord(std::string_view word);

// --help or -h, or a word this system takes for the help (/? on Windows).
bool IsHelpWord(std::string_view word);

// Where the FILE words of -i and --check start in words, the whole command
// line: after the options and the @transfile word. words.size() for every
// other form, whose names are taken as they are given, and for a command
// word (--help) after the options.
std::size_t FirstFileWord(const Words& words);

// A word that can only have been meant as an option the program does not
// have: --name=value.
bool IsUnknownOptionWithValue(std::string_view word);

// Whether a word that names no file was likely meant as an option: it
// begins with "-" and is not "-" itself.
bool LooksLikeOption(std::string_view word);

}  // namespace mirvo
