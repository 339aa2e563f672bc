// Texels kept from one draw of a triangle to the next: what changes between the draws
// (the colour, the blend, the texture's texels by a lock or by drawing into it) shows,
// and the cache keeps what its budget allows.
#include "DeviceFixture.h"

#include "platform/d3d9/SpanCache.h"

#include <cstring>
#include <ostream>

namespace d3d9tests {
namespace {

constexpr UINT kWidth = 48;
constexpr UINT kHeight = 36;
constexpr UINT kTextureSize = 16;

std::vector<std::uint32_t> Texels(std::uint32_t seed)
{
    std::vector<std::uint32_t> texels(kTextureSize * kTextureSize);
    for (UINT i = 0; i < texels.size(); ++i)
        texels[i] = ((i * 37 + seed * 11) & 0xFF) << 24 | ((i * 53 + seed) & 0xFFFFFF);
    return texels;
}

void ExpectSame(const SImage& actual, const SImage& expected, const char* what)
{
    int mismatches = 0;
    for (UINT y = 0; y < actual.height; ++y) {
        for (UINT x = 0; x < actual.width && mismatches < 3; ++x) {
            if (actual.At(x, y) != expected.At(x, y)) {
                ++mismatches;
                ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << std::hex << actual.At(x, y) << " instead of "
                              << expected.At(x, y);
            }
        }
    }
}

class CKeptSpans : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(kWidth, kHeight);
        m_texture = CreateTexture(kTextureSize, kTextureSize, Texels(1));
    }

    void TearDown() override
    {
        if (m_texture)
            m_texture->Release();
        d3d9test::RestoreDefaults();
        CDeviceTest::TearDown();
    }

    // A minified, a magnified and a turned quad of the texture, filtered and blended.
    SImage Frame(IDirect3DBaseTexture9* texture, std::uint32_t colour, DWORD destBlend = D3DBLEND_INVSRCALPHA)
    {
        Clear(0xFF204060u);
        m_device->SetTexture(0, texture);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, destBlend);
        DrawQuad(1.5f, 1.5f, 9.5f, 7.5f, colour);
        DrawQuad(10.3f, 2.7f, 46.6f, 33.2f, colour, 0.1f, 0.05f, 0.9f, 0.8f);
        const std::vector<STestVertex> turned = {Vertex(20.0f, 2.0f, 0, 0, colour), Vertex(40.0f, 12.0f, 1, 0, colour),
            Vertex(10.0f, 22.0f, 0, 1, colour), Vertex(30.0f, 32.0f, 1, 1, colour)};
        Draw(D3DPT_TRIANGLESTRIP, turned, 2);
        return ReadTarget();
    }

    // The frame drawn thrice, so that the last blends kept texels.
    SImage Kept(IDirect3DBaseTexture9* texture, std::uint32_t colour)
    {
        Frame(texture, colour);
        Frame(texture, colour);
        return Frame(texture, colour);
    }

    // The frame as it is drawn with no kept texels.
    SImage Fresh(IDirect3DBaseTexture9* texture, std::uint32_t colour, DWORD destBlend = D3DBLEND_INVSRCALPHA)
    {
        d3d9test::KeepDrawnSpans(false);
        SImage image = Frame(texture, colour, destBlend);
        d3d9test::KeepDrawnSpans(true);
        return image;
    }

    void Fill(std::uint32_t seed)
    {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(m_texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const std::vector<std::uint32_t> texels = Texels(seed);
        for (UINT y = 0; y < kTextureSize; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels.data() + y * kTextureSize, kTextureSize * 4);
        ASSERT_EQ(m_texture->UnlockRect(0), D3D_OK);
    }

    IDirect3DTexture9* m_texture = nullptr;
};

TEST_F(CKeptSpans, TheColourAndTheBlendOfTheDrawApplyToKeptTexels)
{
    // Each drawn after the kept one: a fresh frame keeps nothing.
    const SImage kept = Kept(m_texture, 0xC080FF40u);
    ExpectSame(kept, Fresh(m_texture, 0xC080FF40u), "kept");
    Kept(m_texture, 0xC080FF40u);
    const SImage other = Frame(m_texture, 0xFF30A0FFu);
    ExpectSame(other, Fresh(m_texture, 0xFF30A0FFu), "another colour");
    Kept(m_texture, 0xFFFFFFFFu);
    const SImage blend = Frame(m_texture, 0xFFFFFFFFu, D3DBLEND_ONE);
    ExpectSame(blend, Fresh(m_texture, 0xFFFFFFFFu, D3DBLEND_ONE), "another blend");
}

