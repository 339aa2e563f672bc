// Compiled pixel programs run by the software device's interpreter against the same
// formulas written as plain C++ loops over the same texture: the colorize program and
// the blur with 9 and 169 taps, over a 256 x 256 target. The device runs are "ours",
// the loops the reference.
#include "engine/graphics/BuiltinShaders.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DX9Shader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

constexpr int kSide = 256;
// Laid out as ARGB, the way Channel reads it: alpha 0xFF, red 0xE0, green 0xC0, blue 0xA0. The
// loops multiply by the same colour that the vertices carry.
constexpr std::uint32_t kDiffuse = 0xFFE0C0A0u;

// The device reads these 32 bytes raw, by the format given to SetFVF. Field order and sizes must
// stay in step with that format, and sizeof(SVertex) is the stride in Draw.
struct SVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

// Each channel steps by its own factor and wraps at 256, so neighbouring texels differ. Texel 1
// has alpha 37, red 11, green 5 and blue 23, which is 0x250B0517. Device and loops both call this,
// so their input is the same.
std::vector<std::uint32_t> Texels()
{
    std::vector<std::uint32_t> texels(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i)
        texels[i] = static_cast<std::uint32_t>((i * 37) & 0xFF) << 24 | static_cast<std::uint32_t>((i * 11) & 0xFF) << 16 |
            static_cast<std::uint32_t>((i * 5) & 0xFF) << 8 | static_cast<std::uint32_t>((i * 23) & 0xFF);
    return texels;
}

// Returns n * n triples of x offset, y offset and weight, the offsets in whole texels. For n = 3
// they run from -1 to 1 with weight 1/9, for n = 13 from -6 to 6 with weight 1/169. The weights
// add up to 1, so the blur keeps the overall brightness. An even n would put the window off
// centre.
std::vector<float> Taps(int n)
{
    std::vector<float> taps;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            taps.insert(taps.end(), {static_cast<float>(i - n / 2), static_cast<float>(j - n / 2), 1.0f / (n * n)});
    return taps;
}

// The device with the texture bound and the program of id compiled and bound.
class CProgramDevice {
public:
    // Each early return leaves m_table null, which is what Ready tests. Callers must check it
    // before Set, which uses the table unconditionally.
    explicit CProgramDevice(const char* id)
    {
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        // The target has the size of the texture, so one draw shades 65,536 pixels, as many as the
        // loops compute.
        p.BackBufferWidth = kSide;
        p.BackBufferHeight = kSide;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        const HWND window = reinterpret_cast<HWND>(std::uintptr_t{1});
        if (!m_d3d || FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device)))
            return;
        IDirect3DTexture9* texture = nullptr;
        m_device->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DLOCKED_RECT locked{};
        const std::vector<std::uint32_t> texels = Texels();
        texture->LockRect(0, &locked, nullptr, 0);
        // Copied row by row because the locked pitch may be larger than the 1,024 bytes of a row.
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * kSide], kSide * 4);
        texture->UnlockRect(0);
        m_device->SetTexture(0, texture);
        // The device holds its own reference to a bound texture, so the local one can go. The
        // shader below is handled the same way.
        texture->Release();
        m_device->SetFVF(0x1C4);
        // With culling off, the winding of the two triangles in Draw does not matter.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Blur taps that fall outside the texture repeat the edge texel, which the reference does
        // with std::clamp.
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const zj::graphics::CShaderSource* source = zj::graphics::FindBuiltinShaderSource(id);
        ID3DXBuffer* code = nullptr;
        if (D3DXCompileShader(source->fragmentSource.data(), static_cast<UINT>(source->fragmentSource.size()), nullptr,
                nullptr, "main", source->fragmentVersion.c_str(), 0, &code, nullptr, &m_table) != S_OK)
            return;
        IDirect3DPixelShader9* shader = nullptr;
        m_device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
        code->Release();
        m_device->SetPixelShader(shader);
        shader->Release();
    }

    // The program and texture are unbound first, so the device drops its references to them before
    // it is released. The null tests cover a constructor that returned early.
    ~CProgramDevice()
    {
        if (m_device) {
            m_device->SetPixelShader(nullptr);
            m_device->SetTexture(0, nullptr);
            m_device->Release();
        }
        if (m_table)
            m_table->Release();
        if (m_d3d)
            m_d3d->Release();
    }

    bool Ready() const { return m_table != nullptr; }

    // The count passed on is in floats, not in registers or taps: 169 taps make 507 values.
    void Set(const char* name, const std::vector<float>& values)
    {
        m_table->SetFloatArray(m_device, m_table->GetConstantByName(nullptr, name), values.data(), static_cast<UINT>(values.size()));
    }

    void Draw()
    {
        // Direct3D 9 puts pixel centres on whole coordinates. A quad from -0.5 to 255.5 therefore
        // covers exactly 256 pixels, and pixel x samples u = (x + 0.5) / 256, the centre of texel
        // x. Without the half-pixel shift the samples would fall between texels and no longer
        // match the loops.
        const float e = kSide - 0.5f;
        const SVertex a{-0.5f, -0.5f, 0, 1, kDiffuse, 0, 0, 0}, b{e, -0.5f, 0, 1, kDiffuse, 0, 1, 0},
            c{-0.5f, e, 0, 1, kDiffuse, 0, 0, 1}, d{e, e, 0, 1, kDiffuse, 0, 1, 1};
        const SVertex quad[6] = {a, b, c, c, b, d};
        m_device->BeginScene();
        // The 2 counts triangles, not vertices; the six vertices repeat b and c along the shared
        // diagonal.
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SVertex));
        m_device->EndScene();
    }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    ID3DXConstantTable* m_table = nullptr;
};

