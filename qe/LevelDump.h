#pragma once

#include "engine/core/KeyString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The level dump: a header, one level record, and per scene a scene record followed by
// its object records. All numbers are little-endian. Scenes and objects keep pointing
// into the dump, so these views read the fields in place; they are only ever made over
// a dump that ValidateLevelDump has accepted.
namespace qe::dump {

inline constexpr uint32_t kMagic = 0x02545351; // "QST" and version 2
inline constexpr uint32_t kVersion = 2;

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kKeySize = 96;          // key string of capacity 88
inline constexpr size_t kPackagesKeySize = 256; // key string of capacity 248
inline constexpr uint16_t kKeyCapacity = 88;
inline constexpr uint16_t kPackagesKeyCapacity = 248;

inline constexpr size_t kLevelRecordSize = 360;
inline constexpr size_t kLevelPackagesAt = 96;
inline constexpr size_t kLevelSceneCountAt = 352;
inline constexpr size_t kLevelSizeAt = 356;

inline constexpr size_t kSceneRecordSize = 396;
inline constexpr size_t kScenePackagesAt = 96;
inline constexpr size_t kSceneGuidAt = 352;
inline constexpr size_t kSceneFlagsAt = 360;
inline constexpr size_t kSceneWidthAt = 364;
inline constexpr size_t kSceneHeightAt = 368;
inline constexpr size_t kSceneWorkAreaAt = 372;
inline constexpr size_t kSceneObjectCountAt = 388;
inline constexpr size_t kSceneSizeAt = 392;

inline constexpr size_t kObjectHeaderSize = 216;
inline constexpr size_t kObjectCtypeAt = 96;
inline constexpr size_t kObjectFlagsAt = 192;
inline constexpr size_t kObjectGuidAt = 196;
inline constexpr size_t kObjectLabelSizeAt = 204;
inline constexpr size_t kObjectTypeAt = 208;
inline constexpr size_t kObjectPropertyCountAt = 212;
inline constexpr size_t kPropertySize = 192;

// Object type codes of the dump.
enum ObjectType : uint32_t {
    kTypeGroup = 1,
    kTypeArea = 2,
    kTypeImage = 3,
    kTypeClip = 4,
    kTypeVideo = 5,
};

inline constexpr size_t kGroupPayloadSize = 8;
inline constexpr size_t kAreaPayloadSize = 24;
inline constexpr size_t kAreaPointSize = 8;
inline constexpr size_t kImagePayloadSize = 132;
inline constexpr size_t kClipPayloadSize = 140;
inline constexpr size_t kVideoPayloadSize = 140;
inline constexpr size_t kColorAt = 96;
inline constexpr size_t kOffsetAt = 104;
inline constexpr size_t kSizeAt = 112;

// Groups nest at most this deep; the recursive object loader relies on it.
inline constexpr uint32_t kMaxGroupDepth = 64;

uint16_t ReadU16(const uint8_t* at);
uint32_t ReadU32(const uint8_t* at);
uint64_t ReadU64(const uint8_t* at);
inline int32_t ReadI32(const uint8_t* at) { return static_cast<int32_t>(ReadU32(at)); }
inline int16_t ReadI16(const uint8_t* at) { return static_cast<int16_t>(ReadU16(at)); }
float ReadF32(const uint8_t* at);

// A stored key string viewed in place (the const operations never write).
inline const zj::core::CKeyString& KeyAt(const uint8_t* at)
{
    return *reinterpret_cast<const zj::core::CKeyString*>(at);
}
inline std::string_view KeyTextAt(const uint8_t* at)
{
    const zj::core::CKeyString& key = KeyAt(at);
    return std::string_view(key.GetText(), key.GetLength());
}

// Red, green, blue, alpha as stored.
struct CStoredColor {
    int16_t r, g, b, a;
};

// The 8-byte header.
class CHeaderView {
public:
    explicit CHeaderView(const uint8_t* at) : m_at(at) {}
    uint32_t Magic() const { return ReadU32(m_at); }
    uint32_t Size() const { return ReadU32(m_at + 4); }

private:
    const uint8_t* m_at;
};

class CLevelRecordView {
public:
    // The level record of the dump that starts at dump.
    static CLevelRecordView OfDump(const uint8_t* dump) { return CLevelRecordView(dump + kHeaderSize); }
    explicit CLevelRecordView(const uint8_t* at) : m_at(at) {}

    const zj::core::CKeyString& Id() const { return KeyAt(m_at); }
    const zj::core::CKeyString& Packages() const { return KeyAt(m_at + kLevelPackagesAt); }
    uint32_t SceneCount() const { return ReadU32(m_at + kLevelSceneCountAt); }
    uint32_t Size() const { return ReadU32(m_at + kLevelSizeAt); }
    const uint8_t* FirstScene() const { return m_at + kLevelRecordSize; }
    const uint8_t* Data() const { return m_at; }

private:
    const uint8_t* m_at;
};

class CSceneRecordView {
public:
    explicit CSceneRecordView(const uint8_t* at) : m_at(at) {}

    const zj::core::CKeyString& Id() const { return KeyAt(m_at); }
    const zj::core::CKeyString& Packages() const { return KeyAt(m_at + kScenePackagesAt); }
    uint64_t Guid() const { return ReadU64(m_at + kSceneGuidAt); }
    uint32_t Flags() const { return ReadU32(m_at + kSceneFlagsAt); }
    int32_t Width() const { return ReadI32(m_at + kSceneWidthAt); }
    int32_t Height() const { return ReadI32(m_at + kSceneHeightAt); }
    // index 0 to 3.
    int32_t WorkArea(size_t index) const { return ReadI32(m_at + kSceneWorkAreaAt + 4 * index); }
    uint32_t ObjectCount() const { return ReadU32(m_at + kSceneObjectCountAt); }
    uint32_t Size() const { return ReadU32(m_at + kSceneSizeAt); }
    const uint8_t* FirstObject() const { return m_at + kSceneRecordSize; }
    const uint8_t* Next() const { return m_at + Size(); }
    const uint8_t* Data() const { return m_at; }

private:
    const uint8_t* m_at;
};

class CObjectRecordView {
public:
    explicit CObjectRecordView(const uint8_t* at) : m_at(at) {}

