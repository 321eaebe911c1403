// Windows programs expand the wildcards of their file names themselves: the
// shell hands them `*.txt` as it was typed. This expands them as the C
// runtime's wildcard expansion does for a console program, for the words
// that name files.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace mirvo {

class WildcardExpansion {
   public:
    // The words, from first on, with each word that has a `*` or `?` in its
    // last part (after the last slash, backslash or drive colon) replaced by
    // the names that match it, in its directory as the word gives it:
    //  - matched as FindFirstFileW matches (a short 8.3 name matches too),
    //    hidden and system files and folders included, "." and ".." not;
    //  - in the order of their names without regard to letter case;
    //  - a name found in the current directory that begins with "-" or "@"
    //    as .\NAME, so that it names that file and no option or table;
    //  - a word that matches nothing, or whose directory part has a
    //    wildcard, a pipe's name, or a word keep (an option) holds to, stays
    //    as it is.
    // The words before first are as given. The words returned are views
    // into words and into this object, valid until the next Expand.
    std::span<const std::string_view> Expand(std::span<const std::string_view> words,
                                             std::size_t first,
                                             bool (*keep)(std::string_view word));

   private:
    // A word as given, or a name found: bytes of pool_.
    struct Word {
        std::string_view given;
        std::size_t at = 0;
        std::size_t length = 0;
        bool found = false;
    };
    // Appends the names that match pattern; false when there is none.
    bool AppendMatches(std::string_view pattern);

    std::vector<Word> found_;
    std::vector<char> pool_;
    std::vector<std::string_view> words_;
};

}  // namespace mirvo
