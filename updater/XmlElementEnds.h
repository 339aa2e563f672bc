#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the XML reader finds where an element ends: scanning tag by tag from its start
// tag, counting the elements that open and close (end-tag names are not compared).
namespace updater {

namespace xmlscan {

constexpr size_t kNone = std::string::npos;

bool StartsWith(const std::string& text, size_t pos, size_t end, const char* prefix);
// Position of needle within [from, end), or kNone.
size_t Find(const std::string& text, const char* needle, size_t from, size_t end);
size_t FindChar(const std::string& text, char c, size_t from, size_t end);
// The ">" that ends the tag at lt, skipping double-quoted values; kNone when none.
size_t QuotedTagEnd(const std::string& text, size_t lt, size_t end);
// The position after a processing instruction or declaration ("<?...?>", "<!...>" with
// an optional [...] part) at lt; kNone when it does not end.
size_t MarkupEnd(const std::string& text, size_t lt, size_t end);

} // namespace xmlscan

// The element starting with the start tag at start ends after the end tag that brings
// the count of open elements back to zero. Its own start tag always opens; other tags
// open unless they end with "/>", and comments, CDATA sections, instructions and
// declarations open nothing. False when the text within [start, end) has no such end.
bool ScanElementEnd(const std::string& text, size_t start, size_t end, size_t* endTagStart, size_t* elementEnd);

// Answers ScanElementEnd for the start tags of one text in time linear in the text
// as a whole: the tags of the scan from the first "<" at or after begin are indexed
// once, with the end tag closing each element; a scan from a start off that chain
// runs only until it meets the chain. The text must outlive the index.
class CXmlElementEnds {
public:
    CXmlElementEnds(const std::string& text, size_t begin);

    // Like ScanElementEnd (text, start, end, ...) for a start at or after begin, where
    // end is the size of the text or the start of an end tag.
    bool Find(size_t start, size_t end, size_t* endTagStart, size_t* elementEnd) const;

private:
    enum class Kind : uint8_t { kNeutral, kOpen, kEnd };
    struct Tag {
        size_t position = 0; // its "<"
        size_t next = 0;     // just after it
        Kind kind = Kind::kNeutral;
        int32_t parent = -1; // the innermost element open before it
        int32_t match = -1;  // of an opening tag: the end tag closing it
    };

    int32_t IndexAt(size_t position) const;
    // The end tag at or after tag index at which `open` elements have closed.
    bool Resolve(size_t index, size_t open, size_t end, size_t* endTagStart, size_t* elementEnd) const;

    const std::string& m_text;
    std::vector<Tag> m_tags;
    std::vector<int32_t> m_unmatched;        // end tags closing nothing on the chain, in order
    std::vector<int32_t> m_unmatchedFrom;    // per tag index: the first entry of m_unmatched at or after it
};

} // namespace updater
