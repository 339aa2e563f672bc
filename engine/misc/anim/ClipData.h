#pragma once

// Binary clip data: the flat form of a "Clip" asset, a header followed by object records
// back to back and a u32 0. The block is also the packaged form, so these structs are
// its storage layout; they are views into an owned, 4-aligned buffer that
// ValidateClipData accepted.
#include "engine/core/KeyString.h"

#include <cstddef>
#include <cstdint>

namespace zj::graphics {
class CColor;
}

namespace zj::misc::anim {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "clip data is viewed in place as little-endian");

// A narrow key string record of N bytes of characters: length, capacity N, hash, zero.
template <size_t N>
struct ClipKeyStringRecord {
    uint16_t length;
    uint16_t capacity;
    uint16_t hash;
    uint16_t zero;
    char text[N];

    // The record as the engine's key string; it is never written through this view.
    const zj::core::CKeyString& View() const { return *reinterpret_cast<const zj::core::CKeyString*>(this); }
    bool IsEmpty() const { return length == 0; }
};

using ClipKeyString = ClipKeyStringRecord<88>;
using ClipTextKeyString = ClipKeyStringRecord<56>;

// Four signed 16-bit components r, g, b, a, as zj::graphics::CColor stores them.
struct ClipColor {
    int16_t r;
    int16_t g;
    int16_t b;
    int16_t a;

    zj::graphics::CColor ToColor() const;
    static ClipColor FromColor(const zj::graphics::CColor& color);
};

struct ClipDataHeader {
    uint32_t totalSize; // header and terminator included
    uint32_t flags;     // bit 0: "absolute_transform"
    float x;
    float y;
    float w;
    float h;
};

constexpr uint32_t kClipFlagAbsoluteTransform = 1;

enum ClipObjectKind : uint32_t {
    kClipKindPath = 1,
    kClipKindImage = 2,
    kClipKindParticle = 3,
    kClipKindClip = 4,
    kClipKindText = 5,
};

// The common part of every object record.
struct ClipObjectRecord {
    uint32_t size; // fixed size of the kind plus its entries
    uint32_t kind;
    ClipKeyString id;
    float position[2];
    float corners[8];
    float angle;
    ClipColor color;
    int32_t flip;
    int32_t userFlags;
    int32_t playMode;
    int32_t direction;
    ClipKeyString path;
    uint8_t snap;
    uint8_t additive;
    uint8_t visible;
    uint8_t keypointCount;
    uint8_t soundPointCount;
    uint8_t markerCount;
    uint8_t zero[2];
};

struct ClipPathRecord {
    ClipObjectRecord common;
    uint8_t closed;
    uint8_t pointCount;
    uint8_t zero[2];
};

struct ClipImageRecord {
    ClipObjectRecord common;
    ClipKeyString imageId;
};

struct ClipParticleRecord {
    ClipObjectRecord common;
    ClipKeyString particleId;
    int32_t advanceTime;
    uint8_t fixedEmitter;
    uint8_t scale;
    uint8_t zero[2];
};

struct ClipNestedClipRecord {
    ClipObjectRecord common;
    ClipKeyString clipId;
};

struct ClipTextRecord {
    ClipObjectRecord common;
    ClipKeyString font;
    int32_t textFlags;
    float bounds[4];
    ClipKeyString background;
    ClipColor backgroundColor;
    float insets[4];
    ClipTextKeyString text;
};

struct ClipKeypoint {
    int32_t time; // ms
    float x;
    float y;
    float pathParameter;
    float corners[8];
    float angle;
    ClipColor color;
    int32_t flip;
    int32_t controlFlags;
    uint8_t interpolate;
    uint8_t zero[3];
};

// A sound point or a marker: fires at the keypoint of that time.
struct ClipTimedId {
    int32_t time;
    ClipKeyString id;
};
using ClipSoundPoint = ClipTimedId;
using ClipMarker = ClipTimedId;

struct ClipPathPointRecord {
    float p1[2];
    float p2[2];
    float anchor[2];
};

constexpr uint32_t kClipHeaderSize = 24;
constexpr uint32_t kClipTerminatorSize = 4;
constexpr uint32_t kClipMinimumSize = kClipHeaderSize + kClipTerminatorSize;
constexpr uint32_t kClipMaxEntries = 255;

// The fixed size of a kind's record, 0 for an unknown kind.
uint32_t ClipRecordFixedSize(uint32_t kind);

