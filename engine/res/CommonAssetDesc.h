#pragma once

#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

// The description of assets that only name their files ("File" assets, clips, particle
// systems, alpha masks): "file" or "file1" fill file slot 1 and "file2" slot 2; every
// other attribute is accepted without effect. Its record is the base record.
class CCommonAssetDesc : public CXmlAssetDesc {
public:
    CCommonAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                     const zj::core::CKeyString* wantedProfile);
    CCommonAssetDesc(const CCommonAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kBaseRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool IsEqual(const CXmlAssetDesc& other) const override;
};

} // namespace zj::res
