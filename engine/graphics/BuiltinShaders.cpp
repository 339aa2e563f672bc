/*
 * Holds the HLSL text of the effect programs and hands it out as source records looked up by id.
 * Nothing is compiled here: a record carries the text, the entry point main and the pixel shader
 * profile. The records are built together on the first lookup, and later lookups return pointers
 * to the same objects.
 */
#include "engine/graphics/BuiltinShaders.h"

#include <cstring>
#include <iterator>

namespace zj::graphics {
namespace {

// In every program s0 is the drawn texture, tex its coordinate and c the vertex colour.
constexpr const char kBlur[] = R"(
sampler2D tex_sampler : register(s0);
float3 weights[169];
int size;
float2 tex_scale;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < size; i++)
        sum += tex2D(tex_sampler, tex + weights[i].xy * tex_scale) * weights[i].z;
    return sum * c;
}
)";

// Only the alpha of the tinted texture counts; its colours are dropped and the shape is filled
// with blend_color, scaled in all four channels by that alpha.
constexpr const char kColorize[] = R"(
sampler2D tex_sampler : register(s0);
float4 blend_color;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 s = tex2D(tex_sampler, tex) * c;
    return s.a * blend_color;
}
)";

// The grey is the plain mean of red, green and blue after the vertex tint: (0.9, 0.3, 0.3) becomes
// 0.5. Alpha passes by the mean and is scaled by blend_color.a only.
constexpr const char kGrayscale[] = R"(
sampler2D tex_sampler : register(s0);
float4 blend_color;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 s = tex2D(tex_sampler, tex) * c;
    float g = dot(s, float4(1.0 / 3, 1.0 / 3, 1.0 / 3, 0));
    return float4(g, g, g, s.a) * blend_color;
}
)";

// Pixels above the threshold keep their colour; the others take the outline colour
// with the blurred alpha around them.
constexpr const char kOutline[] = R"(
sampler2D tex_sampler : register(s0);
float3 weights[169];
int size;
float2 tex_scale;
float4 outline_color;
float threshold;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 p = tex2D(tex_sampler, tex);
    if (p.a > threshold)
        return p * c;
    float a = 0;
    for (int i = 0; i < size; i++)
        a += tex2D(tex_sampler, tex + weights[i].xy * tex_scale).a * weights[i].z;
    return outline_color * float4(1, 1, 1, a);
}
)";

// mask_view maps window pixels to the mask's texture coordinates.
constexpr const char kMask[] = R"(
sampler2D tex_sampler : register(s0);
sampler2D mask_sampler : register(s1);
float3x3 mask_view;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0, float2 pos : VPOS) : COLOR
{
    float3 m = mul(float3(pos.x, pos.y, 1), mask_view);
    float4 r = tex2D(tex_sampler, tex) * c;
    r.a *= tex2D(mask_sampler, m.xy).a;
    return r;
}
)";

// Moves each channel away from the grey mean g by its saturation factor: 0 keeps the channel and
// -1 turns it into g. The formula covers alpha too, so saturation.a must be 0 for alpha to stay as
// it is.
constexpr const char kSaturation[] = R"(
sampler2D tex_sampler : register(s0);
float4 blend_color;
float4 saturation;

float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 s = tex2D(tex_sampler, tex) * c;
    float g = dot(s, float4(1.0 / 3, 1.0 / 3, 1.0 / 3, 0));
    float4 d = s + (s - g) * saturation;
    return d * blend_color;
}
)";

CShaderSource MakeRecord(const char* text, const char* profile)
{
    CShaderSource source;
    source.fragmentSource = text;
    source.fragmentEntry = "main";
    source.fragmentVersion = profile;
    return source;
}

} // namespace

const CShaderSource* FindBuiltinShaderSource(const char* id)
{
    // Matched to records by index, so a new program must take the same place in both arrays.
    static const char* const kIds[] = {kBlurShaderId, kColorizeShaderId, kGrayscaleShaderId, kOutlineShaderId,
        kMaskShaderId, kSaturationShaderId};
    // The weights array needs more constants than ps_2_0 offers, and VPOS exists only from ps_3_0
    // on, hence the higher profile for blur, outline and mask.
    static const CShaderSource records[] = {
        MakeRecord(kBlur, "ps_3_0"), MakeRecord(kColorize, "ps_2_0"), MakeRecord(kGrayscale, "ps_2_0"),
        MakeRecord(kOutline, "ps_3_0"), MakeRecord(kMask, "ps_3_0"), MakeRecord(kSaturation, "ps_2_0")};
    // strcmp must not be given a null pointer.
    if (id == nullptr)
        return nullptr;
    for (size_t i = 0; i < std::size(kIds); ++i)
        if (std::strcmp(kIds[i], id) == 0)
            return &records[i];
    return nullptr;
}

} // namespace zj::graphics
