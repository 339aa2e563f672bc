/*
 * Reads particle settings from XML and supplies the random numbers for particles. ParseParticleXml
 * runs the XML parser, whose callbacks share an SParseState: an element start makes a default
 * parameter set, and attributes then overwrite its fields by name. Texture ids go into fixed-size
 * key strings that carry their own hash. The random generator is separate and keeps one global
 * seed.
 */
#include "engine/graphics/ParticleParams.h"

#include "engine/core/Log.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlParser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zj::graphics {

namespace {

// One state serves all callers of ParticleRandom, so an extra draw anywhere shifts the numbers
// that follow.
uint32_t g_seed = 7;

// Attribute values are read through a buffer of this size, terminator included.
constexpr size_t kValueLimit = 256;

constexpr SParticleColor kWhite{255, 255, 255, 255};

// The state of one parse. While current is null, attributes are skipped; tooLong makes the whole
// parse fail.
struct SParseState {
    std::unique_ptr<SParticleParams> current;
    bool tooLong = false;
};

bool Is(const char* name, size_t length, std::string_view wanted)
{
    return std::string_view(name, length) == wanted;
}

// The value is a decimal number with alpha in the top byte, then red, green and blue; alpha is
// stored last. 4294901760 is 0xFFFF0000 and gives 255, 0, 0, 255. Parsing in 64 bits keeps values
// above the signed 32-bit range intact, and -65536 gives the same colour.
SParticleColor ColorOf(const char* value)
{
    const auto argb = static_cast<uint32_t>(std::strtoll(value, nullptr, 10));
    return {static_cast<int16_t>((argb >> 16) & 0xFF), static_cast<int16_t>((argb >> 8) & 0xFF),
        static_cast<int16_t>(argb & 0xFF), static_cast<int16_t>(argb >> 24)};
}

// Unsigned spellings of negative numbers wrap to the same bits: 4294967295 becomes -1.
int32_t IntegerOf(const char* value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(value, nullptr, 10)));
}

float FloatOf(const char* value)
{
    return std::strtof(value, nullptr);
}

// Only the numbers present are stored: "1 2" sets start and mid, and the other three keep their
// former values.
void ReadRamp(const char* value, SParticleRamp& ramp)
{
    std::sscanf(value, "%f %f %f %f %f", &ramp.start, &ramp.mid, &ramp.end, &ramp.range, &ramp.baseRange);
}

// The floats of the attribute, by name; null for the attributes read otherwise.
float* FloatField(SParticleParams& p, std::string_view name)
{
    struct SEntry {
        std::string_view name;
        size_t offset;
    };
    // FloatField returns a float pointer made from the offset, so only float members may be listed
    // here. The names must match the XML spelling exactly, "emiter_angle" included.
    static constexpr SEntry kFloats[] = {
        {"direction", offsetof(SParticleParams, direction)},
        {"spread", offsetof(SParticleParams, spread)},
        {"start_speed_max", offsetof(SParticleParams, startSpeedMax)},
        {"start_speed_min", offsetof(SParticleParams, startSpeedMin)},
        {"rad_acc_max", offsetof(SParticleParams, radialAccMax)},
        {"rad_acc_min", offsetof(SParticleParams, radialAccMin)},
        {"tang_acc_max", offsetof(SParticleParams, tangentialAccMax)},
        {"tang_acc_min", offsetof(SParticleParams, tangentialAccMin)},
        {"grav_max", offsetof(SParticleParams, gravityMax)},
        {"grav_min", offsetof(SParticleParams, gravityMin)},
        {"wind_max", offsetof(SParticleParams, windMax)},
        {"wind_min", offsetof(SParticleParams, windMin)},
        {"life_time_max", offsetof(SParticleParams, lifeTimeMax)},
        {"life_time_min", offsetof(SParticleParams, lifeTimeMin)},
        {"emission", offsetof(SParticleParams, emission)},
        {"system_life_time", offsetof(SParticleParams, systemLifeTime)},
        {"wind_direction", offsetof(SParticleParams, windDirection)},
        {"emiter_angle", offsetof(SParticleParams, emitterAngle)},
    };
    for (const SEntry& entry : kFloats) {
        if (entry.name == name)
            return reinterpret_cast<float*>(reinterpret_cast<char*>(&p) + entry.offset);
    }
    return nullptr;
}

// The value must end in a zero byte, since the number readers stop there; size is used only for
// tex_id. Names found neither here nor in the float table are ignored.
void ApplyAttribute(SParticleParams& p, std::string_view name, const char* value, size_t size)
{
    if (name == "pos") {
        std::sscanf(value, "%f %f", &p.posX, &p.posY);
    } else if (name == "emiter_size") {
        std::sscanf(value, "%f %f", &p.emitterWidth, &p.emitterHeight);
    } else if (name == "spin") {
        ReadRamp(value, p.spin);
    } else if (name == "size") {
        ReadRamp(value, p.size);
    } else if (name == "start_color") {
        p.startColor = ColorOf(value);
    } else if (name == "mid_color") {
        p.midColor = ColorOf(value);
    } else if (name == "end_color") {
        p.endColor = ColorOf(value);
    } else if (name == "var_color") {
        p.colorRange = ColorOf(value);
    } else if (name == "base_var_color") {
        p.baseColorRange = ColorOf(value);
    } else if (name == "emiter_type") {
        p.emitterType = IntegerOf(value);
    } else if (name == "flags") {
        p.flags = static_cast<uint32_t>(IntegerOf(value));
    } else if (name == "max_life_particles") {
        p.maxParticles = IntegerOf(value);
    } else if (name == "tex_id") {
        p.texId.Assign(value, size);
    } else if (float* field = FloatField(p, name)) {
        *field = FloatOf(value);
    }
}

