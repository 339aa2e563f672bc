/*
 * Walks a character buffer once from front to back and turns its markup into callback calls. The
 * declaration is read first because it settles where the content begins and whether bytes are
 * grouped as UTF-8. The main loop then looks for each '<' and hands over to a step for a comment,
 * a closing tag or an opening tag; the step moves the shared position on and answers whether to go
 * on, stop or fail. The depth counter ties the steps together: a start tag fills the slot at the
 * current depth and raises it, and the closing tag lowers it to find the same slot again.
 */
#include "engine/core/XmlParser.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace zj::core {
namespace {

constexpr size_t kMinimumScratch = 128;

// Stop and Malformed both end the run, but Run turns Stop, a callback's refusal, into 1 and
// Malformed into 0.
enum class Step { Continue, Stop, Malformed };

// Only ASCII counts: a '-', ':' or '.' or a byte from 0x80 on ends a name.
bool IsNameCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of the UTF-8 sequence that starts with lead; invalid leads stand alone.
size_t SequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 fall through to 1 because they could only begin overlong forms. The bytes
    // after the lead are not examined here, so a caller must check the length against its own end.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Capitals only: "&#xE9;" is a reference, "&#xe9;" is left as text.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int DecimalDigit(unsigned char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// "&#" one or two decimal digits ";" or "&#x" one or two hexadecimal digits ";" at text
// (which starts with "&"): the byte value and the reference's length, or false.
bool ReadNumericReference(std::string_view text, unsigned char* value, size_t* used)
{
    // Four bytes is the shortest form, as in "&#9;", and the test also makes reading text[2]
    // valid.
    if (text.size() < 4 || text[1] != '#')
        return false;
    size_t at = 2;
    int base = 10;
    int (*digit)(unsigned char) = DecimalDigit;
    if (text[2] == 'x') {
        base = 16;
        digit = HexDigit;
        at = 3;
    }
    int number = 0;
    size_t digits = 0;
    // Two digits at most keep the number within a byte: 99 in decimal, 0xFF in hexadecimal.
    // "&#123;" stops after 12, finds '3' in place of ';' and is no reference.
    while (at < text.size() && digits < 2 && digit(static_cast<unsigned char>(text[at])) >= 0) {
        number = number * base + digit(static_cast<unsigned char>(text[at]));
        ++at;
        ++digits;
    }
    if (digits == 0 || at >= text.size() || text[at] != ';')
        return false;
    *value = static_cast<unsigned char>(number);
    *used = at + 1;
    return true;
}

struct NamedReference {
    std::string_view text;
    char value;
};

constexpr NamedReference kNamedReferences[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''},
};

class CXmlTokenizer {
public:
    CXmlTokenizer(const char* buffer, size_t length, void* userData)
        : m_buffer(buffer), m_end(length), m_userData(userData)
    {
    }

    XmlElementCallback onElementStart = nullptr;
    XmlAttributeCallback onAttribute = nullptr;
    XmlElementCallback onAttributesDone = nullptr;
    XmlElementCallback onElementEnd = nullptr;
    XmlTextCallback onText = nullptr;

    int Run()
    {
        if (!ReadDeclaration())
            return 0;
        m_scratch.resize(kMinimumScratch);
        while (m_pos < m_end) {
            Step step = Step::Continue;
            if (m_buffer[m_pos] != '<')
                ++m_pos;
            else if (StartsWith("<!--"))
                step = SkipComment();
            else if (StartsWith("</"))
                step = CloseElement();
            else
                step = OpenElement();
            if (step == Step::Malformed)
                return 0;
            if (step == Step::Stop)
                return 1;
        }
        return 1;
    }

private:
    // Text state of an open element: the text exists until a child or comment starts.
    struct OpenText {
        size_t start;
        bool exists;
    };

    bool ReadDeclaration()
    {
        const void* close = std::memchr(m_buffer, '>', m_end);
        if (close == nullptr)
            return false;
        const size_t end = static_cast<size_t>(static_cast<const char*>(close) - m_buffer) + 1;
        const std::string_view declaration(m_buffer, end < kXmlDeclarationArea ? end : kXmlDeclarationArea);
        if (declaration.find("xml") == std::string_view::npos)
            return false;
        // Just these two spellings switch UTF-8 on; otherwise each byte counts as one character.
        m_utf8 = declaration.find("utf-8") != std::string_view::npos ||
                 declaration.find("UTF-8") != std::string_view::npos;
        m_pos = end;
        return true;
    }

    bool StartsWith(std::string_view text) const
    {
        return m_end - m_pos >= text.size() && std::memcmp(m_buffer + m_pos, text.data(), text.size()) == 0;
    }

