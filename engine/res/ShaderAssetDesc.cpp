/*
 * Turns the attributes of a shader description into two source files and four keys, and moves
 * those keys to and from a fixed-size record. The attribute handler fills the object from XML,
 * while the encode and decode pair works on the record, and both routes end in the same four
 * fields. Encoding, decoding and resetting also call the base class, which looks after its own
 * share of the data.
 */
#include "engine/res/ShaderAssetDesc.h"

namespace zj::res {

namespace {

// Each offset is the one before plus the 96 bytes a key takes: 504, 600, 696, 792, and 792 + 96
// gives the record size of 888. A new or moved field needs the asserts, EncodeFields and
// DecodeFields changed together.
constexpr size_t kVertexEntryAt = CXmlAssetDesc::kBaseRecordSize;
constexpr size_t kVertexVersionAt = kVertexEntryAt + 96;
constexpr size_t kFragmentEntryAt = kVertexVersionAt + 96;
constexpr size_t kFragmentVersionAt = kFragmentEntryAt + 96;
static_assert(kVertexEntryAt == 504 && kVertexVersionAt == 600 && kFragmentEntryAt == 696 && kFragmentVersionAt == 792);
static_assert(kFragmentVersionAt + 96 == CShaderAssetDesc::kRecordSize);

} // namespace

CShaderAssetDesc::CShaderAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                   const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CShaderAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    // File indexes count from 0, so the vertex source goes to index 0 and the fragment source to
    // index 1. A name that matches no branch changes nothing and still returns true.
    if (name == "vertex_src")
        ReadFile(0, value);
    else if (name == "fragment_src")
        ReadFile(1, value);
    else if (name == "vertex_entry")
        ReadKeyStringValue(value, m_vertexEntry);
    else if (name == "vertex_version")
        ReadKeyStringValue(value, m_vertexVersion);
    else if (name == "fragment_entry")
        ReadKeyStringValue(value, m_fragmentEntry);
    else if (name == "fragment_version")
        ReadKeyStringValue(value, m_fragmentVersion);
    return true;
}

void CShaderAssetDesc::ResetValues()
{
    m_vertexEntry = CAssetKey();
    m_vertexVersion = CAssetKey();
    m_fragmentEntry = CAssetKey();
    m_fragmentVersion = CAssetKey();
    CXmlAssetDesc::ResetValues();
}

bool CShaderAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    // The cast gives null for a description of another class, which makes the two unequal before a
    // field is read.
    const auto* shader = dynamic_cast<const CShaderAssetDesc*>(&other);
    return shader != nullptr && GetType().Equals(kNarrow, shader->GetType()) &&
           m_vertexEntry.Equals(kNarrow, shader->m_vertexEntry) && m_vertexVersion.Equals(kNarrow, shader->m_vertexVersion) &&
           m_fragmentEntry.Equals(kNarrow, shader->m_fragmentEntry) &&
           m_fragmentVersion.Equals(kNarrow, shader->m_fragmentVersion);
}

void CShaderAssetDesc::EncodeFields(CRecordWriter& writer) const
{
    CXmlAssetDesc::EncodeFields(writer);
    writer.PutKey(kVertexEntryAt, m_vertexEntry);
    writer.PutKey(kVertexVersionAt, m_vertexVersion);
    writer.PutKey(kFragmentEntryAt, m_fragmentEntry);
    writer.PutKey(kFragmentVersionAt, m_fragmentVersion);
}

void CShaderAssetDesc::DecodeFields(CRecordReader& reader)
{
    // Fields are found by position alone, so these offsets must be the ones EncodeFields writes
    // to.
    CXmlAssetDesc::DecodeFields(reader);
    reader.Key(kVertexEntryAt, m_vertexEntry);
    reader.Key(kVertexVersionAt, m_vertexVersion);
    reader.Key(kFragmentEntryAt, m_fragmentEntry);
    reader.Key(kFragmentVersionAt, m_fragmentVersion);
}

} // namespace zj::res