// The record's first keypoint: after its fixed size and, for a path, its path points.
const ClipKeypoint* GetClipRecordKeypoints(const ClipObjectRecord* record);
ClipKeypoint* GetClipRecordKeypoints(ClipObjectRecord* record);
// Sound points follow the keypoints, markers the sound points.
const ClipSoundPoint* GetClipRecordSoundPoints(const ClipObjectRecord* record);
const ClipMarker* GetClipRecordMarkers(const ClipObjectRecord* record);
// The path points of a path record.
const ClipPathPointRecord* GetClipRecordPathPoints(const ClipPathRecord* record);

// The first record after the header, the record after record; null at the terminator.
// Only for validated data.
const ClipObjectRecord* FirstClipRecord(const ClipDataHeader* header);
const ClipObjectRecord* NextClipRecord(const ClipObjectRecord* record);

// Checks size bytes at data (4-aligned) as clip data: the header's total within the
// block, every record's kind, fixed size, entry counts and bounds, every key string, and
// the terminator at the end of the total. Reads nothing outside the block.
bool ValidateClipData(const void* data, size_t size);

// Layout checks: the offsets are those of the storage format.
struct ClipLayout {
    static_assert(sizeof(ClipKeyString) == 96 && sizeof(ClipTextKeyString) == 64);
    static_assert(sizeof(ClipDataHeader) == 24);
    static_assert(offsetof(ClipDataHeader, flags) == 4 && offsetof(ClipDataHeader, h) == 20);
    static_assert(sizeof(ClipObjectRecord) == 276);
    static_assert(offsetof(ClipObjectRecord, id) == 8);
    static_assert(offsetof(ClipObjectRecord, position) == 104);
    static_assert(offsetof(ClipObjectRecord, corners) == 112);
    static_assert(offsetof(ClipObjectRecord, angle) == 144);
    static_assert(offsetof(ClipObjectRecord, color) == 148);
    static_assert(offsetof(ClipObjectRecord, flip) == 156);
    static_assert(offsetof(ClipObjectRecord, userFlags) == 160);
    static_assert(offsetof(ClipObjectRecord, playMode) == 164);
    static_assert(offsetof(ClipObjectRecord, direction) == 168);
    static_assert(offsetof(ClipObjectRecord, path) == 172);
    static_assert(offsetof(ClipObjectRecord, snap) == 268);
    static_assert(offsetof(ClipObjectRecord, additive) == 269);
    static_assert(offsetof(ClipObjectRecord, visible) == 270);
    static_assert(offsetof(ClipObjectRecord, keypointCount) == 271);
    static_assert(offsetof(ClipObjectRecord, soundPointCount) == 272);
    static_assert(offsetof(ClipObjectRecord, markerCount) == 273);
    static_assert(sizeof(ClipPathRecord) == 280 && offsetof(ClipPathRecord, closed) == 276);
    static_assert(offsetof(ClipPathRecord, pointCount) == 277);
    static_assert(sizeof(ClipImageRecord) == 372 && offsetof(ClipImageRecord, imageId) == 276);
    static_assert(sizeof(ClipParticleRecord) == 380 && offsetof(ClipParticleRecord, particleId) == 276);
    static_assert(offsetof(ClipParticleRecord, advanceTime) == 372);
    static_assert(offsetof(ClipParticleRecord, fixedEmitter) == 376 && offsetof(ClipParticleRecord, scale) == 377);
    static_assert(sizeof(ClipNestedClipRecord) == 372 && offsetof(ClipNestedClipRecord, clipId) == 276);
    static_assert(sizeof(ClipTextRecord) == 576);
    static_assert(offsetof(ClipTextRecord, font) == 276 && offsetof(ClipTextRecord, textFlags) == 372);
    static_assert(offsetof(ClipTextRecord, bounds) == 376 && offsetof(ClipTextRecord, background) == 392);
    static_assert(offsetof(ClipTextRecord, backgroundColor) == 488 && offsetof(ClipTextRecord, insets) == 496);
    static_assert(offsetof(ClipTextRecord, text) == 512);
    static_assert(sizeof(ClipKeypoint) == 72);
    static_assert(offsetof(ClipKeypoint, pathParameter) == 12 && offsetof(ClipKeypoint, corners) == 16);
    static_assert(offsetof(ClipKeypoint, angle) == 48 && offsetof(ClipKeypoint, color) == 52);
    static_assert(offsetof(ClipKeypoint, flip) == 60 && offsetof(ClipKeypoint, controlFlags) == 64);
    static_assert(offsetof(ClipKeypoint, interpolate) == 68);
    static_assert(sizeof(ClipTimedId) == 100 && offsetof(ClipTimedId, id) == 4);
    static_assert(sizeof(ClipPathPointRecord) == 24 && offsetof(ClipPathPointRecord, anchor) == 16);
    static_assert(alignof(ClipObjectRecord) <= 4 && alignof(ClipKeypoint) <= 4);
};

} // namespace zj::misc::anim