    // A child or a comment inside the innermost open element: that element has no text.
    void ClearParentText()
    {
        // "<a>x<b/>y</a>" therefore closes without an onText call for a: the flag is not raised
        // again until another start tag takes the slot.
        if (m_depth > 0)
            m_texts[m_depth - 1].exists = false;
    }

    Step SkipComment()
    {
        ClearParentText();
        // The search starts after the four bytes of "<!--", so "<!-->" does not close itself,
        // while the shortest comment "<!---->" advances m_pos by 4 + 0 + 3.
        const std::string_view rest(m_buffer + m_pos + 4, m_end - m_pos - 4);
        const size_t close = rest.find("-->");
        if (close == std::string_view::npos)
            return Step::Malformed;
        m_pos += 4 + close + 3;
        return Step::Continue;
    }

    void SkipPastNextClose()
    {
        while (m_pos < m_end && m_buffer[m_pos] != '>')
            ++m_pos;
        if (m_pos < m_end)
            ++m_pos;
    }

    Step CloseElement()
    {
        const size_t tagStart = m_pos;
        m_pos += 2;
        if (m_depth == 0) {
            // More closing tags than opening ones: nothing is open to close.
            SkipPastNextClose();
            return Step::Continue;
        }
        // Lowered first, so m_depth is now the index of the element being closed, and its record
        // and text slot are the ones used below. The name in the closing tag is not compared with
        // the record.
        --m_depth;
        if (m_pos < m_end && m_buffer[m_pos] == '>') {
            ++m_pos;
            return Step::Continue;
        }
        // If "<a>x</a>" begins at position 0, start is 3 and tagStart is 4, giving "x". An element
        // closed right after its start tag reports a text of length 0.
        const OpenText& text = m_texts[m_depth];
        if (text.exists && onText != nullptr) {
            std::string_view decoded = Decode(std::string_view(m_buffer + text.start, tagStart - text.start));
            if (!onText(m_userData, m_records, m_depth, decoded.data(), decoded.size(), m_utf8))
                return Step::Stop;
        }
        if (onElementEnd != nullptr && !onElementEnd(m_userData, m_records, m_depth))
            return Step::Stop;
        SkipPastNextClose();
        return Step::Continue;
    }

    Step OpenElement()
    {
        ClearParentText();
        // m_records and m_texts have kXmlMaxDepth slots, so depth 64 has none.
        if (m_depth >= kXmlMaxDepth)
            return Step::Malformed;
        ++m_pos;
        while (m_pos < m_end && IsSpace(static_cast<unsigned char>(m_buffer[m_pos])))
            ++m_pos;
        while (m_pos < m_end && !IsNameCharacter(static_cast<unsigned char>(m_buffer[m_pos])))
            ++m_pos;
        const char* name = m_buffer + m_pos;
        const size_t nameLength = ReadName();
        if (m_pos >= m_end || nameLength > kXmlMaxNameLength)
            return Step::Malformed;
        // Filled before the first callback, which may store values in user. The slots below
        // m_depth still hold the open ancestors, so a callback can read what was kept for the
        // parent.
        m_records[m_depth] = CXmlElementRecord{name, nameLength, {0, 0, 0}};
        if (onElementStart != nullptr && !onElementStart(m_userData, m_records, m_depth))
            return Step::Stop;
        const Step attributes = ReadAttributes();
        if (attributes != Step::Continue)
            return attributes;
        if (onAttributesDone != nullptr && !onAttributesDone(m_userData, m_records, m_depth))
            return Step::Stop;
        return FinishStartTag();
    }

    size_t ReadName()
    {
        const size_t start = m_pos;
        while (m_pos < m_end && IsNameCharacter(static_cast<unsigned char>(m_buffer[m_pos])))
            ++m_pos;
        return m_pos - start;
    }

    Step ReadAttributes()
    {
        while (m_pos < m_end) {
            const auto c = static_cast<unsigned char>(m_buffer[m_pos]);
            if (c == '/' || c == '>')
                return Step::Continue;
            if (!IsNameCharacter(c)) {
                ++m_pos;
                continue;
            }
            const Step attribute = ReadAttribute();
            if (attribute != Step::Continue)
                return attribute;
        }
        return Step::Malformed;
    }

