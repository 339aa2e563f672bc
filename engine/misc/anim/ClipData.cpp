/*
 * Checks a flat block of clip data and finds the parts of its records by pointer arithmetic,
 * without copying them. ValidateClipData has to accept a block before the accessors may be used on
 * it, since they follow the stored sizes and counts without checking them. A record's fixed size
 * and its entry counts place its path points, keypoints, sound points and markers in that order,
 * and the check derives the record's expected size from the same numbers. FirstClipRecord and
 * NextClipRecord then step from size field to size field until they meet the zero terminator.
 */
#include "engine/misc/anim/ClipData.h"

#include "engine/core/Color.h"

#include <cstring>

namespace zj::misc::anim {

namespace {

constexpr uint32_t kPathPointSize = sizeof(ClipPathPointRecord);
constexpr uint32_t kKeypointSize = sizeof(ClipKeypoint);
constexpr uint32_t kTimedIdSize = sizeof(ClipTimedId);

const unsigned char* Bytes(const ClipObjectRecord* record) { return reinterpret_cast<const unsigned char*>(record); }

// The count lies past the common part, so it is read for path records alone; other kinds have no
// path points.
uint32_t PathPointCount(const ClipObjectRecord* record)
{
    return record->kind == kClipKindPath ? reinterpret_cast<const ClipPathRecord*>(record)->pointCount : 0;
}

// A path with 3 points has its keypoints at 280 + 3 * 24 = 352; an image has them right after its
// fixed 372 bytes.
uint32_t KeypointOffset(const ClipObjectRecord* record)
{
    return ClipRecordFixedSize(record->kind) + kPathPointSize * PathPointCount(record);
}

// The fresh hash of a key, ignoring what is stored.
template <size_t N>
uint16_t FreshHash(const ClipKeyStringRecord<N>& key)
{
    ClipKeyStringRecord<N> copy = key;
    // 0 stands for not computed, so the stored hash cannot be returned in place of a new one.
    // Working on a copy leaves the record unwritten.
    copy.hash = 0;
    return copy.View().GetHashOrCompute(zj::core::CKeyString::kNarrow);
}

// Its own capacity, a length below it, no NUL inside the text, zeros from the terminator
// on, and a hash that is 0 (not computed) or right.
template <size_t N>
bool IsValidKey(const ClipKeyStringRecord<N>& key)
{
    // With N = 88 the longest text is 87 characters, which leaves room for the terminator and
    // keeps the scans below inside text.
    if (key.capacity != N || key.length >= N || key.zero != 0)
        return false;
    if (std::memchr(key.text, 0, key.length) != nullptr)
        return false;
    for (size_t i = key.length; i < N; ++i) {
        if (key.text[i] != 0)
            return false;
    }
    // The hash comes last because computing it views the record as a key string, which needs the
    // length and terminator checked above.
    return key.hash == 0 || key.hash == FreshHash(key);
}

// The kind's own key strings.
bool ValidTail(const ClipObjectRecord* record)
{
    switch (record->kind) {
    case kClipKindImage:
        return IsValidKey(reinterpret_cast<const ClipImageRecord*>(record)->imageId);
    case kClipKindParticle:
        return IsValidKey(reinterpret_cast<const ClipParticleRecord*>(record)->particleId);
    case kClipKindClip:
        return IsValidKey(reinterpret_cast<const ClipNestedClipRecord*>(record)->clipId);
    case kClipKindText: {
        const auto* text = reinterpret_cast<const ClipTextRecord*>(record);
        return IsValidKey(text->font) && IsValidKey(text->background) && IsValidKey(text->text);
    }
    default:
        return true;
    }
}

// One record of available bytes (at least its size field) at record.
bool ValidRecord(const ClipObjectRecord* record, uint32_t available)
{
    const uint32_t size = record->size;
    const uint32_t fixed = ClipRecordFixedSize(record->kind);
    // The fixed part must fit before the counts are used, as a path's pointCount lies beyond the
    // common record.
    if (fixed == 0 || size < fixed || size > available || available < fixed)
        return false;
    // The size must match exactly: an image with 2 keypoints, 1 sound point and no markers takes
    // 372 + 2 * 72 + 100 = 616 bytes.
    const uint64_t expected = uint64_t{fixed} + uint64_t{kPathPointSize} * PathPointCount(record)
        + uint64_t{kKeypointSize} * record->keypointCount
        + uint64_t{kTimedIdSize} * (uint32_t{record->soundPointCount} + record->markerCount);
    if (expected != size)
        return false;
    if (!IsValidKey(record->id) || !IsValidKey(record->path) || !ValidTail(record))
        return false;
    // Markers follow the sound points and share their type, so one loop covers both lists.
    const ClipSoundPoint* entries = GetClipRecordSoundPoints(record);
    const uint32_t count = uint32_t{record->soundPointCount} + record->markerCount;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsValidKey(entries[i].id))
            return false;
    }
    return true;
}

} // namespace

