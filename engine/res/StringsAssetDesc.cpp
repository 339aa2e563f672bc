/*
 * Describes a strings asset by one main file, a list of language files, or both. The main file
 * comes from the description's own attribute. For "string" child elements the description names
 * its container as the handler, and the container derives a language code from each file name it
 * receives. Only the base part of the record carries data; the list lives in memory alone.
 */
#include "engine/res/StringsAssetDesc.h"

#include "engine/res/StringTable.h"

namespace zj::res {

namespace {

// After the base record: the container reference (0 when stored) and 4 reserved bytes.
constexpr size_t kContainerAt = CXmlAssetDesc::kBaseRecordSize;
static_assert(kContainerAt + 8 == CStringsAssetDesc::kRecordSize);

} // namespace

bool CStringsContainerHelper::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file") {
        CAssetKey file;
        ReadKeyStringValue(value, file);
        AddFile(file);
    }
    return true;
}

void CStringsContainerHelper::AddFile(const zj::core::CKeyString& file)
{
    // The code comes from the part of the name after "#", so a name without one is still added,
    // with a code made from empty text. Repeated names are added again.
    CLanguageFile entry;
    CopyKey(entry.file, file);
    entry.language = MakeKey(LanguageCodeOfFile(KeyText(file)));
    m_files.push_back(entry);
}

CStringsAssetDesc::CStringsAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                     const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

CStringsAssetDesc::CStringsAssetDesc(const CStringsAssetDesc& other) : CXmlAssetDesc(other)
{
    // The copy gets a container of its own, so changing or dropping one list leaves the other as
    // it was.
    if (other.m_container != nullptr)
        m_container = std::make_unique<CStringsContainerHelper>(*other.m_container);
}

bool CStringsAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file")
        ReadFile(0, value);
    return true;
}

bool CStringsAssetDesc::OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    const std::string_view name = ElementName(stack, depth);
    // All "string" elements share one container, made at the first of them, which is how their
    // files gather in a single list.
    if (name == "string")
        out.Set(&UseContainer(), name);
    return true;
}

CStringsContainerHelper& CStringsAssetDesc::UseContainer()
{
    if (m_container == nullptr)
        m_container = std::make_unique<CStringsContainerHelper>();
    return *m_container;
}

void CStringsAssetDesc::ResetValues()
{
    m_container.reset();
    CXmlAssetDesc::ResetValues();
}

bool CStringsAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    // The cast only checks the class; type and main file then decide.
    return dynamic_cast<const CStringsAssetDesc*>(&other) != nullptr && GetType().Equals(kNarrow, other.GetType()) &&
           GetFile(0).Equals(kNarrow, other.GetFile(0));
}

void CStringsAssetDesc::EncodeFields(CRecordWriter& writer) const
{
    CXmlAssetDesc::EncodeFields(writer);
    // Both words are written as zero, since a pointer in memory would mean nothing in a stored
    // record.
    writer.PutU32(kContainerAt, 0);
    writer.PutU32(kContainerAt + 4, 0);
}

void CStringsAssetDesc::DecodeFields(CRecordReader& reader)
{
    CXmlAssetDesc::DecodeFields(reader);
    // A stored record never carries a container.
    m_container.reset();
}

} // namespace zj::res