    Step ReadAttribute()
    {
        const char* name = m_buffer + m_pos;
        const size_t nameLength = ReadName();
        if (nameLength > kXmlMaxNameLength)
            return Step::Malformed;
        while (m_pos < m_end && m_buffer[m_pos] != '"' && m_buffer[m_pos] != '\'')
            ++m_pos;
        if (m_pos >= m_end)
            return Step::Malformed;
        const char quote = m_buffer[m_pos++];
        const size_t valueStart = m_pos;
        // Moves by whole characters, so in a UTF-8 document a quote byte within the length its
        // lead byte announces does not end the value. The other kind of quote is ordinary content.
        while (m_pos < m_end && m_buffer[m_pos] != quote)
            m_pos += CharacterLength(m_pos);
        if (m_pos >= m_end)
            return Step::Malformed; // also a sequence that would pass the end
        // The result may lie in m_scratch, which a later Decode overwrites; hence a callback must
        // copy what it wants to keep.
        const std::string_view value = Decode(std::string_view(m_buffer + valueStart, m_pos - valueStart));
        ++m_pos;
        if (onAttribute != nullptr &&
            !onAttribute(m_userData, m_records, m_depth, name, nameLength, value.data(), value.size(), m_utf8))
            return Step::Stop;
        return Step::Continue;
    }

    Step FinishStartTag()
    {
        // ReadAttributes returns Continue only with m_pos on '/' or '>', and this read relies on
        // that, as it has no bounds check of its own.
        if (m_buffer[m_pos] == '/') {
            if (m_pos + 1 >= m_end || m_buffer[m_pos + 1] != '>')
                return Step::Malformed;
            m_pos += 2;
            if (onElementEnd != nullptr && !onElementEnd(m_userData, m_records, m_depth))
                return Step::Stop;
            return Step::Continue;
        }
        ++m_pos;
        m_texts[m_depth] = OpenText{m_pos, true};
        ++m_depth;
        return Step::Continue;
    }

    // Bytes of the character at position at: a whole UTF-8 sequence in a UTF-8 document.
    size_t CharacterLength(size_t at) const
    {
        return m_utf8 ? SequenceLength(static_cast<unsigned char>(m_buffer[at])) : 1;
    }

    // The text with its references decoded into the scratch buffer, or the text itself
    // when it has none.
    std::string_view Decode(std::string_view text)
    {
        if (text.find('&') == std::string_view::npos)
            return text;
        // Decoding does not lengthen a text, since a reference of four bytes or more becomes one
        // byte, so the text's own size is enough room.
        if (m_scratch.size() < text.size())
            m_scratch.resize(text.size());
        size_t out = 0;
        for (size_t at = 0; at < text.size();) {
            if (text[at] == '&') {
                size_t used = 1;
                m_scratch[out++] = DecodeReference(text.substr(at), &used);
                at += used;
                continue;
            }
            size_t count = m_utf8 ? SequenceLength(static_cast<unsigned char>(text[at])) : 1;
            // A lead byte near the end may announce more than is left: with 0xE2 as the last byte,
            // count drops from 3 to 1 and the copy stays inside text.
            if (count > text.size() - at)
                count = text.size() - at;
            std::memcpy(m_scratch.data() + out, text.data() + at, count);
            out += count;
            at += count;
        }
        return std::string_view(m_scratch.data(), out);
    }

    // The byte a reference at the start of text stands for; an "&" of no known form is
    // kept as it is (*used stays 1).
    static char DecodeReference(std::string_view text, size_t* used)
    {
        for (const NamedReference& named : kNamedReferences) {
            if (text.substr(0, named.text.size()) == named.text) {
                *used = named.text.size();
                return named.value;
            }
        }
        unsigned char value = 0;
        if (ReadNumericReference(text, &value, used))
            return static_cast<char>(value);
        // *used is still 1, so Decode copies the remaining bytes as plain text and "&nbsp;" comes
        // out unchanged.
        return '&';
    }

    // Borrowed from the caller and not written to; m_end bounds it, so no terminating zero is
    // needed.
    const char* m_buffer;
    size_t m_end;
    void* m_userData;
    size_t m_pos = 0;
    bool m_utf8 = false;
    // Number of open elements and also the slot the next one will take.
    int m_depth = 0;
    CXmlElementRecord m_records[kXmlMaxDepth] = {};
    OpenText m_texts[kXmlMaxDepth] = {};
    std::vector<char> m_scratch;
};

} // namespace

int ParseXml(const char* buffer, size_t length, void* userData, XmlElementCallback onElementStart,
             XmlAttributeCallback onAttribute, XmlElementCallback onAttributesDone, XmlElementCallback onElementEnd,
             XmlTextCallback onText)
{
    if (buffer == nullptr)
        return 0;
    CXmlTokenizer tokenizer(buffer, length, userData);
    tokenizer.onElementStart = onElementStart;
    tokenizer.onAttribute = onAttribute;
    tokenizer.onAttributesDone = onAttributesDone;
    tokenizer.onElementEnd = onElementEnd;
    tokenizer.onText = onText;
    return tokenizer.Run();
}

} // namespace zj::core