    const zj::core::CKeyString& Id() const { return KeyAt(m_at); }
    const zj::core::CKeyString& Ctype() const { return KeyAt(m_at + kObjectCtypeAt); }
    uint32_t Flags() const { return ReadU32(m_at + kObjectFlagsAt); }
    uint64_t Guid() const { return ReadU64(m_at + kObjectGuidAt); }
    uint32_t LabelSize() const { return ReadU32(m_at + kObjectLabelSizeAt); }
    uint32_t Type() const { return ReadU32(m_at + kObjectTypeAt); }
    uint32_t PropertyCount() const { return ReadU32(m_at + kObjectPropertyCountAt); }
    const zj::core::CKeyString& PropertyKey(size_t index) const { return KeyAt(Property(index)); }
    const zj::core::CKeyString& PropertyValue(size_t index) const { return KeyAt(Property(index) + kKeySize); }
    // The label text (empty without a label); it ends at its first zero byte.
    const char* Label() const;
    const uint8_t* Payload() const
    {
        return m_at + kObjectHeaderSize + size_t{PropertyCount()} * kPropertySize + LabelSize();
    }
    const uint8_t* Data() const { return m_at; }

private:
    const uint8_t* Property(size_t index) const { return m_at + kObjectHeaderSize + index * kPropertySize; }

    const uint8_t* m_at;
};

class CGroupPayloadView {
public:
    explicit CGroupPayloadView(const uint8_t* at) : m_at(at) {}
    // Bytes from the payload's start to the end of the last child record.
    uint32_t Size() const { return ReadU32(m_at); }
    uint32_t ChildCount() const { return ReadU32(m_at + 4); }
    const uint8_t* FirstChild() const { return m_at + kGroupPayloadSize; }

private:
    const uint8_t* m_at;
};

class CAreaPayloadView {
public:
    explicit CAreaPayloadView(const uint8_t* at) : m_at(at) {}
    float OffsetX() const { return ReadF32(m_at); }
    float OffsetY() const { return ReadF32(m_at + 4); }
    float SizeX() const { return ReadF32(m_at + 8); }
    float SizeY() const { return ReadF32(m_at + 12); }
    float Angle() const { return ReadF32(m_at + 16); }
    uint32_t PointCount() const { return ReadU32(m_at + 20); }
    float PointX(size_t index) const { return ReadF32(m_at + kAreaPayloadSize + index * kAreaPointSize); }
    float PointY(size_t index) const { return ReadF32(m_at + kAreaPayloadSize + index * kAreaPointSize + 4); }

private:
    const uint8_t* m_at;
};

// The fields image, clip and video payloads share.
class CVisualPayloadView {
public:
    explicit CVisualPayloadView(const uint8_t* at) : m_at(at) {}
    // The image, clip or video id.
    const zj::core::CKeyString& AssetId() const { return KeyAt(m_at); }
    CStoredColor Color() const
    {
        return {ReadI16(m_at + kColorAt), ReadI16(m_at + kColorAt + 2), ReadI16(m_at + kColorAt + 4),
                ReadI16(m_at + kColorAt + 6)};
    }
    float OffsetX() const { return ReadF32(m_at + kOffsetAt); }
    float OffsetY() const { return ReadF32(m_at + kOffsetAt + 4); }
    float SizeX() const { return ReadF32(m_at + kSizeAt); }
    float SizeY() const { return ReadF32(m_at + kSizeAt + 4); }

protected:
    const uint8_t* m_at;
};

class CImagePayloadView : public CVisualPayloadView {
public:
    using CVisualPayloadView::CVisualPayloadView;
    float Angle() const { return ReadF32(m_at + 120); }
    uint32_t FlipH() const { return ReadU32(m_at + 124); }
    uint32_t FlipV() const { return ReadU32(m_at + 128); }
};

class CClipPayloadView : public CVisualPayloadView {
public:
    using CVisualPayloadView::CVisualPayloadView;
    float Angle() const { return ReadF32(m_at + 120); }
    uint32_t UseAlpha() const { return ReadU32(m_at + 124); }
    uint32_t Animation() const { return ReadU32(m_at + 128); }
    uint32_t FlipH() const { return ReadU32(m_at + 132); }
    uint32_t FlipV() const { return ReadU32(m_at + 136); }
};

class CVideoPayloadView : public CVisualPayloadView {
public:
    using CVisualPayloadView::CVisualPayloadView;
    uint32_t PlayOnOpening() const { return ReadU32(m_at + 120); }
    uint32_t Loop() const { return ReadU32(m_at + 124); }
    float Angle() const { return ReadF32(m_at + 128); }
    uint32_t FlipH() const { return ReadU32(m_at + 132); }
    uint32_t FlipV() const { return ReadU32(m_at + 136); }
};

// The record after the object record at record, children of a group included; null
// for a type code outside 1 to 5, which has no size.
const uint8_t* NextObjectRecord(const uint8_t* record);

} // namespace qe::dump

namespace qe {

// The 64-bit value of a guid text: 6 bits per character, the first character lowest.
uint64_t GuidTextToBits(std::string_view text);

} // namespace qe
