/*
 * Reads collection listings, and the type and profiles of single descriptions, from XML. A listing
 * pass hands its "res" elements to new entries, which pick up their own id. An indexing pass keeps
 * one object as handler for both the document element and its profiles, and two flags tell it
 * which of them the current attribute or closing belongs to.
 */
#include "engine/res/XmlCollection.h"

namespace zj::res {

bool CXmlAssetCollectionEntry::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value,
                                           bool)
{
    if (name == "id")
        ReadKeyStringValue(value, id);
    return true;
}

bool CXmlCollection::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    if (ElementName(stack, depth) == "res") {
        entries.emplace_back();
        out.Set(&entries.back(), "res");
    }
    return true;
}

bool CXmlCollection::OnAttribute(XmlElementStack, int, std::string_view attribute, std::string_view value, bool)
{
    if (attribute == "id")
        ReadKeyStringValue(value, name);
    return true;
}

bool CXmlAssetInfo::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    const std::string_view name = ElementName(stack, depth);
    if (!m_inType) {
        // The document element names the type.
        m_inType = true;
        ReadKeyStringValue(name, type);
        out.Set(this, name);
    } else if (!m_inProfile && name == "profile") {
        m_inProfile = true;
        out.Set(this, name);
    }
    return true;
}

bool CXmlAssetInfo::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name != "id")
        return true;
    if (m_inProfile) {
        if (!value.empty()) {
            profiles.emplace_back();
            ReadKeyStringValue(value, profiles.back());
        }
    } else if (m_inType) {
        ReadKeyStringValue(value, id);
    }
    return true;
}

bool CXmlAssetInfo::OnElementEnd()
{
    // A profile closes before the type element around it, so the inner state is cleared first;
    // m_inType must survive for the next profile.
    if (m_inProfile)
        m_inProfile = false;
    else
        m_inType = false;
    return true;
}

zj::core::Result CXmlAssetInfo::Load(const zj::fs::CDataBlock& data)
{
    const zj::core::Result result = CXmlSelfLoadedData::Load(*this, EmptyKey(), data);
    // The type and id read so far stay filled even when no profile was found and this fails.
    return result != zj::core::kResultOk || profiles.empty() ? zj::core::kErrorAssetNotFound : zj::core::kResultOk;
}

} // namespace zj::res
