#include "run/Options.h"

namespace mirvo {

namespace {

constexpr std::string_view kEndOfOptions = "--";

// A whole word that is one option, long or short, or a run of short ones.
bool Apply(std::string_view word, Options& options) {
    if (word == "--in-place") return options.inPlace = true;
    if (word == "--keep-date") return options.keepDate = true;
    if (word == "--quiet") return options.quiet = true;
    if (word == "--force") return options.force = true;
    if (word == "--check") return options.check = true;
    if (word == "--progress") return options.progress = true;
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') return false;
    // Nothing is set unless every letter is an option's.
    Options letters = options;
    for (const char c : word.substr(1)) {
        switch (c) {
            case 'i': letters.inPlace = true; break;
            case 'k': letters.keepDate = true; break;
            case 'q': letters.quiet = true; break;
            case 'f': letters.force = true; break;
            default: return false;
        }
    }
    options = letters;
    return true;
}

}  // namespace

Options ParseOptions(const Words& words) {
    Options options;
    while (options.count < words.size()) {
        const std::string_view word = words[options.count];
        if (word == kEndOfOptions) {
            options.ended = true;
            ++options.count;
            break;
        }
        if (word == kTable || word == kShortTable) {
            if (options.count + 1 == words.size()) {
                options.tableMissing = true;
                ++options.count;
                break;
            }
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
    Options scratch;
    for (const std::string_view command :
         {kHelp, kShortHelp, kVersion, kShortVersion, kList, kShow, kTable, kShortTable}) {
        if (word == command) return true;
    }
    return Apply(word, scratch);
}

bool IsHelpWord(std::string_view word) {
    return word == kHelp || word == kShortHelp;
}

bool IsUnknownOptionWithValue(std::string_view word) {
    return word.starts_with("--") && word.find('=') != std::string_view::npos;
}

bool LooksLikeOption(std::string_view word) {
    return word.size() > 1 && word[0] == '-';
}

}  // namespace mirvo