// An element with another name drops the set built so far, so a result remains only when the last
// element opened is a "particle". A second "particle" starts again from the defaults.
bool OnElementStart(void* userData, zj::core::CXmlElementRecord* records, int depth)
{
    auto* state = static_cast<SParseState*>(userData);
    if (Is(records[depth].name, records[depth].nameLength, "particle"))
        state->current = std::make_unique<SParticleParams>(SParticleParams::MakeDefault());
    else
        state->current.reset();
    return true;
}

bool OnAttribute(void* userData, zj::core::CXmlElementRecord*, int, const char* name, size_t nameLength,
    const char* value, size_t valueLength, bool)
{
    auto* state = static_cast<SParseState*>(userData);
    if (!state->current)
        return true;
    // The limit includes the terminator, so 255 bytes fit and 256 are refused. The flag is kept
    // besides the false return so that ParseParticleXml can reject the set by itself.
    if (valueLength >= kValueLimit) {
        zj::core::GetLog().Write("particle", 2, "value of attribute \"%.*s\" is too long", static_cast<int>(nameLength),
            name);
        state->tooLong = true;
        return false;
    }
    // The copy adds the terminator, so the parser's value need not have one.
    char buffer[kValueLimit];
    std::memcpy(buffer, value, valueLength);
    buffer[valueLength] = 0;
    ApplyAttribute(*state->current, std::string_view(name, nameLength), buffer, valueLength);
    return true;
}

} // namespace

// Stores the text up to its first zero byte, cut to leave room for a terminator. The value must
// not point into this object's own text, which is cleared before the copy.
void SParticleKeyString::Assign(const char* value, size_t size)
{
    if (const void* nul = std::memchr(value, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(nul) - value);
    if (size > kCapacity - 1u) {
        // Utf8CutPoint chooses the cut so that it does not split a multi-byte character.
        size = zj::core::Utf8CutPoint(value, size, kCapacity - 1u);
        zj::core::GetLog().Write("particle", 2, "key string cut to %zu bytes", size);
    }
    std::memset(text, 0, kCapacity);
    std::memcpy(text, value, size);
    length = static_cast<uint16_t>(size);
    capacity = kCapacity;
    hash = 0;
    zero = 0;
    // The hash is computed through a CKeyString pointer, so the layouts of the two types must stay
    // in step. It comes last because text and length must be final.
    reinterpret_cast<zj::core::CKeyString*>(this)->ComputeHash(zj::core::CKeyString::kNarrow);
}

bool SParticleKeyString::IsValid() const
{
    // The length is checked against the capacity first, which keeps the reads of text after it
    // inside the array.
    return capacity == kCapacity && length < kCapacity && std::memchr(text, 0, length) == nullptr &&
        text[length] == 0;
}

// Clears the bytes after the text and computes the hash again. The length must not exceed
// kCapacity, or the cleared size would wrap; IsValid tests this.
void SParticleKeyString::Normalise()
{
    std::memset(text + length, 0, kCapacity - length);
    zero = 0;
    hash = 0;
    reinterpret_cast<zj::core::CKeyString*>(this)->ComputeHash(zj::core::CKeyString::kNarrow);
}

SParticleParams SParticleParams::MakeDefault()
{
    SParticleParams p;
    // Zeroing the whole struct gives the numbers and both key strings their empty state, so a new
    // member must be valid as zero bytes or be set below.
    std::memset(&p, 0, sizeof p);
    // With the capacity set, an empty key string passes IsValid.
    p.assetId.capacity = SParticleKeyString::kCapacity;
    p.texId.capacity = SParticleKeyString::kCapacity;
    p.reserved0 = 0.0001f;
    p.startColor = kWhite;
    p.midColor = kWhite;
    p.endColor = kWhite;
    p.colorRange = kWhite;
    p.baseColorRange = kWhite;
    return p;
}

// Null is returned for null text, a failed parse, an overlong value or when no "particle" set
// remains. The assetId stays empty, as no attribute fills it.
std::unique_ptr<SParticleParams> ParseParticleXml(const char* text, size_t length)
{
    if (text == nullptr)
        return nullptr;
    SParseState state;
    const int parsed = zj::core::ParseXml(text, length, &state, OnElementStart, OnAttribute, nullptr, nullptr, nullptr);
    if (parsed == 0 || state.tooLong)
        return nullptr;
    return std::move(state.current);
}

// Gives a number from 0 to 1, both ends included, from bits 16 to 30 of the seed. From seed 7 the
// product is 117649, whose upper bits give 1, so the result is 1/32767.
float ParticleRandom()
{
    g_seed *= 16807u;
    return static_cast<float>((g_seed >> 16) & 0x7FFF) / 32767.0f;
}

// The same seed repeats the same sequence. Zero must not be used where variation is wanted, as the
// product then stays 0.
void ReseedParticleRandom(uint32_t seed)
{
    g_seed = seed;
}

} // namespace zj::graphics
