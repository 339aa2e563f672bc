#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zj::fs {

// A path of the engine: UTF-16 text, with "/" and "\" both taken as separators, and a
// location kind that picks the file access proxy resolving it (0: the access list in
// order; otherwise the position of the proxy to use).
class CPath {
public:
    CPath() = default;
    explicit CPath(std::u16string text, int32_t kind = 0) : m_text(std::move(text)), m_kind(kind) {}

    const std::u16string& GetText() const { return m_text; }
    int32_t GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_text.empty(); }

    // This path, one separator, then text. One trailing separator of this path is
    // dropped first, unless the path is only that separator (so "/" and "a" give "/a");
    // none is added to an empty path or one that still ends with a separator.
    CPath Join(std::u16string_view text) const;
    // This path directly followed by text.
    CPath Append(std::u16string_view text) const;
    // False for a path that starts with "/", with "\" (network paths too) or with a
    // drive letter and a colon; true for everything else, the empty path included.
    bool IsRelative() const;
    // The text after the last separator (all of it when there is none), kind 0.
    CPath GetFileName() const;

private:
    std::u16string m_text;
    int32_t m_kind = 0;
};

} // namespace zj::fs