float Channel(std::uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

std::uint32_t Pack(const float (&c)[4])
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

void ColorizeOurs(benchmark::State& state)
{
    CProgramDevice device(zj::graphics::kColorizeShaderId);
    if (!device.Ready()) {
        state.SkipWithError("compile failed");
        return;
    }
    // Set once before the timing, because shader constants stay on the device from draw to draw.
    // The values must equal those of blend in ColorizeReference.
    device.Set("blend_color", {0.2f, 0.9f, 0.5f, 0.8f});
    for (auto _ : state)
        device.Draw();
}

void ColorizeReference(benchmark::State& state)
{
    const std::vector<std::uint32_t> texels = Texels();
    std::vector<std::uint32_t> target(texels.size());
    const float blend[4] = {0.2f, 0.9f, 0.5f, 0.8f};
    const float ca = Channel(kDiffuse, 24);
    for (auto _ : state) {
        for (size_t i = 0; i < texels.size(); ++i) {
            // Only the two alphas enter the result; the texture's own colours are ignored. Texel 1
            // has alpha 37 and the diffuse alpha is 1, so its green becomes 37 * 0.9 = 33.3,
            // stored as 33.
            const float a = Channel(texels[i], 24) * ca;
            const float out[4] = {a * blend[0], a * blend[1], a * blend[2], a * blend[3]};
            target[i] = Pack(out);
        }
        benchmark::DoNotOptimize(target.data());
    }
}

void BlurOurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CProgramDevice device(zj::graphics::kBlurShaderId);
    if (!device.Ready()) {
        state.SkipWithError("compile failed");
        return;
    }
    // The program gets the taps, their number (9 or 169) and the size of one texel in texture
    // coordinates, 1/256, which scales the whole-texel offsets.
    device.Set("weights", Taps(n));
    device.Set("size", {static_cast<float>(n * n)});
    device.Set("tex_scale", {1.0f / kSide, 1.0f / kSide});
    for (auto _ : state)
        device.Draw();
}

void BlurReference(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::uint32_t> texels = Texels();
    const std::vector<float> taps = Taps(n);
    std::vector<std::uint32_t> target(texels.size());
    const float c[4] = {Channel(kDiffuse, 16), Channel(kDiffuse, 8), Channel(kDiffuse, 0), Channel(kDiffuse, 24)};
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                float sum[4] = {0, 0, 0, 0};
                for (size_t t = 0; t < taps.size(); t += 3) {
                    // The offsets are whole numbers, so the cast loses nothing. At x = 0 an offset
                    // of -6 is clamped to column 0.
                    const int sx = std::clamp(x + static_cast<int>(taps[t]), 0, kSide - 1);
                    const int sy = std::clamp(y + static_cast<int>(taps[t + 1]), 0, kSide - 1);
                    const std::uint32_t texel = texels[sy * kSide + sx];
                    sum[0] += Channel(texel, 16) * taps[t + 2];
                    sum[1] += Channel(texel, 8) * taps[t + 2];
                    sum[2] += Channel(texel, 0) * taps[t + 2];
                    sum[3] += Channel(texel, 24) * taps[t + 2];
                }
                // The vertex colour is the same for every tap, so it is applied once to the
                // finished sum.
                const float out[4] = {sum[0] * c[0], sum[1] * c[1], sum[2] * c[2], sum[3] * c[3]};
                target[y * kSide + x] = Pack(out);
            }
        benchmark::DoNotOptimize(target.data());
    }
}

BENCHMARK(ColorizeReference)->Name("Colorize/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ColorizeOurs)->Name("Colorize/ours")->Unit(benchmark::kMillisecond);
// The argument is the side of the tap square, not the tap count: 3 gives 9 taps and 13 gives 169.
BENCHMARK(BlurReference)->Name("Blur/reference")->Arg(3)->Arg(13)->Unit(benchmark::kMillisecond);
BENCHMARK(BlurOurs)->Name("Blur/ours")->Arg(3)->Arg(13)->Unit(benchmark::kMillisecond);

} // namespace
