#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace updater {

class XmlElement;

// An attribute; name and value are kept as written.
class XmlAttribute {
public:
    XmlAttribute(XmlElement* owner, std::string name, std::string value);

    XmlElement* Owner() const { return m_owner; }
    const std::string& RawName() const { return m_name; }
    std::string DecodedName() const;
    const std::string& RawValue() const { return m_value; }
    std::string DecodedValue() const;

private:
    XmlElement* m_owner;
    std::string m_name;
    std::string m_value;
};

// A text item of an element. Its position is the number of children the element had
// when the item was added; it places the item among the children when saving.
class XmlTextItem {
public:
    XmlTextItem(XmlElement* owner, std::string text, int position);

    XmlElement* Owner() const { return m_owner; }
    const std::string& RawText() const { return m_text; }
    std::string DecodedText() const;
    int Position() const { return m_position; }

private:
    XmlElement* m_owner;
    std::string m_text;
    int m_position;
};

class XmlContent : public XmlTextItem {
public:
    using XmlTextItem::XmlTextItem;
};

class XmlComment : public XmlTextItem {
public:
    using XmlTextItem::XmlTextItem;
};

class XmlCData : public XmlTextItem {
public:
    using XmlTextItem::XmlTextItem;
};

// An element with its children, attributes and text items. The name is stored escaped.
class XmlElement {
public:
    // Reads the name and attributes from start-tag text ("<name a=\"v\" ...>"); without
    // text the element is built from "<root />". The new element is not a child of its
    // parent until the parent appends it.
    explicit XmlElement(XmlElement* parent = nullptr, const std::string& startTag = std::string());
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    XmlElement* Parent() const { return m_parent; }
    const std::string& RawName() const { return m_name; }
    std::string DecodedName() const;
    // Stores the text escaped; a text that is no XML name is refused (false), and the
    // name stays as it was.
    bool SetName(const std::string& text);

    size_t ChildCount() const { return m_children.size(); }
    XmlElement& Child(size_t index) const { return *m_children[index]; }
    XmlElement& AppendChild(std::unique_ptr<XmlElement> child);
    // Index of the first child whose decoded name equals name, or -1.
    int FindChild(const std::string& name) const;

    const std::vector<XmlAttribute>& Attributes() const { return m_attributes; }
    // Adds an attribute as written; a name that is no XML name is refused (false).
    bool AddAttribute(const std::string& name, const std::string& value);
    // Index of the first attribute whose decoded name is "value", or -1.
    int FindValueAttribute() const;

    const std::vector<XmlContent>& Contents() const { return m_contents; }
    // Stores the text escaped; returns the new number of contents.
    int AddContent(const std::string& text, int position);
    // Stores the text as written (as read from a file).
    void AddRawContent(const std::string& text, int position);
    void ClearContents() { m_contents.clear(); }

    const std::vector<XmlComment>& Comments() const { return m_comments; }
    void AddComment(const std::string& text, int position);
    const std::vector<XmlCData>& CDatas() const { return m_cdatas; }
    void AddCData(const std::string& text, int position);

    // True when the element holds no children, contents, comments or CDATA sections.
    bool IsEmpty() const;

private:
    void ReadStartTag(const std::string& tag);

    std::string m_name;
    XmlElement* m_parent;
    std::vector<std::unique_ptr<XmlElement>> m_children;
    std::vector<XmlAttribute> m_attributes;
    std::vector<XmlContent> m_contents;
    std::vector<XmlComment> m_comments;
    std::vector<XmlCData> m_cdatas;
};

} // namespace updater
