#include "updater/XmlWriter.h"

#include <climits>
#include <vector>

namespace updater {

namespace {

const char kLineEnd[] = "\r\n";

// Writes the items of one list in order; tracks which are already written.
template <typename Item>
class CItemCursor {
public:
    CItemCursor(const std::vector<Item>& items, const char* open, const char* close)
        : m_items(items), m_written(items.size(), false), m_open(open), m_close(close)
    {
    }

    // Writes the items not yet written whose position is at most limit.
    void WriteUpTo(std::string* out, const std::string& indent, int limit)
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!m_written[i] && m_items[i].Position() <= limit) {
                *out += indent;
                *out += m_open;
                *out += m_items[i].RawText();
                *out += m_close;
                *out += kLineEnd;
                m_written[i] = true;
            }
        }
    }

    void WriteRest(std::string* out, const std::string& indent)
    {
        WriteUpTo(out, indent, INT_MAX);
    }

private:
    const std::vector<Item>& m_items;
    std::vector<bool> m_written;
    const char* m_open;
    const char* m_close;
};

void WriteElement(std::string* out, const XmlElement& element, size_t depth)
{
    const std::string indent(depth, '\t');
    *out += indent;
    *out += '<';
    *out += element.RawName();
    for (const XmlAttribute& attribute : element.Attributes()) {
        *out += ' ';
        *out += attribute.RawName();
        *out += "=\"";
        *out += attribute.RawValue();
        *out += '"';
    }
    if (element.IsEmpty()) {
        *out += "/>";
        *out += kLineEnd;
        return;
    }
    *out += '>';
    *out += kLineEnd;
    const std::string inner(depth + 1, '\t');
    CItemCursor<XmlComment> comments(element.Comments(), "<!--", "-->");
    CItemCursor<XmlContent> contents(element.Contents(), "", "");
    CItemCursor<XmlCData> cdatas(element.CDatas(), "<![CDATA[", "]]>");
    for (size_t i = 0; i < element.ChildCount(); ++i) {
        comments.WriteUpTo(out, inner, static_cast<int>(i));
        contents.WriteUpTo(out, inner, static_cast<int>(i));
        cdatas.WriteUpTo(out, inner, static_cast<int>(i));
        WriteElement(out, element.Child(i), depth + 1);
    }
    comments.WriteRest(out, inner);
    cdatas.WriteRest(out, inner);
    contents.WriteRest(out, inner);
    *out += indent;
    *out += "</";
    *out += element.RawName();
    *out += '>';
    *out += kLineEnd;
}

void WriteHeaderComments(std::string* out, const XmlHeader& header, int after)
{
    for (const XmlHeader::Comment& comment : header.Comments()) {
        if (comment.after == after) {
            *out += "<!--";
            *out += comment.text;
            *out += "-->";
            *out += kLineEnd;
        }
    }
}

} // namespace

std::string WriteXmlText(const XmlHeader& header, const XmlElement* root)
{
    std::string out = kXmlStandardDeclaration;
    out += kLineEnd;
    WriteHeaderComments(&out, header, 0);
    if (root != nullptr)
        WriteElement(&out, *root, 0);
    WriteHeaderComments(&out, header, 1);
    return out;
}

} // namespace updater
