/*
 * Derives new paths from a path's text and tests how it starts, leaving the path itself unchanged.
 */
#include "engine/fs/Path.h"

namespace zj::fs {

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

} // namespace

CPath CPath::Join(std::u16string_view text) const
{
    std::u16string joined = m_text;
    // Joining "a//" and "b" drops one separator, finds the other still there and adds none, giving
    // "a/b".
    if (joined.size() > 1 && IsSeparator(joined.back()))
        joined.pop_back();
    if (!joined.empty() && !IsSeparator(joined.back()))
        joined.push_back(u'/');
    joined.append(text);
    return CPath(std::move(joined), m_kind);
}

CPath CPath::Append(std::u16string_view text) const
{
    std::u16string appended = m_text;
    appended.append(text);
    return CPath(std::move(appended), m_kind);
}

bool CPath::IsRelative() const
{
    if (m_text.empty())
        return true;
    if (IsSeparator(m_text[0]))
        return false;
    // The colon alone decides: "c:x" counts as a drive path without a separator, while "1:x" is
    // relative.
    return !(m_text.size() >= 2 && IsAsciiLetter(m_text[0]) && m_text[1] == u':');
}

CPath CPath::GetFileName() const
{
    const auto last = m_text.find_last_of(u"/\\");
    return CPath(last == std::u16string::npos ? m_text : m_text.substr(last + 1));
}

} // namespace zj::fs
