/*
 * Picks one profile element out of a description file and converts descriptions to and from
 * fixed-layout records. During parsing, OnAttribute compares each "id" with the wanted profile and
 * sets the flags that decide whether later attributes and children reach the derived class;
 * OnElementEnd clears them and ends the pass once the profile was found. Decoded descriptions are
 * marked as not owned, which decides how they may be deleted: ReleaseAssetDesc refuses them and
 * DisposeDecodedDesc takes them.
 */
#include "engine/res/XmlAssetDesc.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace zj::res {

namespace {

using zj::core::CKeyString;

// Base record layout.
constexpr size_t kIdAt = 8;
constexpr size_t kTypeAt = kIdAt + kKeyRecordSize;
constexpr size_t kFile1At = kTypeAt + kKeyRecordSize;
constexpr size_t kFile2At = kFile1At + kKeyRecordSize;
constexpr size_t kCollectionAt = kFile2At + kKeyRecordSize;
constexpr size_t kWantedProfileAt = kCollectionAt + kKeyRecordSize;
// The 8 bytes at 488 are reserved for the wanted profile, but EncodeFields and DecodeFields pass
// over them.
constexpr size_t kFlagsAt = kWantedProfileAt + 8;
constexpr size_t kOwnedAt = kFlagsAt + 4;
// These offsets are the stored format: a changed key size or field order would misread existing
// records, so it stops the build here.
static_assert(kTypeAt == 104 && kFile1At == 200 && kFile2At == 296);
static_assert(kCollectionAt == 392 && kWantedProfileAt == 488 && kFlagsAt == 496 && kOwnedAt == 500);
static_assert(kOwnedAt + 4 == CXmlAssetDesc::kBaseRecordSize);

} // namespace

CXmlAssetDesc::CXmlAssetDesc(const CKeyString& type, const CKeyString& id, const CKeyString* wantedProfile)
    : m_id(Copy(id)), m_type(Copy(type))
{
    if (wantedProfile != nullptr)
        m_wantedProfile = std::make_unique<CAssetKey>(Copy(*wantedProfile));
}

CXmlAssetDesc::CXmlAssetDesc(const CXmlAssetDesc& other) : CXmlSelfLoadedData(other)
{
    CopyConstruct(other);
}

void CXmlAssetDesc::CopyConstruct(const CXmlAssetDesc& other)
{
    m_id = other.m_id;
    m_type = other.m_type;
    m_files[0] = other.m_files[0];
    m_files[1] = other.m_files[1];
    m_collection = other.m_collection;
    m_wantedProfile.reset();
    if (other.m_owned && other.m_wantedProfile != nullptr)
        m_wantedProfile = std::make_unique<CAssetKey>(*other.m_wantedProfile);
    m_flags = other.m_flags;
    // A copy is owned even when its source belongs to a package, so it can be deleted in the
    // ordinary way.
    m_owned = true;
    m_disposing = false;
}

CXmlAssetDesc::~CXmlAssetDesc()
{
    if (!m_owned && !m_disposing)
        zj::core::GetLog().Write("res", 3, "Error using CXmlAssetDesc");
}

CAssetKey CXmlAssetDesc::Copy(const CKeyString& key)
{
    CAssetKey copy;
    CopyKey(copy, key);
    return copy;
}

bool CXmlAssetDesc::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    if ((m_flags & kReading) != 0)
        return OnDescChildElement(stack, depth, out);
    return true;
}

bool CXmlAssetDesc::OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                                bool utf8)
{
    // With "hd" wanted, an element "sd" sets kSkipping and its other attributes are ignored; "hd"
    // then sets kFound and kReading. The wanted id is dropped on the match, so a further "id" ends
    // the pass.
    if (name == "id") {
        if (m_wantedProfile == nullptr)
            return false;
        if (value == KeyText(*m_wantedProfile)) {
            m_flags |= kFound | kReading;
            // Empties whatever earlier attributes filled in, so "id" has to come before the file
            // attributes of its element.
            ResetValues();
            m_wantedProfile.reset();
        } else {
            m_flags |= kSkipping;
        }
        return true;
    }
    // Once the wanted profile has closed, any further attribute ends the pass.
    if ((m_flags & kSkipping) != 0 || (m_wantedProfile == nullptr && (m_flags & kReading) == 0))
        return (m_flags & kSkipping) != 0;
    return OnDescAttribute(stack, depth, name, value, utf8);
}

bool CXmlAssetDesc::OnElementEnd()
{
    // OnProfileEnd runs while kReading is still set. Clearing both state bits leaves kFound alone,
    // and its presence makes the result false, which ends the pass.
    if ((m_flags & kReading) != 0)
        OnProfileEnd();
    m_flags &= ~(kReading | kSkipping);
    return (m_flags & kFound) == 0;
}

