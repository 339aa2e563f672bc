/*
 * Turns a header and an element tree into the text of an XML file. WriteXmlText puts the
 * declaration and header comments around the output of WriteElement, which calls itself for each
 * child. An element keeps its comments, texts and CDATA sections in separate lists, so one cursor
 * per list merges them back between the children by position. A refused name ends the whole run
 * with false.
 */
#include "updater/XmlWriter.h"

#include "updater/XmlText.h"

#include <climits>
#include <utility>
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
            // A position counts the children that come before the item: one at position 1 is
            // passed over at limit 0 and written at limit 1, so it lands between child 0 and child
            // 1.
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
    // Only a reference is held, so the list must outlive the cursor.
    const std::vector<Item>& m_items;
    std::vector<bool> m_written;
    const char* m_open;
    const char* m_close;
};

// An attribute name as read keeps the spaces before its "=", which read back alike.
bool IsWritableAttributeName(const std::string& name)
{
    // For "id  " only "id" is checked. A name of nothing but white space gives npos and is
    // refused.
    const size_t end = name.find_last_not_of(" \t\r\n");
    return end != std::string::npos && IsXmlName(name.substr(0, end + 1));
}

// On false, out keeps the part already written; the caller has to throw it away.
bool WriteElement(std::string* out, const XmlElement& element, size_t depth)
{
    if (!IsXmlName(element.RawName()))
        return false;
    const std::string indent(depth, '\t');
    *out += indent;
    *out += '<';
    *out += element.RawName();
    for (const XmlAttribute& attribute : element.Attributes()) {
        if (!IsWritableAttributeName(attribute.RawName()))
            return false;
        *out += ' ';
        *out += attribute.RawName();
        *out += "=\"";
        *out += attribute.RawValue();
        *out += '"';
    }
    if (element.IsEmpty()) {
        *out += "/>";
        *out += kLineEnd;
        return true;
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
        if (!WriteElement(out, element.Child(i), depth + 1))
            return false;
    }
    // Whatever lies past the last child goes here, and for an element without children that is
    // everything. CDATA sections come before texts here, while the loop above writes texts first.
    comments.WriteRest(out, inner);
    cdatas.WriteRest(out, inner);
    contents.WriteRest(out, inner);
    *out += indent;
    *out += "</";
    *out += element.RawName();
    *out += '>';
    *out += kLineEnd;
    return true;
}

void WriteHeaderComments(std::string* out, const XmlHeader& header, int after)
{
    // The callers pass 0 for before the document element and 1 for after it; a comment with
    // another value is not written.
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

bool WriteXmlText(const XmlHeader& header, const XmlElement* root, std::string* out)
{
    // The text is built in a local string, so that a failure halfway leaves *out as it was.
    std::string text = kXmlStandardDeclaration;
    text += kLineEnd;
    WriteHeaderComments(&text, header, 0);
    if (root != nullptr && !WriteElement(&text, *root, 0))
        return false;
    WriteHeaderComments(&text, header, 1);
    *out = std::move(text);
    return true;
}

} // namespace updater