ClipColor ClipColor::FromColor(const zj::graphics::CColor& color) { return {color.r, color.g, color.b, color.a}; }

zj::graphics::CColor ClipColor::ToColor() const
{
    zj::graphics::CColor color(0);
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

// The 0 for an unknown kind makes ValidRecord reject the record.
uint32_t ClipRecordFixedSize(uint32_t kind)
{
    switch (kind) {
    case kClipKindPath:
        return sizeof(ClipPathRecord);
    case kClipKindImage:
        return sizeof(ClipImageRecord);
    case kClipKindParticle:
        return sizeof(ClipParticleRecord);
    case kClipKindClip:
        return sizeof(ClipNestedClipRecord);
    case kClipKindText:
        return sizeof(ClipTextRecord);
    default:
        return 0;
    }
}

const ClipKeypoint* GetClipRecordKeypoints(const ClipObjectRecord* record)
{
    return reinterpret_cast<const ClipKeypoint*>(Bytes(record) + KeypointOffset(record));
}

ClipKeypoint* GetClipRecordKeypoints(ClipObjectRecord* record)
{
    return const_cast<ClipKeypoint*>(GetClipRecordKeypoints(static_cast<const ClipObjectRecord*>(record)));
}

// For an image with 2 keypoints this is offset 372 + 2 * 72 = 516.
const ClipSoundPoint* GetClipRecordSoundPoints(const ClipObjectRecord* record)
{
    return reinterpret_cast<const ClipSoundPoint*>(
        Bytes(record) + KeypointOffset(record) + kKeypointSize * record->keypointCount);
}

const ClipMarker* GetClipRecordMarkers(const ClipObjectRecord* record)
{
    return GetClipRecordSoundPoints(record) + record->soundPointCount;
}

const ClipPathPointRecord* GetClipRecordPathPoints(const ClipPathRecord* record)
{
    return reinterpret_cast<const ClipPathPointRecord*>(record + 1);
}

const ClipObjectRecord* FirstClipRecord(const ClipDataHeader* header)
{
    const auto* first = reinterpret_cast<const ClipObjectRecord*>(header + 1);
    // A clip without objects has its terminator directly after the header.
    return first->size == 0 ? nullptr : first;
}

const ClipObjectRecord* NextClipRecord(const ClipObjectRecord* record)
{
    const auto* next = reinterpret_cast<const ClipObjectRecord*>(Bytes(record) + record->size);
    return next->size == 0 ? nullptr : next;
}

bool ValidateClipData(const void* data, size_t size)
{
    if (data == nullptr || reinterpret_cast<uintptr_t>(data) % 4 != 0 || size < kClipMinimumSize)
        return false;
    const auto* header = static_cast<const ClipDataHeader*>(data);
    const uint32_t total = header->totalSize;
    // The total may be smaller than the block; bytes after it are not looked at.
    if (total < kClipMinimumSize || total > size || total % 4 != 0)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t offset = kClipHeaderSize;
    // Every record leaves room for the terminator before the total.
    while (offset + kClipTerminatorSize <= total) {
        const auto* record = reinterpret_cast<const ClipObjectRecord*>(bytes + offset);
        // A zero size ends the list, and is accepted only in the last 4 bytes of the total. The
        // smallest valid block is 28 bytes, with its terminator at offset 24.
        if (record->size == 0)
            return offset + kClipTerminatorSize == total;
        const uint32_t available = total - kClipTerminatorSize - offset;
        if (available < sizeof(ClipObjectRecord) || !ValidRecord(record, available))
            return false;
        // An accepted record is at least its fixed size, so the walk advances, and it ends no
        // later than total - 4, so the next size field can be read. All fixed and entry sizes are
        // multiples of 4, which keeps the records aligned.
        offset += record->size;
    }
    return false;
}

} // namespace zj::misc::anim
