#pragma once

#include "engine/res/XmlAssetDesc.h"

namespace zj::res {

// The description of "Shader" assets: the vertex source file (slot 1, data block 0),
// the fragment source file (slot 2, data block 1) and the entries and profiles of both
// programs. Either source may be absent, so its slots are independent.
class CShaderAssetDesc : public CXmlAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 888;

    CShaderAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                     const zj::core::CKeyString* wantedProfile);
    CShaderAssetDesc(const CShaderAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    void ResetValues() override;
    bool IsEqual(const CXmlAssetDesc& other) const override;
    bool HasIndependentSlots() const override { return true; }

    const zj::core::CKeyString& GetVertexEntry() const { return m_vertexEntry; }
    const zj::core::CKeyString& GetVertexVersion() const { return m_vertexVersion; }
    const zj::core::CKeyString& GetFragmentEntry() const { return m_fragmentEntry; }
    const zj::core::CKeyString& GetFragmentVersion() const { return m_fragmentVersion; }

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

private:
    CAssetKey m_vertexEntry;
    CAssetKey m_vertexVersion;
    CAssetKey m_fragmentEntry;
    CAssetKey m_fragmentVersion;
};

} // namespace zj::res
