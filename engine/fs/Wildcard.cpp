#include "engine/fs/Wildcard.h"

#include <cstddef>

namespace zj::fs {

// Iterative form of the recursive rule: on a mismatch the last "*" takes one more
// character of the text, so the work stays bounded by text x pattern.
bool MatchWildcard(std::u16string_view text, std::u16string_view pattern)
{
    size_t t = 0;
    size_t p = 0;
    size_t starAt = std::u16string_view::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace zj::fs
