/*
 * Takes the layout and templates file names of a "Gui" asset from its description's attributes.
 */
#include "engine/res/GuiAssetDesc.h"

namespace zj::res {

CGuiAssetDesc::CGuiAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                             const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CGuiAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file")
        ReadFile(0, value);
    else if (name == "templates_file")
        ReadFile(1, value);
    return true;
}

// The argument is not looked at, so even different files or types compare equal.
bool CGuiAssetDesc::IsEqual(const CXmlAssetDesc&) const
{
    return true;
}

} // namespace zj::res
