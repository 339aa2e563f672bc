/*
 * Finds the end tag that closes an element by counting opening and closing tags, without comparing
 * names. ScanTag classifies one tag and gives the position after it; ScanElementEnd repeats that
 * from a start tag until the count is back at zero. CXmlElementEnds runs the same scan once over
 * the text and records parents and matches, so that Find can mostly look up the answer through
 * Resolve. Both ways must agree, so a change to the tag rules belongs in ScanTag, which they
 * share.
 */
#include "updater/XmlElementEnds.h"

#include <algorithm>
#include <cstring>

namespace updater {

namespace xmlscan {

bool StartsWith(const std::string& text, size_t pos, size_t end, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // Needs pos <= end, since the unsigned difference would otherwise wrap to a huge length.
    return end - pos >= length && text.compare(pos, length, prefix) == 0;
}

size_t Find(const std::string& text, const char* needle, size_t from, size_t end)
{
    const size_t found = text.find(needle, from);
    // The search itself may run past end, so a hit counts only if the whole needle lies before
    // end.
    return (found == kNone || found + std::strlen(needle) > end) ? kNone : found;
}

size_t FindChar(const std::string& text, char c, size_t from, size_t end)
{
    const size_t found = text.find(c, from);
    return (found == kNone || found >= end) ? kNone : found;
}

size_t QuotedTagEnd(const std::string& text, size_t lt, size_t end)
{
    bool quoted = false;
    for (size_t i = lt + 1; i < end; ++i) {
        // Only double quotes are tracked: in "<a b="1>2">" the ">" after 1 is skipped and the last
        // one is returned.
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '>' && !quoted)
            return i;
    }
    return kNone;
}

size_t MarkupEnd(const std::string& text, size_t lt, size_t end)
{
    if (text[lt + 1] == '?') {
        const size_t close = Find(text, "?>", lt + 2, end);
        return close == kNone ? kNone : close + 2;
    }
    // Inside brackets a ">" does not end the declaration, so "<!DOCTYPE a [<!ENTITY b "c">]>" ends
    // at its last ">".
    int brackets = 0;
    for (size_t i = lt + 2; i < end; ++i) {
        if (text[i] == '[')
            ++brackets;
        else if (text[i] == ']' && brackets > 0)
            --brackets;
        else if (text[i] == '>' && brackets == 0)
            return i + 1;
    }
    return kNone;
}

} // namespace xmlscan

namespace {

using namespace xmlscan;

enum class TagKind { kNeutral, kOpen, kEnd };

// The tag at lt as the scan sees it: its kind and the position after it, or kNone.
// The scan's own start tag always opens.
size_t ScanTag(const std::string& text, size_t lt, size_t end, bool isStart, TagKind* kind)
{
    *kind = TagKind::kNeutral;
    if (StartsWith(text, lt, end, "</")) {
        const size_t gt = FindChar(text, '>', lt, end);
        *kind = TagKind::kEnd;
        return gt == kNone ? kNone : gt + 1;
    }
    // Comments and CDATA sections must be tested before the general "<!" case, which would match
    // them too and could stop at a ">" in their text.
    if (StartsWith(text, lt, end, "<!--")) {
        const size_t close = Find(text, "-->", lt + 4, end);
        return close == kNone ? kNone : close + 3;
    }
    if (StartsWith(text, lt, end, "<![CDATA[")) {
        const size_t close = Find(text, "]]>", lt + 9, end);
        return close == kNone ? kNone : close + 3;
    }
    if (!isStart && (StartsWith(text, lt, end, "<?") || StartsWith(text, lt, end, "<!")))
        return MarkupEnd(text, lt, end);
    const size_t gt = QuotedTagEnd(text, lt, end);
    if (gt == kNone)
        return kNone;
    // An empty-element tag opens nothing.
    if (isStart || text[gt - 1] != '/')
        *kind = TagKind::kOpen;
    return gt + 1;
}

} // namespace

bool ScanElementEnd(const std::string& text, size_t start, size_t end, size_t* endTagStart, size_t* elementEnd)
{
    // The tag at start must be a start tag: it raises the count to 1, so the decrement below never
    // takes the unsigned count under zero. For "<a><b/><c></c></a>" the count goes 1, 1, 2, 1, 0.
    size_t open = 0;
    for (size_t pos = start;;) {
        const size_t lt = FindChar(text, '<', pos, end);
        if (lt == kNone)
            return false;
        TagKind kind;
        pos = ScanTag(text, lt, end, lt == start, &kind);
        if (pos == kNone)
            return false;
        if (kind == TagKind::kOpen) {
            ++open;
        } else if (kind == TagKind::kEnd && --open == 0) {
            *endTagStart = lt;
            *elementEnd = pos;
            return true;
        }
    }
}

