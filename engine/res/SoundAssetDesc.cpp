/*
 * Reads the settings of a sound from XML attributes and stores them in a fixed-size record after
 * the base part. Attributes overwrite defaults one at a time, so a setting that the description
 * leaves out keeps its default. The group is held as a one-byte code, which the sound group lookup
 * finds from the name while the attribute is read.
 */
#include "engine/res/SoundAssetDesc.h"

#include "engine/res/SoundGroups.h"
#include "engine/res/XmlNumbers.h"

#include <string>

namespace zj::res {

namespace {

// The two floats take 504 to 511 and the group one byte at 512. Byte 513 is left unused so that
// the 16-bit repeat count starts at the even offset 514. The play limit fills 516 and 517, and two
// spare bytes bring the record to 520.
constexpr size_t kVolumeAt = CXmlAssetDesc::kBaseRecordSize;
constexpr size_t kPlayDelayAt = kVolumeAt + 4;
constexpr size_t kGroupAt = kPlayDelayAt + 4;
constexpr size_t kRepeatCountAt = kGroupAt + 2;
constexpr size_t kMaxPlaysAt = kRepeatCountAt + 2;
static_assert(kVolumeAt == 504 && kPlayDelayAt == 508 && kGroupAt == 512 && kRepeatCountAt == 514);
static_assert(kMaxPlaysAt == 516 && kMaxPlaysAt + 4 == CSoundAssetDesc::kRecordSize);

// Makes a key from value with the letters A to Z lowered, so "Music" and "music" find the same
// group although GroupCodeOf compares exact case. Other bytes stay as they are, which keeps
// multi-byte UTF-8 characters whole.
CAssetKey LowerCased(std::string_view value)
{
    std::string text(value);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    CAssetKey key;
    ReadKeyStringValue(text, key);
    return key;
}

} // namespace

CSoundAssetDesc::CSoundAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                 const zj::core::CKeyString* wantedProfile)
    : CXmlAssetDesc(type, id, wantedProfile)
{
}

bool CSoundAssetDesc::OnDescAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "file")
        ReadFile(0, value);
    else if (name == "type")
        m_group = GroupCodeOf(LowerCased(value));
    else if (name == "volume")
        m_volume = ReadXmlFloat(value);
    else if (name == "repeat_count")
        m_repeatCount = static_cast<int16_t>(ReadXmlInteger(value));
    else if (name == "max_concurrent_sound_play")
        m_maxPlays = static_cast<int16_t>(ReadXmlInteger(value));
    else if (name == "concurrent_sound_play_delay")
        m_playDelay = ReadXmlFloat(value);
    return true;
}

void CSoundAssetDesc::ResetValues()
{
    // These are the same constants the member initialisers use, so a reset object matches a new
    // one in these fields.
    m_volume = kDefaultVolume;
    m_playDelay = kDefaultPlayDelay;
    m_group = kDefaultGroup;
    m_repeatCount = kDefaultRepeatCount;
    m_maxPlays = kDefaultMaxPlays;
    CXmlAssetDesc::ResetValues();
}

bool CSoundAssetDesc::IsEqual(const CXmlAssetDesc& other) const
{
    // Null for a description of another class, so the test below must come before the field
    // comparisons.
    const auto* sound = dynamic_cast<const CSoundAssetDesc*>(&other);
    return sound != nullptr && GetType().Equals(kNarrow, sound->GetType()) && m_group == sound->m_group &&
           m_volume == sound->m_volume && m_repeatCount == sound->m_repeatCount &&
           m_maxPlays == sound->m_maxPlays && m_playDelay == sound->m_playDelay;
}

void CSoundAssetDesc::EncodeFields(CRecordWriter& writer) const
{
    CXmlAssetDesc::EncodeFields(writer);
    writer.PutF32(kVolumeAt, m_volume);
    writer.PutF32(kPlayDelayAt, m_playDelay);
    writer.PutU8(kGroupAt, m_group);
    writer.PutI16(kRepeatCountAt, m_repeatCount);
    writer.PutI16(kMaxPlaysAt, m_maxPlays);
}

void CSoundAssetDesc::DecodeFields(CRecordReader& reader)
{
    CXmlAssetDesc::DecodeFields(reader);
    // Types and offsets must mirror EncodeFields, because the record is read by position.
    m_volume = reader.F32(kVolumeAt);
    m_playDelay = reader.F32(kPlayDelayAt);
    m_group = reader.U8(kGroupAt);
    m_repeatCount = reader.I16(kRepeatCountAt);
    m_maxPlays = reader.I16(kMaxPlaysAt);
}

} // namespace zj::res
