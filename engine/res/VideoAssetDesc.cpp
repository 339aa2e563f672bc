/*
 * Reads the two file names of a video description into the base class's file slots, leaving
 * profile selection and record storage to that base.
 */
#include "engine/res/VideoAssetDesc.h"

namespace zj::res {

CVideoAssetDesc::CVideoAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                 const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CVideoAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file")
        ReadFile(0, value);
    else if (name == "mask")
        ReadFile(1, value);
    // Unknown names also answer true, so an extra attribute does not stop the reading.
    return true;
}

bool CVideoAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    return dynamic_cast<const CVideoAssetDesc*>(&other) != nullptr;
}

} // namespace zj::res
