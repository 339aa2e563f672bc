// Frames captured from a device, read back and replayed on another: the replay draws the
// same pixels, and damaged files are refused with a message.
#include "platform/d3d9/testing/FrameCapture.h"
#include "platform/d3d9/testing/FrameReplayer.h"

#include "platform/d3d9/BandExecutor.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/TestControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using platform::d3d9test::SCaptureVertex;
namespace cap = platform::d3d9::capture;

// Draws a small scene on a software device, has its second frame captured as bytes and checks what
// can be done with them. CaptureScene makes the bytes, ReadFrameCapture parses them into an
// SFrameCapture, and a CFrameReplayer draws that on a second device, whose pixels must equal the
// first one's back buffer. The same bytes feed the test that splits the drawing into bands and the
// tests that damage them. The band executor is set by a free function and not per device, so
// TearDown resets it for the next test.
constexpr UINT kWidth = 96;
constexpr UINT kHeight = 64;

// A device of its own; the frame before the captured one leaves pixels the capture must
// start from.
class CFrameCaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(d3d9test::CreateHeadlessDevice(kWidth, kHeight, D3DFMT_X8R8G8B8, &m_d3d, &m_device), D3D_OK);
        ASSERT_EQ(m_device->GetRenderTarget(0, &m_backBuffer), D3D_OK);
    }

    // Runs even when an ASSERT in SetUp failed, so each pointer may still be null. The sprite and
    // the texture target are unbound first, then the objects are released with the device and the
    // Direct3D object last, after the resources made from them.
    void TearDown() override
    {
        if (m_device) {
            m_device->SetTexture(0, nullptr);
            if (m_backBuffer)
                m_device->SetRenderTarget(0, m_backBuffer);
        }
        for (IUnknown* object : std::vector<IUnknown*>{m_sprite, m_targetSurface, m_target, m_backBuffer, m_device, m_d3d}) {
            if (object)
                object->Release();
        }
        d3d9test::RestoreDefaults();
        d3d9::SetBandExecutor(nullptr, 1);
    }

    // The caller owns the returned reference. Alpha rises by 16 per column and red by 30 per row,
    // so a shifted or flipped sample changes the colour: texel (0, 0) is 0x00004080, texel (15, 7)
    // is 0xF0D24080.
    IDirect3DTexture9* MakeSprite()
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 8; ++y) {
            // Rows are stepped by Pitch, which may be larger than the 64 bytes of 16 texels.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 16; ++x)
                row[x] = (static_cast<std::uint32_t>(x * 16) << 24) | (static_cast<std::uint32_t>(y * 30) << 16) | 0x4080u;
        }
        texture->UnlockRect(0);
        return texture;
    }

    // Needs an open scene and the capture vertex format already set. The corners go top left, top
    // right, bottom left, bottom right, the order in which a strip of two triangles fills the
    // rectangle; the texture is stretched once across it.
    void Quad(float x0, float y0, float x1, float y1, std::uint32_t colour)
    {
        const SCaptureVertex v[4] = {{x0, y0, 0, 1, colour, 0, 0, 0}, {x1, y0, 0, 1, colour, 0, 1, 0},
            {x0, y1, 0, 1, colour, 0, 0, 1}, {x1, y1, 0, 1, colour, 0, 1, 1}};
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SCaptureVertex));
    }

    // A background, then a frame of sprites with separate alpha factors, a texture target
    // drawn additively and a shaded triangle, the last frame captured.
    std::vector<std::uint8_t> CaptureScene()
    {
        m_sprite = MakeSprite();
        EXPECT_EQ(m_device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_target, nullptr),
            D3D_OK);
        m_target->GetSurfaceLevel(0, &m_targetSurface);
        IDirect3DDevice9* d = m_device;
        // Set before both frames; the captured frame never sets the vertex format again.
        d->SetFVF(cap::kVertexFvf);
        d->BeginScene();
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 0, 0);
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);

        // Asked for between two presents, so the capture holds the whole next frame and nothing of
        // the background clear above.
        EXPECT_EQ(d3d9test::CaptureNextFrame(d), D3D_OK);
        d->BeginScene();
        // Clears rows 40 to 49 only. Pixels that no later draw touches keep 0xFF203040 from the
        // frame before, so a replay that did not start from the first pixels would differ there.
        const D3DRECT band{0, 40, kWidth, 50};
        d->Clear(1, &band, D3DCLEAR_TARGET, 0xFF806040u, 0, 0);
        d->SetTexture(0, m_sprite);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
        Quad(3.3f, 2.1f, 60.7f, 30.4f, 0xC0FFE0A0u);
        // Switches the target in the middle of the frame, which gives the capture a second target
        // to record and the replay one to switch to.
        d->SetRenderTarget(0, m_targetSurface);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 0, 0);
        // From -0.5 to 31.5 the quad covers the centres 0 to 31 both ways, thus the whole 32 x 32
        // target.
        Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFFu);
        // The back buffer is bound again before the texture is sampled, because a texture cannot
        // be drawn into and read at the same time.
        d->SetRenderTarget(0, m_backBuffer);
        d->SetTexture(0, m_target);
        // With a destination factor of one the quad adds to what is there, weighted by its alpha.
        // The result depends on the pixels below, so wrong starting pixels or a wrong draw order
        // show up.
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        Quad(40.0f, 20.0f, 90.0f, 60.0f, 0x80FFFFFFu);
        d->SetTexture(0, nullptr);
        const SCaptureVertex shaded[3] = {{5, 60, 0, 1, 0xFFFF0000u, 0, 0, 0}, {50, 35, 0, 1, 0x8000FF00u, 0, 0, 0},
            {90, 62, 0, 1, 0x400000FFu, 0, 0, 0}};
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, shaded, sizeof(SCaptureVertex));
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
        std::vector<std::uint8_t> bytes;
        std::string error;
        // Only possible after the present above, which ends the captured frame.
        EXPECT_TRUE(d3d9test::TakeFrameCapture(d, &bytes, &error)) << error;
        return bytes;
    }

    std::vector<std::uint32_t> BackBuffer() { return d3d9test::ReadBackSurface(m_device, m_backBuffer); }

    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DTexture9* m_sprite = nullptr;
    IDirect3DTexture9* m_target = nullptr;
    IDirect3DSurface9* m_targetSurface = nullptr;
};

