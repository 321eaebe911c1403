/*
 * Splits the front of a command line into options and leaves the rest to the caller, with count as
 * the index of the first word not taken. Parsing reports no errors: it stops at the first word it
 * does not know, and a table option without its name only sets a flag. The same matching of single
 * words also tells whether a word is reserved, and the parsed count gives the place where the file
 * names of an in-place or check run begin.
 */
#include "run/Options.h"

#include <algorithm>

#include "platform/SystemHelp.h"
#include "run/TableNames.h"

namespace mirvo {

namespace {

// A whole word that is one option, long or short, or a run of short ones.
bool Apply(std::string_view word, Options& options) {
    // Each of these assigns and returns in one: the value of the assignment is true, which tells
    // the caller that the word was taken.
    if (word == "--in-place") return options.inPlace = true;
    if (word == "--keep-date") return options.keepDate = true;
    if (word == "--quiet") return options.quiet = true;
    if (word == "--force") return options.force = true;
    if (word == "--check") return options.check = true;
    if (word == "--progress") return options.progress = true;
    if (word == "--reverse") return options.reverse = true;
    if (word == "--keep-unmatched") return options.keepUnmatched = true;
    if (word == "--mend") return options.mend = true;
    // A lone "-" and "--" with anything after it fail here, so what goes on is a dash and at least
    // one letter.
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') return false;
    // Nothing is set unless every letter is an option's.
    Options letters = options;
    // With -qx the q is set in the copy, then x returns false and the caller's options stay as
    // they were. The letters h, V and t are not known here, so they cannot be run together with
    // others.
    for (const char c : word.substr(1)) {
        switch (c) {
            case 'i': letters.inPlace = true; break;
            case 'k': letters.keepDate = true; break;
            case 'q': letters.quiet = true; break;
            case 'f': letters.force = true; break;
            case 'r': letters.reverse = true; break;
            default: return false;
        }
    }
    options = letters;
    return true;
}

}  // namespace

Options ParseOptions(const Words& words) {
    Options options;
    // For -q -t NAME FILE the count goes 1, then 3, and FILE stops the loop.
    while (options.count < words.size()) {
        const std::string_view word = words[options.count];
        if (word == kEndOfOptions) {
            options.ended = true;
            ++options.count;
            break;
        }
        if (word == kTable || word == kShortTable) {
            // The option word is counted even without its name, so count equals the number of
            // words here.
            if (options.count + 1 == words.size()) {
                options.tableMissing = true;
                ++options.count;
                break;
            }
            // The next word is taken whatever it looks like, "--" or another option included. When
            // the option is repeated, the last name holds.
            options.table = words[options.count + 1];
            options.tableGiven = true;
            options.count += 2;
            continue;
        }
        if (!Apply(word, options)) break;
        ++options.count;
    }
    return options;
}

bool IsOptionWord(std::string_view word) {
    // Takes what Apply sets and is thrown away; only the answer counts.
    Options scratch;
    for (const std::string_view command :
         {kHelp, kShortHelp, kVersion, kShortVersion, kList, kShow, kTable, kShortTable}) {
        if (word == command) return true;
    }
    if (IsHelpWord(word)) return true;
    return Apply(word, scratch);
}

bool IsHelpWord(std::string_view word) {
    const std::span<const std::string_view> system = SystemHelpWords();
    return word == kHelp || word == kShortHelp ||
           std::find(system.begin(), system.end(), word) != system.end();
}

std::size_t FirstFileWord(const Words& words) {
    const Options options = ParseOptions(words);
    const Words rest = words.From(options.count);
    if ((!options.inPlace && !options.check) || rest.empty()) return words.size();
    // After "--" a word such as --help is a file name, so this test applies only when the options
    // were not ended that way.
    if (!options.ended && IsOptionWord(rest[0])) return words.size();
    // For one option, a table word and two files, count is 1 and the result is 2.
    return options.count + (rest[0].starts_with(kTablePrefix) ? 1 : 0);
}

bool IsUnknownOptionWithValue(std::string_view word) {
    return word.starts_with("--") && word.find('=') != std::string_view::npos;
}

bool LooksLikeOption(std::string_view word) {
    return word.size() > 1 && word[0] == '-';
}

}  // namespace mirvo
