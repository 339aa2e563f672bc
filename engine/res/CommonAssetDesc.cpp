/*
 * Takes the file names of a plain asset from its description's attributes and compares such
 * descriptions by class and type alone.
 */
#include "engine/res/CommonAssetDesc.h"

namespace zj::res {

CCommonAssetDesc::CCommonAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                   const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CCommonAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file" || name == "file1")
        ReadFile(0, value);
    else if (name == "file2")
        ReadFile(1, value);
    return true;
}

bool CCommonAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    // Ids and file names play no part: two "File" assets naming different files are equal here.
    return dynamic_cast<const CCommonAssetDesc*>(&other) != nullptr && GetType().Equals(kNarrow, other.GetType());
}

} // namespace zj::res
