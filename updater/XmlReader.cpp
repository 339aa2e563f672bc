#include "updater/XmlReader.h"

#include "updater/XmlElementEnds.h"
#include "updater/XmlText.h"

#include <algorithm>

namespace updater {

namespace {

using namespace xmlscan;

// Deeper elements count as elements without end, so no text can exhaust the stack.
constexpr int kMaxDepth = 256;
const char kUtf8Bom[] = "\xEF\xBB\xBF";

class CReader {
public:
    CReader(const std::string& text, size_t begin, XmlHeader* header)
        : m_text(text), m_header(header), m_ends(text, begin)
    {
    }

    // Parses the nodes of [begin, end) at the top level; returns the document element.
    std::unique_ptr<XmlElement> ReadTopLevel(size_t begin);
    int Status() const { return m_status; }

private:
    void ReadNodes(XmlElement* current, size_t begin, size_t end, int depth);
    // Handles one node at lt; returns where parsing goes on, or kNone to skip the rest
    // of the level.
    size_t ReadNode(XmlElement* current, size_t lt, size_t end, int depth);
    size_t ReadStartTag(XmlElement* current, size_t lt, size_t end, int depth);
    void AddText(XmlElement* current, size_t begin, size_t end);

    const std::string& m_text;
    XmlHeader* m_header;
    int m_status = kXmlParsed;
    std::unique_ptr<XmlElement> m_root;
    // Found once for the whole text: scanning for each element again would take time
    // growing with depth times size.
    CXmlElementEnds m_ends;
};

void CReader::AddText(XmlElement* current, size_t begin, size_t end)
{
    while (begin < end && IsXmlSpace(m_text[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(m_text[end - 1]))
        --end;
    if (current != nullptr && begin < end)
        current->AddRawContent(m_text.substr(begin, end - begin), static_cast<int>(current->ChildCount()));
}

void CReader::ReadNodes(XmlElement* current, size_t begin, size_t end, int depth)
{
    size_t pos = begin;
    while (pos < end) {
        size_t lt = FindChar(m_text, '<', pos, end);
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
    if (StartsWith(m_text, lt, end, "<!--")) {
        const size_t close = Find(m_text, "-->", lt + 4, end);
        if (close == kNone)
            return kNone;
        const std::string text = m_text.substr(lt + 4, close - lt - 4);
        if (current != nullptr)
            current->AddComment(text, position());
        else
            m_header->AddComment(text, m_root ? 1 : 0);
        return close + 3;
    }
    if (StartsWith(m_text, lt, end, "<![CDATA[")) {
        const size_t close = Find(m_text, "]]>", lt + 9, end);
        if (close == kNone)
            return kNone;
        if (current != nullptr)
            current->AddCData(m_text.substr(lt + 9, close - lt - 9), position());
        return close + 3;
    }
    if (StartsWith(m_text, lt, end, "</")) {
        // A stray end tag: the element it would close was appended when it was read.
        const size_t gt = FindChar(m_text, '>', lt, end);
        return gt == kNone ? kNone : gt + 1;
    }
    if (StartsWith(m_text, lt, end, "<?") || StartsWith(m_text, lt, end, "<!"))
        return MarkupEnd(m_text, lt, end);
    return ReadStartTag(current, lt, end, depth);
}

// A start tag ends at its first ">"; an element that is not empty runs to the end tag
// that the scan of CXmlElementEnds finds, and its inside is read with it as the current element.
size_t CReader::ReadStartTag(XmlElement* current, size_t lt, size_t end, int depth)
{
    const size_t gt = FindChar(m_text, '>', lt, end);
    if (gt == kNone || depth >= kMaxDepth)
        return kNone;
    const std::string tag = m_text.substr(lt, gt - lt + 1);
    auto element = std::make_unique<XmlElement>(current, tag);
    size_t next = gt + 1;
    if (m_text[gt - 1] != '/') {
        size_t endTagStart = 0;
        if (!m_ends.Find(lt, end, &endTagStart, &next))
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
        CReader reader(text, pos, header);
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
