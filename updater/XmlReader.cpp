#include "updater/XmlReader.h"

#include <algorithm>
#include <cstring>

namespace updater {

namespace {

constexpr size_t kNone = std::string::npos;
// Deeper elements count as elements without end, so no text can exhaust the stack.
constexpr int kMaxDepth = 256;
const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class CReader {
public:
    CReader(const std::string& text, XmlHeader* header) : m_text(text), m_header(header) {}

    // Parses the nodes of [begin, end) at the top level; returns the document element.
    std::unique_ptr<XmlElement> ReadTopLevel(size_t begin);
    int Status() const { return m_status; }

private:
    void ReadNodes(XmlElement* current, size_t begin, size_t end, int depth);
    // Handles one node at lt; returns where parsing goes on, or kNone to skip the rest
    // of the level.
    size_t ReadNode(XmlElement* current, size_t lt, size_t end, int depth);
    size_t ReadStartTag(XmlElement* current, size_t lt, size_t end, int depth);
    bool FindElementEnd(size_t start, size_t end, size_t* endTagStart, size_t* elementEnd) const;

    bool StartsWith(size_t pos, size_t end, const char* prefix) const;
    size_t Find(const char* needle, size_t from, size_t end) const;
    size_t FindChar(char c, size_t from, size_t end) const;
    size_t QuotedTagEnd(size_t lt, size_t end) const;
    size_t MarkupEnd(size_t lt, size_t end) const;
    void AddText(XmlElement* current, size_t begin, size_t end);

    const std::string& m_text;
    XmlHeader* m_header;
    int m_status = kXmlParsed;
    std::unique_ptr<XmlElement> m_root;
};

bool CReader::StartsWith(size_t pos, size_t end, const char* prefix) const
{
    const size_t length = std::strlen(prefix);
    return end - pos >= length && m_text.compare(pos, length, prefix) == 0;
}

// Position of needle within [from, end), or kNone.
size_t CReader::Find(const char* needle, size_t from, size_t end) const
{
    const size_t found = m_text.find(needle, from);
    return (found == kNone || found + std::strlen(needle) > end) ? kNone : found;
}

size_t CReader::FindChar(char c, size_t from, size_t end) const
{
    const size_t found = m_text.find(c, from);
    return (found == kNone || found >= end) ? kNone : found;
}

// The ">" that ends the tag at lt, skipping double-quoted values; kNone when none.
size_t CReader::QuotedTagEnd(size_t lt, size_t end) const
{
    bool quoted = false;
    for (size_t i = lt + 1; i < end; ++i) {
        if (m_text[i] == '"')
            quoted = !quoted;
        else if (m_text[i] == '>' && !quoted)
            return i;
    }
    return kNone;
}

// The position after a processing instruction or declaration ("<?...?>", "<!...>"
// with an optional [...] part) at lt; kNone when it does not end.
size_t CReader::MarkupEnd(size_t lt, size_t end) const
{
    if (m_text[lt + 1] == '?') {
        const size_t close = Find("?>", lt + 2, end);
        return close == kNone ? kNone : close + 2;
    }
    int brackets = 0;
    for (size_t i = lt + 2; i < end; ++i) {
        if (m_text[i] == '[')
            ++brackets;
        else if (m_text[i] == ']' && brackets > 0)
            --brackets;
        else if (m_text[i] == '>' && brackets == 0)
            return i + 1;
    }
    return kNone;
}

// Scans tag by tag from the start tag at start; the element ends after the end tag
// that closes it. End-tag names are not compared.
bool CReader::FindElementEnd(size_t start, size_t end, size_t* endTagStart, size_t* elementEnd) const
{
    int open = 0;
    size_t pos = start;
    for (;;) {
        const size_t lt = FindChar('<', pos, end);
        if (lt == kNone)
            return false;
        if (StartsWith(lt, end, "</")) {
            const size_t gt = FindChar('>', lt, end);
            if (gt == kNone)
                return false;
            if (--open == 0) {
                *endTagStart = lt;
                *elementEnd = gt + 1;
                return true;
            }
            pos = gt + 1;
        } else if (StartsWith(lt, end, "<!--")) {
            const size_t close = Find("-->", lt + 4, end);
            if (close == kNone)
                return false;
            pos = close + 3;
        } else if (StartsWith(lt, end, "<![CDATA[")) {
            const size_t close = Find("]]>", lt + 9, end);
            if (close == kNone)
                return false;
            pos = close + 3;
        } else if (lt != start && (StartsWith(lt, end, "<?") || StartsWith(lt, end, "<!"))) {
            pos = MarkupEnd(lt, end);
            if (pos == kNone)
                return false;
        } else {
            const size_t gt = QuotedTagEnd(lt, end);
            if (gt == kNone)
                return false;
            // The element's own start tag always opens; an empty-element tag opens nothing.
            if (lt == start || m_text[gt - 1] != '/')
                ++open;
            pos = gt + 1;
        }
    }
}

void CReader::AddText(XmlElement* current, size_t begin, size_t end)
{
    while (begin < end && IsSpace(m_text[begin]))
        ++begin;
    while (end > begin && IsSpace(m_text[end - 1]))
        --end;
    if (current != nullptr && begin < end)
        current->AddRawContent(m_text.substr(begin, end - begin), static_cast<int>(current->ChildCount()));
}

void CReader::ReadNodes(XmlElement* current, size_t begin, size_t end, int depth)
{
    size_t pos = begin;
    while (pos < end) {
        size_t lt = FindChar('<', pos, end);
        if (lt == kNone)
            lt = end;
        AddText(current, pos, lt);
        if (lt == end)
            return;
        pos = ReadNode(current, lt, end, depth);
        if (pos == kNone) {
            m_status = kXmlMalformed;
            return;
        }
    }
}

size_t CReader::ReadNode(XmlElement* current, size_t lt, size_t end, int depth)
{
    const auto position = [&] { return static_cast<int>(current->ChildCount()); };
    if (StartsWith(lt, end, "<!--")) {
        const size_t close = Find("-->", lt + 4, end);
        if (close == kNone)
            return kNone;
        const std::string text = m_text.substr(lt + 4, close - lt - 4);
        if (current != nullptr)
            current->AddComment(text, position());
        else
            m_header->AddComment(text, m_root ? 1 : 0);
        return close + 3;
    }
    if (StartsWith(lt, end, "<![CDATA[")) {
        const size_t close = Find("]]>", lt + 9, end);
        if (close == kNone)
            return kNone;
        if (current != nullptr)
            current->AddCData(m_text.substr(lt + 9, close - lt - 9), position());
        return close + 3;
    }
    if (StartsWith(lt, end, "</")) {
        // A stray end tag: the element it would close was appended when it was read.
        const size_t gt = FindChar('>', lt, end);
        return gt == kNone ? kNone : gt + 1;
    }
    if (StartsWith(lt, end, "<?") || StartsWith(lt, end, "<!"))
        return MarkupEnd(lt, end);
    return ReadStartTag(current, lt, end, depth);
}

// A start tag ends at its first ">"; an element that is not empty runs to the end tag
// that FindElementEnd finds, and its inside is read with it as the current element.
size_t CReader::ReadStartTag(XmlElement* current, size_t lt, size_t end, int depth)
{
    const size_t gt = FindChar('>', lt, end);
    if (gt == kNone || depth >= kMaxDepth)
        return kNone;
    const std::string tag = m_text.substr(lt, gt - lt + 1);
    auto element = std::make_unique<XmlElement>(current, tag);
    size_t next = gt + 1;
    if (m_text[gt - 1] != '/') {
        size_t endTagStart = 0;
        if (!FindElementEnd(lt, end, &endTagStart, &next))
            return kNone;
        ReadNodes(element.get(), std::min(gt + 1, endTagStart), endTagStart, depth + 1);
    }
    if (current != nullptr)
        current->AppendChild(std::move(element));
    else if (!m_root)
        m_root = std::move(element); // only the first top-level element is kept
    return next;
}

std::unique_ptr<XmlElement> CReader::ReadTopLevel(size_t begin)
{
    ReadNodes(nullptr, begin, m_text.size(), 0);
    return std::move(m_root);
}

} // namespace

XmlReadResult ReadXmlText(const std::string& input, XmlHeader* header, std::unique_ptr<XmlElement>* root)
{
    const std::string text = input.substr(0, input.find('\0'));
    XmlReadResult result;
    size_t pos = 0;
    const size_t declarationEnd = text.find("?>");
    if (declarationEnd != kNone) {
        header->SetDeclaration(text.substr(0, declarationEnd + 2));
        pos = declarationEnd + 2;
    } else {
        header->SetDeclaration(std::string(kUtf8Bom) + kXmlStandardDeclaration);
        result.status = kXmlDefaulted;
        result.usedDefault = true;
    }
    if (text.find('<', pos) != kNone) {
        CReader reader(text, header);
        *root = reader.ReadTopLevel(pos);
        if (reader.Status() != kXmlParsed)
            result.status = reader.Status();
    }
    if (!*root && result.status != kXmlMalformed) {
        *root = std::make_unique<XmlElement>();
        result.status = kXmlDefaulted;
        result.usedDefault = true;
    }
    return result;
}

} // namespace updater
