/*
 * Gives access by name to the values of one XML file held in memory. Construction loads the
 * document and keeps a pointer to its root, through which values are read and set; changes reach
 * the disk only when the document is saved. Records from the cache are shared by all who ask for
 * the same path text, so they also see each other's unsaved changes.
 */
#include "updater/UpdaterConfig.h"

#include "updater/XmlText.h"

#include <map>
#include <memory>

namespace updater {

namespace {

// The first child of the element with that name, or null.
XmlElement* FindChildElement(const XmlElement& element, const std::string& name)
{
    const int index = element.FindChild(name);
    return index < 0 ? nullptr : &element.Child(static_cast<size_t>(index));
}

std::string ElementValue(const XmlElement& element)
{
    const int attribute = element.FindValueAttribute();
    if (attribute >= 0)
        return element.Attributes()[static_cast<size_t>(attribute)].DecodedValue();
    std::string text;
    for (const XmlContent& content : element.Contents())
        text += content.DecodedText();
    return text;
}

} // namespace

UpdaterConfig::UpdaterConfig(const std::string& path) : m_path(path)
{
    m_document.Load(path, kXmlSourceFile);
    m_root = m_document.DocumentElement();
}

std::string UpdaterConfig::GetValue(const std::string& elementPath) const
{
    const XmlElement* element = m_root;
    size_t begin = 0;
    while (element != nullptr) {
        const size_t slash = elementPath.find('/', begin);
        // For "a/b" the first round looks up "a" and the second "b" below it. In the last round
        // slash is npos, and substr cuts the oversized count at the end of the text.
        element = FindChildElement(*element, elementPath.substr(begin, slash - begin));
        if (slash == std::string::npos)
            break;
        begin = slash + 1;
    }
    return element != nullptr ? ElementValue(*element) : std::string();
}

bool UpdaterConfig::SetValue(const std::string& name, const std::string& text)
{
    if (!IsXmlName(name))
        return false;
    if (m_root == nullptr) {
        // The file's root had no end tag: the value still needs a home.
        m_document.SetDocumentElement(std::make_unique<XmlElement>());
        m_root = m_document.DocumentElement();
    }
    XmlElement* element = FindChildElement(*m_root, name);
    if (element == nullptr) {
        auto child = std::make_unique<XmlElement>(m_root);
        child->SetName(name);
        element = &m_root->AppendChild(std::move(child));
    }
    element->ClearContents();
    element->AddContent(text, static_cast<int>(element->ChildCount()));
    return true;
}

bool UpdaterConfig::Save()
{
    return m_document.Save(m_path, 1, kXmlTargetUtf8File) == 1;
}

UpdaterConfig& GetUpdaterConfig(const std::string& path)
{
    static std::map<std::string, std::unique_ptr<UpdaterConfig>> cache;
    // A new path gets a null entry that is filled at once. The records live on the heap, so
    // references given out earlier stay valid as the map grows.
    std::unique_ptr<UpdaterConfig>& entry = cache[path];
    if (!entry)
        entry = std::make_unique<UpdaterConfig>(path);
    return *entry;
}

} // namespace updater
