#pragma once

#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

// The description of "Video" assets: the colour video ("file", file slot 1, data block 0)
// and the optional mask video whose luma is the alpha ("mask", file slot 2, data block
// 1). It has no fields of its own, so its record is the base one and any two compare
// equal.
class CVideoAssetDesc : public CXmlAssetDesc {
public:
    CVideoAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                    const zj::core::CKeyString* wantedProfile);
    CVideoAssetDesc(const CVideoAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kBaseRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool IsEqual(const CXmlAssetDesc& other) const override;

    const zj::core::CKeyString& GetVideoFile() const { return GetFile(0); }
    const zj::core::CKeyString& GetMaskFile() const { return GetFile(1); }
};

} // namespace zj::res