// The second play is the real test of the restored first pixels: the frame blends over its own
// target, so playing it on top of the first result would change the colours.
TEST_F(CFrameCaptureTest, AReplayedCaptureDrawsTheFramesPixelsAgainEveryTimeItIsPlayed)
{
    const std::vector<std::uint8_t> bytes = CaptureScene();
    d3d9test::SFrameCapture capture;
    std::string error;
    ASSERT_TRUE(d3d9test::ReadFrameCapture(bytes, &capture, &error)) << error;
    EXPECT_EQ(capture.width, kWidth);
    EXPECT_EQ(capture.height, kHeight);
    ASSERT_EQ(capture.targets.size(), 2u);
    // The sprite, the back buffer's first pixels, the texture target's, and the target as drawn.
    EXPECT_EQ(capture.textures.size(), 4u);
    // Declared after the capture and so destroyed before it, as the replayer keeps a pointer to
    // the capture.
    d3d9test::CFrameReplayer replayer;
    ASSERT_TRUE(replayer.Prepare(capture, &error)) << error;
    // Read after the present in CaptureScene, so the comparison relies on the back buffer keeping
    // its pixels through it.
    const std::vector<std::uint32_t> drawn = BackBuffer();
    for (int play = 0; play < 2; ++play) {
        replayer.Play();
        // Compared as a bool, so that a mismatch does not print two lists of 6144 pixels.
        EXPECT_TRUE(replayer.ReadBack() == drawn) << "play " << play;
    }
}

// Walks through the states of a capture: not asked for, asked for but not presented, ready, and
// already taken.
TEST_F(CFrameCaptureTest, ACaptureIsHandedOverOnceAndOnlyAfterThePresent)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(d3d9test::TakeFrameCapture(m_device, &bytes, &error));
    EXPECT_EQ(error, "no capture was asked for");
    d3d9test::CaptureNextFrame(m_device);
    EXPECT_FALSE(d3d9test::TakeFrameCapture(m_device, &bytes, &error));
    EXPECT_EQ(error, "the frame has not been presented yet");
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(d3d9test::TakeFrameCapture(m_device, &bytes, &error)) << error;
    // The frame had no calls, so the capture is a bare header without records.
    EXPECT_EQ(bytes.size(), cap::kHeaderBytes);
    EXPECT_FALSE(d3d9test::TakeFrameCapture(m_device, &bytes, &error));
}