CXmlElementEnds::CXmlElementEnds(const std::string& text, size_t begin) : m_text(text)
{
    std::vector<int32_t> open;
    for (size_t pos = begin;;) {
        const size_t lt = text.find('<', pos);
        if (lt == kNone)
            break;
        TagKind kind;
        const size_t next = ScanTag(text, lt, text.size(), false, &kind);
        if (next == kNone)
            break; // no scan gets past this tag
        Tag tag;
        tag.position = lt;
        tag.next = next;
        tag.kind = kind == TagKind::kOpen ? Kind::kOpen : kind == TagKind::kEnd ? Kind::kEnd : Kind::kNeutral;
        // Taken before the stack changes, so the parent of an end tag is the element it closes. In
        // "<a><b></b></a>" the parents are -1, 0, 1, 0, and tags 0 and 1 get the matches 3 and 2.
        tag.parent = open.empty() ? -1 : open.back();
        const auto index = static_cast<int32_t>(m_tags.size());
        if (tag.kind == Kind::kOpen) {
            open.push_back(index);
        } else if (tag.kind == Kind::kEnd) {
            if (open.empty()) {
                m_unmatched.push_back(index);
            } else {
                m_tags[static_cast<size_t>(open.back())].match = index;
                open.pop_back();
            }
        }
        m_tags.push_back(tag);
        pos = next;
    }
    // One entry more than there are tags, because Resolve may ask from just past the last tag.
    // Filled backwards: with 5 tags and unmatched end tags at 1 and 4, the entries are 0, 0, 1, 1,
    // 1, 2.
    m_unmatchedFrom.resize(m_tags.size() + 1);
    size_t unmatched = m_unmatched.size();
    for (size_t i = m_tags.size() + 1; i-- > 0;) {
        if (unmatched > 0 && static_cast<size_t>(m_unmatched[unmatched - 1]) == i)
            --unmatched;
        m_unmatchedFrom[i] = static_cast<int32_t>(unmatched);
    }
}

int32_t CXmlElementEnds::IndexAt(size_t position) const
{
    // The binary search relies on the tags having been added in rising position.
    const auto found = std::lower_bound(m_tags.begin(), m_tags.end(), position,
                                        [](const Tag& tag, size_t at) { return tag.position < at; });
    return found != m_tags.end() && found->position == position ? static_cast<int32_t>(found - m_tags.begin()) : -1;
}

bool CXmlElementEnds::Resolve(size_t index, size_t open, size_t end, size_t* endTagStart, size_t* elementEnd) const
{
    if (index >= m_tags.size())
        return false;
    // Each enclosing element's end tag closes one more; past the outermost, the end
    // tags that close nothing on the chain do.
    int32_t found = -1;
    // Callers pass an open count of at least 1, as the start tag is already counted; with 0, found
    // would stay -1. From here on, from is the first tag not yet passed.
    size_t from = index;
    for (int32_t parent = m_tags[index].parent; open > 0 && parent >= 0; --open) {
        found = m_tags[static_cast<size_t>(parent)].match;
        // An enclosing element that is never closed keeps the count above zero to the end of the
        // text.
        if (found < 0)
            return false;
        from = static_cast<size_t>(found) + 1;
        parent = m_tags[static_cast<size_t>(parent)].parent;
    }
    if (open > 0) {
        // Outside all enclosing elements, matched pairs cancel out, so the end tag wanted is entry
        // open - 1 among the unmatched ones from here on.
        const size_t first = static_cast<size_t>(m_unmatchedFrom[from]);
        if (first + open - 1 >= m_unmatched.size())
            return false;
        found = m_unmatched[first + open - 1];
    }
    const Tag& tag = m_tags[static_cast<size_t>(found)];
    if (tag.next > end)
        return false; // the scan within end stops short of it
    *endTagStart = tag.position;
    *elementEnd = tag.next;
    return true;
}

bool CXmlElementEnds::Find(size_t start, size_t end, size_t* endTagStart, size_t* elementEnd) const
{
    const int32_t onChain = IndexAt(start);
    // Resolving from the next tag with a count of 1 treats the start tag as opening even if the
    // index holds it as neutral. For "<b>" in "<a><b></b></a>" this is tag 2, whose parent 1 has
    // match 2.
    if (onChain >= 0)
        return Resolve(static_cast<size_t>(onChain) + 1, 1, end, endTagStart, elementEnd);
    // Off the chain: scan as ScanElementEnd does until a tag of the chain comes.
    size_t open = 0;
    // A start can be off the chain when it lies in a quoted value, such as "<c>" in "<a
    // b="1><c>">", which the index passes over as part of one tag.
    for (size_t pos = start;;) {
        const size_t lt = FindChar(m_text, '<', pos, end);
        if (lt == kNone)
            return false;
        if (lt != start) {
            const int32_t index = IndexAt(lt);
            // From a shared tag onwards both scans see the same tags, so the index can finish with
            // the count reached so far.
            if (index >= 0)
                return Resolve(static_cast<size_t>(index), open, end, endTagStart, elementEnd);
        }
        TagKind kind;
        pos = ScanTag(m_text, lt, end, lt == start, &kind);
        if (pos == kNone)
            return false;
        if (kind == TagKind::kOpen) {
            ++open;
        } else if (kind == TagKind::kEnd && --open == 0) {
            *endTagStart = lt;
            *elementEnd = pos;
            return true;
        }
    }
}

} // namespace updater