bool CXmlAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view, std::string_view, bool)
{
    return true;
}

bool CXmlAssetDesc::OnDescChildElement(XmlElementStack, int, XmlHandlerEntry&)
{
    return true;
}

bool CXmlAssetDesc::OnProfileEnd()
{
    return true;
}

void CXmlAssetDesc::ResetValues()
{
    m_files[0].Clear(kNarrow);
    m_files[1].Clear(kNarrow);
}

std::vector<uint8_t> CXmlAssetDesc::EncodeRecord() const
{
    // The vector starts zeroed, so the base's unwritten bytes, such as the wanted profile and
    // owned slots, are stored as 0.
    std::vector<uint8_t> record(GetDescSize());
    CRecordWriter writer(record.data(), record.size());
    EncodeFields(writer);
    return record;
}

bool CXmlAssetDesc::DecodeRecord(const uint8_t* record, size_t size, std::string* fault)
{
    if (record == nullptr || size < GetDescSize()) {
        if (fault != nullptr)
            *fault = "description record of " + std::to_string(size) + " bytes, " + std::to_string(GetDescSize()) +
                     " needed";
        return false;
    }
    // The reader is limited to GetDescSize, so the tail of a longer record is ignored.
    CRecordReader reader(record, GetDescSize());
    DecodeFields(reader);
    m_wantedProfile.reset();
    // Set before the fault test, so a description with damaged fields also has to go through
    // DisposeDecodedDesc. A record that is too small returns earlier and leaves ownership
    // unchanged.
    m_owned = false;
    if (!reader.GetFault().empty()) {
        if (fault != nullptr)
            *fault = reader.GetFault();
        return false;
    }
    return true;
}

void CXmlAssetDesc::EncodeFields(CRecordWriter& writer) const
{
    writer.PutKey(kIdAt, m_id);
    writer.PutKey(kTypeAt, m_type);
    writer.PutKey(kFile1At, m_files[0]);
    writer.PutKey(kFile2At, m_files[1]);
    writer.PutKey(kCollectionAt, m_collection);
    writer.PutU32(kFlagsAt, m_flags);
}

void CXmlAssetDesc::DecodeFields(CRecordReader& reader)
{
    reader.Key(kIdAt, m_id);
    reader.Key(kTypeAt, m_type);
    reader.Key(kFile1At, m_files[0]);
    reader.Key(kFile2At, m_files[1]);
    reader.Key(kCollectionAt, m_collection);
    m_flags = reader.U32(kFlagsAt);
}

void CXmlAssetDesc::LogError(const char* message) const
{
    zj::core::GetLog().Write("res", 3, message, m_id.GetText());
}

bool ReleaseAssetDesc(CXmlAssetDesc* desc)
{
    if (desc == nullptr || !desc->IsOwned())
        return false;
    delete desc;
    return true;
}

void DisposeDecodedDesc(CXmlAssetDesc* desc)
{
    if (desc == nullptr)
        return;
    // Tells the destructor that this deletion is intended; without it the error for descriptions
    // that are not owned would be logged.
    desc->m_disposing = true;
    delete desc;
}

CAssetKey GetTypeElementName(const CXmlAssetDesc& desc)
{
    const std::string_view type = KeyText(desc.GetType());
    // "Strings.2" gives "Strings"; a type without a dot is kept whole, because substr stops at the
    // end of the text.
    return MakeKey(type.substr(0, type.find('.')));
}

CAssetKey MakeBinDumpName(const CKeyString& name)
{
    CAssetKey dump(zj::core::kBinDumpMarker);
    dump.Append(kNarrow, name);
    return dump;
}

bool IsBinDumpName(const CKeyString& name)
{
    const std::string_view marker = KeyText(zj::core::kBinDumpMarker);
    // A name shorter than the marker yields a shorter piece, which compares unequal.
    return name.GetLength() != 0 && KeyText(name).substr(0, marker.size()) == marker;
}

bool IsBinDumpPath(const zj::fs::CPath& path)
{
    std::u16string text = path.GetText();
    std::replace(text.begin(), text.end(), u'\\', u'/');
    const std::string_view marker = KeyText(zj::core::kBinDumpMarker);
    if (text.size() < marker.size())
        return false;
    // Only the start of the whole path counts, so a marked file name behind a folder does not
    // match.
    return std::equal(marker.begin(), marker.end(), text.begin(),
                      [](char a, char16_t b) { return static_cast<char16_t>(a) == b; });
}

} // namespace zj::res
