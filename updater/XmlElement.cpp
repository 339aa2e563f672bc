/*
 * Holds the element tree that the reader fills and the writer walks. An element owns its children
 * through unique_ptr and its attributes and text items by value, while these point back to it with
 * plain pointers, so an element must stay at one address. Element names and AddContent text are
 * escaped on the way in; attributes, raw contents, comments and CDATA are stored as given. The
 * Decoded accessors decode on each call and leave the stored form alone.
 */
#include "updater/XmlElement.h"

#include "updater/XmlText.h"

#include <algorithm>
#include <utility>

namespace updater {

XmlAttribute::XmlAttribute(XmlElement* owner, std::string name, std::string value)
    : m_owner(owner), m_name(std::move(name)), m_value(std::move(value))
{
}

std::string XmlAttribute::DecodedName() const
{
    return DecodeXmlText(m_name);
}

std::string XmlAttribute::DecodedValue() const
{
    return DecodeXmlText(m_value);
}

// In "<a>x<b/>y</a>" the item x gets position 0 and y gets 1. Contents, comments and CDATA
// sections sit in separate lists, so the order between different kinds at the same position is not
// recorded.
XmlTextItem::XmlTextItem(XmlElement* owner, std::string text, int position)
    : m_owner(owner), m_text(std::move(text)), m_position(position)
{
}

std::string XmlTextItem::DecodedText() const
{
    return DecodeXmlText(m_text);
}

XmlElement::XmlElement(XmlElement* parent, const std::string& startTag) : m_parent(parent)
{
    ReadStartTag(startTag.empty() ? std::string("<root />") : startTag);
}

// The name runs to the first space, tab, double quote, slash or ">"; each attribute is
// a name up to "=" (spaces before it included) and a value in double quotes.
void XmlElement::ReadStartTag(const std::string& tag)
{
    size_t i = (!tag.empty() && tag[0] == '<') ? 1 : 0;
    // Without a delimiter the search gives npos; the cap at the size makes the name take the rest
    // of the text.
    const size_t nameEnd = std::min(tag.find_first_of(" \t\"/>", i), tag.size());
    m_name = EscapeXmlText(tag.substr(i, nameEnd - i));
    i = nameEnd;
    for (;;) {
        while (i < tag.size() && IsXmlSpace(tag[i]))
            ++i;
        // A slash or ">" ends the list only where an attribute name could start; inside a quoted
        // value the search for the closing quote passes over it.
        if (i >= tag.size() || tag[i] == '>' || tag[i] == '/')
            return;
        const size_t equals = tag.find('=', i);
        if (equals == std::string::npos)
            return;
        const size_t open = tag.find('"', equals + 1);
        if (open == std::string::npos)
            return;
        // A value without a closing quote ends the reading, and the attributes already stored
        // remain.
        const size_t close = tag.find('"', open + 1);
        if (close == std::string::npos)
            return;
        // Kept as read; a name the writer cannot write back makes the save fail.
        m_attributes.emplace_back(this, tag.substr(i, equals - i), tag.substr(open + 1, close - open - 1));
        i = close + 1;
    }
}

std::string XmlElement::DecodedName() const
{
    return DecodeXmlText(m_name);
}

bool XmlElement::SetName(const std::string& text)
{
    if (!IsXmlName(text))
        return false;
    m_name = EscapeXmlText(text);
    return true;
}

XmlElement& XmlElement::AppendChild(std::unique_ptr<XmlElement> child)
{
    // Replaces whatever parent the constructor was given. The returned reference stays valid when
    // the vector grows, because only the pointers move, not the elements.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

int XmlElement::FindChild(const std::string& name) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->DecodedName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool XmlElement::AddAttribute(const std::string& name, const std::string& value)
{
    if (!IsXmlName(name))
        return false;
    // Growing the vector can move the attributes, so references into Attributes() must not be held
    // across this call.
    m_attributes.emplace_back(this, name, value);
    return true;
}

int XmlElement::FindValueAttribute() const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].DecodedName() == "value")
            return static_cast<int>(i);
    }
    return -1;
}

int XmlElement::AddContent(const std::string& text, int position)
{
    m_contents.emplace_back(this, EscapeXmlText(text), position);
    // The index of the new item is this count minus one.
    return static_cast<int>(m_contents.size());
}

void XmlElement::AddRawContent(const std::string& text, int position)
{
    m_contents.emplace_back(this, text, position);
}

void XmlElement::AddComment(const std::string& text, int position)
{
    m_comments.emplace_back(this, text, position);
}

void XmlElement::AddCData(const std::string& text, int position)
{
    m_cdatas.emplace_back(this, text, position);
}

bool XmlElement::IsEmpty() const
{
    // Attributes do not count, so an element read from "<a b="1"></a>" is empty.
    return m_children.empty() && m_contents.empty() && m_comments.empty() && m_cdatas.empty();
}

} // namespace updater
