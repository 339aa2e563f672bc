/*
 * Decodes the numbers of a level dump, steps from one object record to the next and packs guid
 * texts into 64 bits. Numbers are assembled byte by byte, so the host's byte order and alignment
 * do not matter.
 */
#include "qe/LevelDump.h"

#include <cstring>

namespace qe::dump {

uint16_t ReadU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t ReadU32(const uint8_t* at)
{
    // Each byte is widened before its shift, as a high byte of 0x80 or more would not fit a signed
    // int.
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

uint64_t ReadU64(const uint8_t* at)
{
    return static_cast<uint64_t>(ReadU32(at)) | (static_cast<uint64_t>(ReadU32(at + 4)) << 32);
}

float ReadF32(const uint8_t* at)
{
    const uint32_t bits = ReadU32(at);
    float value;
    // Copies the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const char* CObjectRecordView::Label() const
{
    if (LabelSize() == 0)
        return "";
    // The label follows the properties: with two of them it starts at 216 + 2 * 192 = 600.
    return reinterpret_cast<const char*>(m_at + kObjectHeaderSize + size_t{PropertyCount()} * kPropertySize);
}

const uint8_t* NextObjectRecord(const uint8_t* record)
{
    const CObjectRecordView object(record);
    const uint8_t* payload = object.Payload();
    switch (object.Type()) {
    case kTypeGroup:
        // The stored size already covers nested children, so no recursion is needed.
        return payload + CGroupPayloadView(payload).Size();
    case kTypeArea:
        return payload + kAreaPayloadSize + size_t{CAreaPayloadView(payload).PointCount()} * kAreaPointSize;
    case kTypeImage:
        return payload + kImagePayloadSize;
    case kTypeClip:
        return payload + kClipPayloadSize;
    case kTypeVideo:
        return payload + kVideoPayloadSize;
    default:
        return nullptr;
    }
}

} // namespace qe::dump

namespace qe {

namespace {

uint64_t GuidCharacterValue(char c)
{
    // '/' stands just before '0' in ASCII, so '/' gives 0 and '9' gives 10.
    if (c >= '/' && c <= '9')
        return static_cast<uint64_t>(c - '/');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint64_t>(c - 'A' + 11);
    if (c >= 'a' && c <= 'z')
        return static_cast<uint64_t>(c - 'a' + 37);
    return c == '+' ? 63 : 0;
}

} // namespace

uint64_t GuidTextToBits(std::string_view text)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The shift is taken modulo 256, so characters far past the eleventh count again.
        const size_t shift = (6 * i) % 256;
        // The eleventh character lands at shift 60 and keeps only its low four bits.
        if (shift < 64)
            bits |= GuidCharacterValue(text[i]) << shift;
    }
    return bits;
}

} // namespace qe