// Every band on a thread of its own, joined before it returns.
class CThreadExecutor : public d3d9::IBandExecutor {
public:
    UINT GetWorkerCount() override { return 3; }
    // Band 0 runs on the calling thread and the others on new ones, so 3 bands start 2 threads.
    // The joins keep the context, which belongs to the caller, in use only until this returns.
    void RunBands(UINT count, void (*run)(void*, UINT), void* context) override
    {
        // A plain int is enough: it is raised on the calling thread before any band starts.
        ++runs;
        std::vector<std::thread> threads;
        for (UINT band = 1; band < count; ++band)
            threads.emplace_back(run, context, band);
        run(context, 0);
        for (std::thread& thread : threads)
            thread.join();
    }
    int runs = 0;
};

// The scene is captured and read back before an executor is set, and those pixels are the
// reference for each number of bands.
TEST_F(CFrameCaptureTest, AFrameDrawnInBandsHasThePixelsOfOnePass)
{
    const std::vector<std::uint8_t> bytes = CaptureScene();
    const std::vector<std::uint32_t> drawn = BackBuffer();
    d3d9test::SFrameCapture capture;
    std::string error;
    ASSERT_TRUE(d3d9test::ReadFrameCapture(bytes, &capture, &error)) << error;
    CThreadExecutor executor;
    // 0 takes the executor's 3 workers; 9 bands of 7 rows or fewer cut through every shape.
    for (UINT bands : {0u, 2u, 5u, 9u}) {
        d3d9::SetBandExecutor(&executor, bands);
        // The counter keeps growing over the loop, so the value before the replay is kept. Without
        // the check on it the pixels could match merely because the frame was drawn in one pass.
        const int runs = executor.runs;
        d3d9test::CFrameReplayer replayer;
        ASSERT_TRUE(replayer.Prepare(capture, &error)) << error;
        replayer.Play();
        EXPECT_TRUE(replayer.ReadBack() == drawn) << bands << " bands";
        EXPECT_GT(executor.runs, runs) << bands << " bands";
    }
}

// Before a read-back or a lock shows or changes pixels, the draws queued before it are drawn.
TEST_F(CFrameCaptureTest, ReadBacksAndLocksSeeEveryDrawBeforeThem)
{
    CThreadExecutor executor;
    d3d9::SetBandExecutor(&executor, 4);
    m_sprite = MakeSprite();
    IDirect3DDevice9* d = m_device;
    d->SetFVF(cap::kVertexFvf);
    // Selects the first argument, the texture by default, so the quads show the sprite's own
    // colours and the vertex colour has no part in them.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTexture(0, m_sprite);
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu); // the sprite texel for pixel
    // The lock comes after the draw: the draw shows the sprite as it was.
    D3DLOCKED_RECT locked{};
    // The lock has to run the clear and the first quad before it hands out the texels; that is the
    // first run of the executor.
    ASSERT_EQ(m_sprite->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint32_t before = *static_cast<std::uint32_t*>(locked.pBits);
    *static_cast<std::uint32_t*>(locked.pBits) = 0xFF00FF00u;
    m_sprite->UnlockRect(0);
    // Covers columns 32 to 47, beside the first quad, and samples the sprite with its changed
    // first texel.
    Quad(31.5f, -0.5f, 47.5f, 7.5f, 0xFFFFFFFFu);
    // Still one run: the second quad is queued and not yet drawn.
    EXPECT_EQ(executor.runs, 1);
    const std::vector<std::uint32_t> pixels = BackBuffer(); // in the scene, before any present
    // The back buffer has no alpha channel and reads back as opaque, so the sprite's 0x00004080 is
    // expected as 0xFF004080.
    EXPECT_EQ(pixels[0], before | 0xFF000000u);
    EXPECT_EQ(pixels[32], 0xFF00FF00u);
    // The read-back forced the second quad out, which makes the second run.
    EXPECT_EQ(executor.runs, 2);
    d->EndScene();
    d->SetTexture(0, nullptr);
}

