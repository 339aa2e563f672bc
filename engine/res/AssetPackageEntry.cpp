/*
 * Stores an entry's id and type as copies and owns the one description it holds, disposing of it
 * when replaced or destroyed.
 */
#include "engine/res/AssetPackageEntry.h"

#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

CBinAssetPackageEntry::~CBinAssetPackageEntry()
{
    DropDescription();
}

void CBinAssetPackageEntry::SetId(const zj::core::CKeyString* id)
{
    CopyKey(m_id, id);
}

void CBinAssetPackageEntry::SetType(const zj::core::CKeyString* type)
{
    CopyKey(m_type, type);
}

void CBinAssetPackageEntry::HoldDescription(CXmlAssetDesc* desc)
{
    // Without this check, the description would be disposed of and then kept.
    if (desc == m_desc)
        return;
    DropDescription();
    m_desc = desc;
}

void CBinAssetPackageEntry::DropDescription()
{
    DisposeDecodedDesc(m_desc);
    m_desc = nullptr;
}

} // namespace zj::res
