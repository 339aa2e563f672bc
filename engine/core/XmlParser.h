#pragma once

#include <cstddef>
#include <cstdint>

// The engine's streaming XML tokenizer: it reports element starts, attributes, element
// ends and element texts through callbacks and builds no document.
namespace zj::core {

// What the tokenizer keeps per nesting depth: the element's name (pointing into the
// parsed buffer) and three words for the caller, zeroed when the element starts.
struct CXmlElementRecord {
    const char* name;
    size_t nameLength;
    uintptr_t user[3];
};

// Nesting depths 0 to kXmlMaxDepth - 1 have records; a deeper element is refused.
constexpr int kXmlMaxDepth = 64;
// Element and attribute names longer than this are refused (they must fit a key string of 88 bytes).
constexpr size_t kXmlMaxNameLength = 87;
// Only the start of a longer declaration is examined for "xml" and the encoding.
constexpr size_t kXmlDeclarationArea = 255;

// Each callback receives the caller's data, the per-depth records and the depth of the
// element concerned; answering false stops the parse at once. Names, values and texts
// are (pointer, length) pairs valid only during the call; values and texts have their
// references decoded. utf8 tells whether the declaration named UTF-8.
using XmlElementCallback = bool (*)(void* userData, CXmlElementRecord* records, int depth);
using XmlAttributeCallback = bool (*)(void* userData, CXmlElementRecord* records, int depth, const char* name,
                                      size_t nameLength, const char* value, size_t valueLength, bool utf8);
using XmlTextCallback = bool (*)(void* userData, CXmlElementRecord* records, int depth, const char* text,
                                 size_t length, bool utf8);

// Tokenizes length bytes of buffer. Every callback may be null. Returns 1 when the text
// was read (also when a callback stopped it or elements are still open at the end) and
// 0 when it is malformed or exceeds a limit above. A closing tag at depth 0 is ignored.
int ParseXml(const char* buffer, size_t length, void* userData, XmlElementCallback onElementStart,
             XmlAttributeCallback onAttribute, XmlElementCallback onAttributesDone, XmlElementCallback onElementEnd,
             XmlTextCallback onText);

} // namespace zj::core