TEST_F(CKeptSpans, TexelsWrittenThroughALockAreFilteredAgain)
{
    Kept(m_texture, 0xFFFFFFFFu);
    Fill(2);
    const SImage locked = Frame(m_texture, 0xFFFFFFFFu);
    ExpectSame(locked, Fresh(m_texture, 0xFFFFFFFFu), "after the lock");
    // A read-only lock changes nothing, and the new texels are kept in turn.
    D3DLOCKED_RECT readOnly{};
    ASSERT_EQ(m_texture->LockRect(0, &readOnly, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(m_texture->UnlockRect(0), D3D_OK);
    const SImage keptAgain = Kept(m_texture, 0xFFFFFFFFu);
    ExpectSame(keptAgain, Fresh(m_texture, 0xFFFFFFFFu), "kept after the lock");
}

TEST_F(CKeptSpans, ATargetTextureDrawnIntoIsFilteredAgain)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(m_device->CreateTexture(kTextureSize, kTextureSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                  D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(0, &backBuffer), D3D_OK);
    const auto paint = [&](std::uint32_t colour) {
        m_device->SetRenderTarget(0, surface);
        m_device->SetTexture(0, m_texture);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        DrawQuad(-0.5f, -0.5f, kTextureSize - 0.5f, kTextureSize - 0.5f, colour);
        m_device->SetRenderTarget(0, backBuffer);
    };
    paint(0xFFFFFFFFu);
    Kept(target, 0xFFFFFFFFu);
    paint(0x8040C0FFu);
    const SImage repainted = Frame(target, 0xFFFFFFFFu);
    ExpectSame(repainted, Fresh(target, 0xFFFFFFFFu), "after drawing into the texture");
    backBuffer->Release();
    surface->Release();
    target->Release();
}

// The cache alone: a triangle is recorded the second time it is seen, the triangles the
// batch did not use make room, and what does not fit is not kept.
TEST(CSpanCache, KeepsTrianglesSeenTwiceWithinItsBudget)
{
    using d3d9::CSpanCache;
    using d3d9::SSpanCacheKey;
    const auto key = [](std::uint64_t id) {
        SSpanCacheKey k;
        k.words[0] = id;
        return k;
    };
    const auto record = [](CSpanCache& cache, const SSpanCacheKey& k, std::int32_t texels) {
        if (cache.Find(k, k.Hash()) || !cache.ShouldRecord(k.Hash()))
            return false;
        cache.BeginRecord();
        std::uint32_t* out = cache.AddSpan(3, 4, texels);
        for (std::int32_t i = 0; i < texels + CSpanCache::kPad; ++i)
            out[i] = static_cast<std::uint32_t>(i);
        cache.SetLastSpanOpaque(true);
        cache.EndRecord(k, k.Hash());
        return true;
    };
    CSpanCache cache;
    cache.StartBatch(64 * 1024);
    EXPECT_FALSE(record(cache, key(1), 5000)); // seen once
    EXPECT_TRUE(record(cache, key(1), 5000));
    const d3d9::SCachedTriangle* kept = cache.Find(key(1), key(1).Hash());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->spans.size(), 1u);
    EXPECT_EQ(kept->spans[0].y, 3);
    EXPECT_EQ(kept->spans[0].x0, 4);
    EXPECT_EQ(kept->spans[0].count, 5000);
    EXPECT_TRUE(kept->spans[0].opaque);
    ASSERT_EQ(kept->texels.size(), 5000u);
    EXPECT_EQ(kept->texels[4999], 4999u);

    // Too large for the budget: not kept, and the kept one stays.
    EXPECT_FALSE(record(cache, key(2), 20000));
    EXPECT_TRUE(record(cache, key(2), 20000));
    EXPECT_EQ(cache.Find(key(2), key(2).Hash()), nullptr);
    EXPECT_NE(cache.Find(key(1), key(1).Hash()), nullptr);

    // A later batch that uses only key 3 drops key 1 when it needs the room.
    cache.StartBatch(64 * 1024);
    EXPECT_FALSE(record(cache, key(3), 6000));
    EXPECT_TRUE(record(cache, key(3), 6000));
    EXPECT_NE(cache.Find(key(3), key(3).Hash()), nullptr);
    EXPECT_NE(cache.Find(key(1), key(1).Hash()), nullptr); // room for both, not for a third
    cache.StartBatch(64 * 1024);
    EXPECT_NE(cache.Find(key(3), key(3).Hash()), nullptr);
    EXPECT_FALSE(record(cache, key(4), 6000));
    EXPECT_TRUE(record(cache, key(4), 6000));
    EXPECT_EQ(cache.Find(key(1), key(1).Hash()), nullptr);
    EXPECT_NE(cache.Find(key(3), key(3).Hash()), nullptr);
    EXPECT_NE(cache.Find(key(4), key(4).Hash()), nullptr);

    // Found in one order, then in another, then after the ones between were dropped: the
    // one tried first is only a guess.
    cache.StartBatch(64 * 1024);
    for (std::uint64_t id : {6, 7, 8}) {
        EXPECT_FALSE(record(cache, key(id), 100));
        EXPECT_TRUE(record(cache, key(id), 100));
    }
    for (const auto& order : {std::vector<std::uint64_t>{6, 7, 8}, {6, 7, 8}, {8, 6, 7}, {7, 8}}) {
        cache.StartBatch(64 * 1024);
        for (std::uint64_t id : order) {
            const d3d9::SCachedTriangle* found = cache.Find(key(id), key(id).Hash());
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->key.words[0], id);
        }
    }
    cache.StartBatch(64 * 1024);
    EXPECT_FALSE(record(cache, key(9), 12000)); // makes room: 6, 7 and 8 were not drawn
    EXPECT_TRUE(record(cache, key(9), 12000));
    EXPECT_EQ(cache.Find(key(6), key(6).Hash()), nullptr);
    EXPECT_NE(cache.Find(key(9), key(9).Hash()), nullptr);

    // No budget: nothing is kept, nor recorded.
    cache.StartBatch(0);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetBytes(), 0u);
    EXPECT_FALSE(cache.ShouldRecord(key(5).Hash()));
    EXPECT_FALSE(cache.ShouldRecord(key(5).Hash()));
}

} // namespace
} // namespace d3d9tests
