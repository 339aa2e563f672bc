#pragma once

// The parameter record of a particle system: read from particle XML, kept by the
// particles factory and stored as it is as the data of packaged particle assets, so the
// struct is its storage layout. It is always copied (memcpy) out of package blocks,
// never viewed in place.
#include "engine/core/KeyString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zj::graphics {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "particle records are stored little-endian");

// A narrow key string of 88 bytes of characters: length, capacity, hash, zero.
struct SParticleKeyString {
    static constexpr uint16_t kCapacity = 88;

    uint16_t length;
    uint16_t capacity;
    uint16_t hash;
    uint16_t zero;
    char text[kCapacity];

    // Only for a key that IsValid accepted (or that this code wrote).
    const zj::core::CKeyString& View() const { return *reinterpret_cast<const zj::core::CKeyString*>(this); }
    bool IsEmpty() const { return length == 0; }
    // Assigns text, cut on a character boundary to the capacity (with a warning), zeroes the
    // tail and computes the hash.
    void Assign(const char* value, size_t size);
    void Assign(const zj::core::CKeyString& key) { Assign(key.GetText(), key.GetLength()); }
    // The length is below the capacity and the terminator inside.
    bool IsValid() const;
    // Zeroes everything after the text and computes the hash, so that the bytes are stable.
    void Normalise();
};

// Four signed 16-bit components r, g, b, a, as CColor stores them.
struct SParticleColor {
    int16_t r;
    int16_t g;
    int16_t b;
    int16_t a;
};

// Five values over a particle's life: start, mid, end, range and base range.
struct SParticleRamp {
    float start;
    float mid;
    float end;
    float range;
    float baseRange;
};

// Flags of SParticleParams::flags.
enum EParticleFlags : uint32_t {
    kParticleAdditive = 1u << 9,
    kParticleEndless = 1u << 11,
    kParticleBurst = 1u << 12,
    kParticleTurnWithMotion = 1u << 13,
    kParticleEmissionStopped = 1u << 15,
    kParticleRandomSpin = 1u << 17,
    kParticleGravityBySize = 1u << 18,
    kParticleGravityDivided = 1u << 19,
    kParticleWind = 1u << 20,
    kParticleWindBySize = 1u << 21,
    kParticleWindDivided = 1u << 22,
    kParticleMoveWithEmitter = 1u << 23,
    kParticleOutline = 1u << 24,
    kParticleRelativeToEmitter = 1u << 25,
};

enum EParticleEmitterType : int32_t {
    kEmitterRectangle = 0,
    kEmitterEllipse = 1,
};

struct SParticleParams {
    static constexpr uint32_t kSize = 384;

    SParticleKeyString assetId;
    float posX;
    float posY;
    float direction;
    float spread;
    float startSpeedMax;
    float startSpeedMin;
    float radialAccMax;
    float radialAccMin;
    float tangentialAccMax;
    float tangentialAccMin;
    float gravityMax;
    float gravityMin;
    float windMax;
    float windMin;
    float lifeTimeMax;
    float lifeTimeMin;
    int32_t maxParticles;
    float emission;
    float reserved0;
    float systemLifeTime;
    uint32_t flags;
    float windDirection;
    int32_t emitterType;
    float emitterWidth;
    float emitterHeight;
    float emitterAngle;
    SParticleRamp spin;
    SParticleRamp size;
    SParticleColor startColor;
    SParticleColor midColor;
    SParticleColor endColor;
    SParticleColor colorRange;
    SParticleColor baseColorRange;
    uint32_t reserved1[2];
    SParticleKeyString texId;

    // The defaults of a record read from XML.
    static SParticleParams MakeDefault();
};

struct SParticleParamsLayout {
    static_assert(sizeof(SParticleKeyString) == 96);
    static_assert(sizeof(SParticleParams) == SParticleParams::kSize);
    static_assert(offsetof(SParticleParams, posX) == 96 && offsetof(SParticleParams, posY) == 100);
    static_assert(offsetof(SParticleParams, direction) == 104 && offsetof(SParticleParams, spread) == 108);
    static_assert(offsetof(SParticleParams, startSpeedMax) == 112 && offsetof(SParticleParams, startSpeedMin) == 116);
    static_assert(offsetof(SParticleParams, radialAccMax) == 120 && offsetof(SParticleParams, radialAccMin) == 124);
    static_assert(offsetof(SParticleParams, tangentialAccMax) == 128);
    static_assert(offsetof(SParticleParams, tangentialAccMin) == 132);
    static_assert(offsetof(SParticleParams, gravityMax) == 136 && offsetof(SParticleParams, gravityMin) == 140);
    static_assert(offsetof(SParticleParams, windMax) == 144 && offsetof(SParticleParams, windMin) == 148);
    static_assert(offsetof(SParticleParams, lifeTimeMax) == 152 && offsetof(SParticleParams, lifeTimeMin) == 156);
    static_assert(offsetof(SParticleParams, maxParticles) == 160 && offsetof(SParticleParams, emission) == 164);
    static_assert(offsetof(SParticleParams, reserved0) == 168 && offsetof(SParticleParams, systemLifeTime) == 172);
    static_assert(offsetof(SParticleParams, flags) == 176 && offsetof(SParticleParams, windDirection) == 180);
    static_assert(offsetof(SParticleParams, emitterType) == 184 && offsetof(SParticleParams, emitterWidth) == 188);
    static_assert(offsetof(SParticleParams, emitterHeight) == 192 && offsetof(SParticleParams, emitterAngle) == 196);
    static_assert(offsetof(SParticleParams, spin) == 200 && offsetof(SParticleParams, size) == 220);
    static_assert(offsetof(SParticleParams, startColor) == 240 && offsetof(SParticleParams, midColor) == 248);
    static_assert(offsetof(SParticleParams, endColor) == 256 && offsetof(SParticleParams, colorRange) == 264);
    static_assert(offsetof(SParticleParams, baseColorRange) == 272 && offsetof(SParticleParams, reserved1) == 280);
    static_assert(offsetof(SParticleParams, texId) == 288);
};

// The record of the document's last element when that element is "particle"; null when
// the text is malformed, holds no element, its last element is something else, or a
// value is 256 bytes or longer.
std::unique_ptr<SParticleParams> ParseParticleXml(const char* text, size_t length);

// The particle systems' own generator (main thread only): the seed starts at 7; a draw
// multiplies it by 16807 and gives ((seed >> 16) & 0x7FFF) / 32767.
float ParticleRandom();
// Tests start the sequence over.
void ReseedParticleRandom(uint32_t seed = 7);

} // namespace zj::graphics
