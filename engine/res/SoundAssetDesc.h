#pragma once

#include "engine/res/XmlAssetDesc.h"

#include <cstdint>

namespace zj::res {

// The description of "Sound" assets: the Ogg Vorbis file (file slot 1) and the values a
// sound type starts with: group, volume, repeat count and the limits on concurrent plays.
class CSoundAssetDesc : public CXmlAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 520;

    static constexpr float kDefaultVolume = 100;
    static constexpr float kDefaultPlayDelay = 0;
    static constexpr uint8_t kDefaultGroup = 0;
    static constexpr int16_t kDefaultRepeatCount = 1;
    static constexpr int16_t kDefaultMaxPlays = -1; // no limit

    CSoundAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                    const zj::core::CKeyString* wantedProfile);
    CSoundAssetDesc(const CSoundAssetDesc& other) = default;

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    void ResetValues() override;
    bool IsEqual(const CXmlAssetDesc& other) const override;

    float GetVolume() const { return m_volume; }
    // Minimum time between two starts, in ms.
    float GetPlayDelay() const { return m_playDelay; }
    uint8_t GetGroupCode() const { return m_group; }
    int16_t GetRepeatCount() const { return m_repeatCount; }
    int16_t GetMaxPlays() const { return m_maxPlays; }

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

private:
    float m_volume = kDefaultVolume;
    float m_playDelay = kDefaultPlayDelay;
    uint8_t m_group = kDefaultGroup;
    int16_t m_repeatCount = kDefaultRepeatCount;
    int16_t m_maxPlays = kDefaultMaxPlays;
};

} // namespace zj::res