// Writes the low byte first: 100000, or 0x000186A0, becomes A0 86 01 00. The four bytes must
// already exist, since the index is not checked.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Byte offsets in the scene's capture: its first record is the texture of the back
// buffer's first pixels.
constexpr std::size_t kRecordCount = cap::kHeaderBytes - 4;
constexpr std::size_t kFirstKind = cap::kHeaderBytes;
constexpr std::size_t kFirstSize = kFirstKind + 4;
constexpr std::size_t kFirstWidth = kFirstSize + 4 + 8;
// With the header of 24 bytes the kind is at 24, the size at 28, the width at 40 and the texels at
// 48. The first texture takes 96 * 64 * 4 = 24576 bytes, so its record ends at 24624, where the
// cut between records is made.
constexpr std::size_t kFirstTexels = kFirstWidth + 8;

// A lambda without captures converts to the plain function pointer, which lets the table be a
// constant array.
struct SDamage {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>& bytes);
    const char* message; // a part of the refusal
};

// Each entry changes a valid capture in one way and names the refusal it must cause. A width of
// 95, for example, needs 95 * 64 * 4 = 24320 bytes while the record still holds 24576, so the size
// check answers before the hash is reached.
const SDamage kDamages[] = {
    {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, "shorter than the header"},
    {"not_a_capture", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, "not a frame capture"},
    {"truncated_in_a_record", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 5); }, "truncated"},
    {"truncated_between_records", [](std::vector<std::uint8_t>& b) { b.resize(kFirstTexels + 4 * kWidth * kHeight); },
        "truncated in its header"},
    {"bytes_after_the_end", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, "after the last record"},
    {"too_many_records", [](std::vector<std::uint8_t>& b) { PutU32(b, kRecordCount, 0xFFFFFFFFu); }, "more than"},
    {"record_larger_than_the_file", [](std::vector<std::uint8_t>& b) { PutU32(b, kFirstSize, 0xFFFFFFF0u); },
        "declares 4294967280 bytes"},
    {"texture_too_large", [](std::vector<std::uint8_t>& b) { PutU32(b, kFirstWidth, 100000); }, "too large"},
    {"texture_size_not_its_content", [](std::vector<std::uint8_t>& b) { PutU32(b, kFirstWidth, kWidth - 1); },
        "its content needs"},
    {"texture_not_its_hash", [](std::vector<std::uint8_t>& b) { b[kFirstTexels] ^= 1; }, "does not match its hash"},
    {"unknown_call", [](std::vector<std::uint8_t>& b) { PutU32(b, kFirstKind, 99); }, "unknown call 99"},
    {"record_of_another_kind", [](std::vector<std::uint8_t>& b) {
         // Only the kind changes; the size stays that of a texture, and the refusal is about that
         // size.
         PutU32(b, kFirstKind, static_cast<std::uint32_t>(cap::ERecord::States));
     }, "record 0 at byte 24: size"},
};

class CDamagedCaptureTest : public CFrameCaptureTest, public testing::WithParamInterface<SDamage> {};

// The intact bytes are read first. That proves the damage alone causes the refusal, and it fills
// the capture, so the last check shows that a refused read empties an output that held data.
TEST_P(CDamagedCaptureTest, IsRefusedWithAMessage)
{
    std::vector<std::uint8_t> bytes = CaptureScene();
    d3d9test::SFrameCapture capture;
    std::string error;
    ASSERT_TRUE(d3d9test::ReadFrameCapture(bytes, &capture, &error)) << error;
    GetParam().apply(bytes);
    EXPECT_FALSE(d3d9test::ReadFrameCapture(bytes, &capture, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    EXPECT_EQ(error.rfind("capture refused: ", 0), 0u) << error;
    EXPECT_TRUE(capture.calls.empty() && capture.textures.empty());
}

// The names become parts of test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Damages, CDamagedCaptureTest, testing::ValuesIn(kDamages),
    [](const testing::TestParamInfo<SDamage>& info) { return std::string(info.param.name); });

} // namespace
