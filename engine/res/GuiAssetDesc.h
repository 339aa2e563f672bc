#pragma once

#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

// The description of "Gui" assets: the layout file ("file", file slot 1) read into the
// settings tree of windows and the templates file ("templates_file", file slot 2) that
// every widget's Load receives. Other attributes are ignored; any two compare equal.
class CGuiAssetDesc : public CXmlAssetDesc {
public:
    CGuiAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                  const zj::core::CKeyString* wantedProfile);
    CGuiAssetDesc(const CGuiAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kBaseRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool IsEqual(const CXmlAssetDesc& other) const override;

    const zj::core::CKeyString& GetLayoutFile() const { return GetFile(0); }
    const zj::core::CKeyString& GetTemplatesFile() const { return GetFile(1); }
};

} // namespace zj::res
