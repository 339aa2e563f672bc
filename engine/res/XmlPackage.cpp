/*
 * Builds a package's entry list from XML: the constructor runs the pass, the package takes its own
 * id and creates an entry for a "res" element, and that entry then reads its id and collection.
 * Type and reserved are not read from the text and come through the setters.
 */
#include "engine/res/XmlPackage.h"

namespace zj::res {

bool CXmlAssetPackageEntry::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "id")
        ReadKeyStringValue(value, m_id);
    else if (name == "collection")
        ReadKeyStringValue(value, m_collection);
    return true;
}

void CXmlAssetPackageEntry::SetId(const zj::core::CKeyString* id)
{
    CopyKey(m_id, id);
}

void CXmlAssetPackageEntry::SetType(const zj::core::CKeyString* type)
{
    CopyKey(m_type, type);
}

void CXmlAssetPackageEntry::SetReserved(const zj::core::CKeyString* reserved)
{
    CopyKey(m_reserved, reserved);
}

void CXmlAssetPackageEntry::SetCollection(const zj::core::CKeyString* collection)
{
    CopyKey(m_collection, collection);
}

CXmlPackage::CXmlPackage(const zj::core::CKeyString& rootName, const zj::fs::CDataBlock& data)
{
    if (data.data != nullptr)
        Load(*this, rootName, data);
}

bool CXmlPackage::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    if (ElementName(stack, depth) == "res") {
        // The handler pointer stays valid when m_entries grows, as the entry lives on the heap and
        // just the shared_ptr moves.
        auto entry = std::make_shared<CXmlAssetPackageEntry>();
        out.Set(entry.get(), "res");
        m_entries.push_back(std::move(entry));
    }
    return true;
}

bool CXmlPackage::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "id")
        ReadKeyStringValue(value, m_id);
    return true;
}

void CXmlPackage::SetId(const zj::core::CKeyString& id)
{
    CopyKey(m_id, id);
}

} // namespace zj::res
