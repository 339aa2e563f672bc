// Clip particle objects over particle systems of a real particles factory, their textures
// from the real graphics factory, drawn on the software device.
#include "engine/misc/anim/ParticleObject.h"

#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/graphics/tests/ParticleTestSupport.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::graphics::test::Rgba;
using zj::misc::CVector2;
using zj::res::MakeKey;

// Checks particle objects from two sides: the numbers of the particle system they own, and the
// pixels they leave in a 64 x 64 frame. The fixture provides one plain coloured texture, "dot". A
// test first defines a system under an id, then loads an object whose record names that id, and
// lets time pass through Tick, Update or a direct Advance. Emission rates and lifetimes are chosen
// so that particle counts, ages and painted areas can be worked out by hand.
constexpr uint32_t kDot = 0xFF20A040u;
const ClipTransform kParticleIdentity = ClipTransform::Identity();

// The corners of a w x h box around the position, as "py" text.
std::string BoxText(float w, float h)
{
    // The text starts at the top left corner and goes round by way of the top right: 100 x 50
    // gives "-50 -25 50 -25 50 25 -50 25". The minus signs are put in as text, so width and height
    // must be positive.
    const std::string x = Num(w / 2);
    const std::string y = Num(h / 2);
    return "-" + x + " -" + y + " " + x + " -" + y + " " + x + " " + y + " -" + x + " " + y;
}

// Each test gets a fresh device, texture and particles factory from this fixture. The factory, the
// renderer and the frame drawing come from the base class.
class ParticleObjectTest : public zj::graphics::test::CFactoryTest {
protected:
    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        // A 4 x 4 image of a single colour, so a drawn particle can be recognised by comparing
        // pixels with kDot, wherever in the texture they were sampled.
        const zj::graphics::test::Bytes png = zj::imagetest::EncodePngFromBgra(
            4, 4, zj::graphics::test::BgraPixels(4, 4, [](int, int) { return kDot; }));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        // Allocated with new[] to match the heap array flag set below. The buffer goes along with
        // the asset data and is not deleted here.
        auto* bytes = new uint8_t[png.size()];
        std::copy(png.begin(), png.end(), bytes);
        data->blocks[0] = {bytes, static_cast<uint32_t>(png.size()), zj::fs::kBlockHeapArray};
        // Both arguments are given away: the description through release and the data through
        // move, so neither may be used after this call.
        ASSERT_EQ(m_factory->OnNewResource(zj::graphics::test::DescFromXml("Image", "dot", "file=\"dot.png\">").release(),
                      std::move(data)),
            zj::core::kResultOk);
        // Without a resource manager the data cannot be read again: the surface gets its
        // pixels from the CPU copy it keeps.
        const std::shared_ptr<zj::graphics::CTexture> texture = m_factory->GetImage(MakeKey("dot"));
        ASSERT_NE(texture, nullptr);
        // Kept in a member because the block below is marked as not owned. The pixels have to
        // outlive this function, which a local buffer would not.
        m_pixels = zj::graphics::test::BgraPixels(4, 4, [](int, int) { return kDot; });
        texture->GetSurface()->SetKeepPixels(true,
            zj::fs::CDataBlock{m_pixels.data(), static_cast<uint32_t>(m_pixels.size()), zj::fs::kBlockNotOwned});
    }

    void Define(const std::string& id, const std::string& attributes)
    {
        // Drops an earlier definition of the same id first, so a test can define "fx" anew in each
        // round of a loop.
        m_particles.ReleaseResource(MakeKey(id));
        ASSERT_EQ(zj::graphics::test::DefineParticle(m_particles, id, attributes + " max_life_particles=\"512\""),
            zj::core::kResultOk);
    }

    // An object loaded from a "particle" record of the attributes and children.
    std::unique_ptr<CParticleObject> Load(const std::string& attributes, const std::string& children = "")
    {
        // The block is stored in the fixture and so lives on after this function returns; the next
        // Load replaces it. Attributes are pasted into the element as they are, so the caller
        // supplies the quotes.
        m_block = ParseClip(ClipDocument("<particle id=\"obj\" vis=\"true\" " + attributes + ">" + children + "</particle>"));
        auto object = std::make_unique<CParticleObject>(MakeKey(""));
        // If the document does not parse, the object is returned without having been loaded.
        if (m_block)
            object->LoadFromRecord(FirstRecord(m_block), nullptr);
        return object;
    }

    zj::graphics::test::CImage Draw(CClipObject& object)
    {
        return DrawFrame([&] { object.Draw(m_renderer); });
    }

    // Counted against black, this gives the painted area of a frame in pixels.
    static size_t CountNot(const zj::graphics::test::CImage& image, uint32_t colour)
    {
        return static_cast<size_t>(
            std::count_if(image.pixels.begin(), image.pixels.end(), [&](uint32_t pixel) { return pixel != colour; }));
    }

    // Members are built in this order and destroyed in reverse, so the clock and the audio manager
    // are there before the particles factory and go after it.
    zj::test::CScopedTimeManager m_time;
    CRecordingAudioManager m_audio;
    zj::graphics::test::CScopedParticleSeed m_seed;
    zj::res::CParticlesFactory m_particles;
    ClipBlock m_block;
    zj::graphics::test::Bytes m_pixels;
};

// A still burst of one dot drawn at 8 x 8 pixels.
const std::string kStill = "tex_id=\"dot\" emiter_type=\"2\" flags=\"4096\" emission=\"1\" life_time_max=\"60000\" "
                           "life_time_min=\"60000\" size=\"2 2 2 0 0\" var_color=\"0\" base_var_color=\"0\"";

// The system is 10 x 10, but the object reports corners at -25 and 25. The minimum of 50 applies
// to the object's box; the system itself keeps its emitter width of 10.
TEST_F(ParticleObjectTest, ASmallEmitterAreaIsMeasuredAsFiftyUnits)
{
    Define("small", "emiter_size=\"10 10\" emission=\"4\"");
    CParticleObject object(MakeKey("small"));
    EXPECT_STREQ(object.GetTypeName(), "particle");
    EXPECT_EQ(std::string(object.GetAssetId().GetText()), "small");
    const ClipCorners corners = object.GetCorners();
    EXPECT_FLOAT_EQ(corners.points[0].x, -25);
    EXPECT_FLOAT_EQ(corners.points[0].y, -25);
    EXPECT_FLOAT_EQ(corners.points[2].x, 25);
    EXPECT_FLOAT_EQ(corners.points[2].y, 25);
    EXPECT_FLOAT_EQ(object.GetSystem().GetEmission(), 4);
    EXPECT_FLOAT_EQ(object.GetSystem().GetEmitterWidth(), 10);
}

// The record flags of one row and what the system must report once the box is twice as wide and
// twice as high.
struct SCornerCase {
    const char* flags;
    float emission;
    float width;
    float particleScale;
};

// The base is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam.
class ParticleObjectCorners : public ParticleObjectTest, public ::testing::WithParamInterface<SCornerCase> {};

TEST_P(ParticleObjectCorners, DoublingTheCornersScalesWhatTheFlagsSay)
{
    const SCornerCase& c = GetParam();
    Define("fx", "emiter_size=\"100 50\" emission=\"10\" life_time_max=\"1000\"");
    // The box in the record has the size of the emitter, so the object starts at scale 1 and the
    // system keeps its defined emission and width.
    auto object = Load(std::string("p_id=\"fx\" py=\"") + BoxText(100, 50) + "\" " + c.flags);
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmission(), 10);
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmitterWidth(), 100);
    // 200 x 100 against the 100 x 50 of the record makes a scale of 2 on both axes.
    object->SetCorners(ClipCorners{{{-100, -50}, {100, -50}, {100, 50}, {-100, 50}}});
    EXPECT_FLOAT_EQ(object->GetScaleX(), 2);
    EXPECT_FLOAT_EQ(object->GetScaleY(), 2);
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmission(), c.emission);
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmitterWidth(), c.width);
    // The emitter is defined twice as wide as high, and that ratio holds in every row, scaled or
    // not.
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmitterHeight(), c.width / 2);
    EXPECT_FLOAT_EQ(object->GetSystem().GetParticleScaleX(), c.particleScale);
    EXPECT_FLOAT_EQ(object->GetSystem().GetParticleScaleY(), c.particleScale);
    // Goes back to the box from the record, and the emission has to follow it.
    object->ResetCorners();
    EXPECT_FLOAT_EQ(object->GetCorners().points[2].x, 50);
    EXPECT_FLOAT_EQ(object->GetSystem().GetEmission(), 10);
}

// Without scale the emission follows the area, 10 * 2 * 2 = 40, and the particles keep their size.
// With scale it stays at 10: a fixed emitter then grows to 200 with particles of double size,
// while a moving one leaves the system at 100 and 1.
INSTANTIATE_TEST_SUITE_P(Table, ParticleObjectCorners,
    ::testing::Values(SCornerCase{"fix_emit=\"true\"", 40, 200, 1}, SCornerCase{"fix_emit=\"false\"", 40, 200, 1},
        SCornerCase{"fix_emit=\"false\" scale=\"true\"", 10, 100, 1},
        SCornerCase{"fix_emit=\"true\" scale=\"true\"", 10, 200, 2}));

// A dot of 8 x 8 covers 64 pixels, and doubling the box makes it 16 x 16 = 256. The particle is
// born before the corners change, so the growth comes from drawing and not from a new birth.
TEST_F(ParticleObjectTest, AScaledMovingEmitterDoublesOnlyTheDrawing)
{
    Define("fx", kStill);
    auto object = Load(std::string("p_id=\"fx\" p=\"32 32\" py=\"") + BoxText(50, 50) + "\" fix_emit=\"false\" scale=\"true\"");
    object->Tick();
    EXPECT_EQ(CountNot(Draw(*object), kBlack), 64u);
    object->SetCorners(ClipCorners{{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}});
    EXPECT_EQ(CountNot(Draw(*object), kBlack), 256u);
}

// Moves the object from x = 16 to x = 44 after the particle is born. The dot is 8 pixels wide, so
// the two places do not overlap and each can be checked for paint and for black.
TEST_F(ParticleObjectTest, AFixedEmitterLeavesItsParticlesAndAMovingOneCarriesThem)
{
    for (const bool fixed : {true, false}) {
        Define("fx", kStill);
        auto object = Load(std::string("p_id=\"fx\" p=\"16 32\" py=\"") + BoxText(50, 50) + "\" fix_emit=\"" +
            (fixed ? "true" : "false") + "\"");
        object->Tick();
        ASSERT_EQ(object->GetSystem().GetParticleCount(), 1u);
        EXPECT_EQ(Draw(*object).At(16, 32), kDot);
        object->SetPositionRaw({44, 32});
        // A fixed emitter passes the position on to the system, so just later births move. A
        // moving one leaves the system at 0 and shifts the whole drawing.
        EXPECT_FLOAT_EQ(object->GetSystem().GetPositionX(), fixed ? 44 : 0);
        const zj::graphics::test::CImage frame = Draw(*object);
        EXPECT_EQ(frame.At(16, 32), fixed ? kDot : kBlack);
        EXPECT_EQ(frame.At(44, 32), fixed ? kBlack : kDot);
    }
}

// An emission of 50 per second is one particle every 20 ms. The 45 ms run as 20 + 20 + 5, with
// births at 20 and 40, which leaves ages of 45 - 20 = 25 and 45 - 40 = 5. A single step of 45
// would not show this split.
TEST_F(ParticleObjectTest, TheAdvanceTimeRunsInTwentyMillisecondSteps)
{
    Define("fx", "emiter_type=\"2\" emission=\"50\" life_time_max=\"1000\" life_time_min=\"1000\" "
                 "system_life_time=\"10000\"");
    auto object = Load(std::string("p_id=\"fx\" adv_time=\"45\" py=\"") + BoxText(50, 50) + "\"",
        "<kp t=\"0\" py=\"" + BoxText(50, 50) + "\"/><kp t=\"1000\" py=\"" + BoxText(50, 50) + "\"/>");
    EXPECT_EQ(object->GetAdvanceTime(), 45u);
    EXPECT_EQ(object->GetSystem().GetSimulatedTime(), 0u) << "the first load ran ahead by the earlier advance time";
    // Loading alone simulates nothing; the advance time has been run once the object is set to 0
    // and resumed.
    object->SetTime(0, true, kParticleIdentity);
    object->Resume();
    EXPECT_EQ(object->GetSystem().GetTimer()->total, 45);
    std::multiset<int> ages;
    for (uint32_t i = 0; i < object->GetSystem().GetParticleCount(); ++i)
        ages.insert(object->GetSystem().GetParticle(i).age);
    // Compared as a multiset, so the order in which the system stores its particles does not
    // matter.
    EXPECT_EQ(ages, (std::multiset<int>{25, 5}));
}

// The keypoint at 500 carries control flag 1, so the system has to wait, paused, until the object
// gets there. The second round shows that a Rewind brings the waiting back and that particles of
// the first round are gone.
TEST_F(ParticleObjectTest, AStartKeypointHoldsTheEmissionBackAfterARewind)
{
    Define("fx", "emiter_type=\"2\" emission=\"100\" life_time_max=\"1000\" life_time_min=\"1000\" "
                 "system_life_time=\"100000\"");
    const std::string box = BoxText(50, 50);
    auto object = Load("p_id=\"fx\" py=\"" + box + "\"",
        "<kp t=\"0\" py=\"" + box + "\"/><kp t=\"500\" cf=\"1\" py=\"" + box + "\"/><kp t=\"5000\" py=\"" + box + "\"/>");
    for (int round = 0; round < 2; ++round) {
        object->Rewind();
        object->SetTime(0, true, kParticleIdentity);
        object->Resume();
        EXPECT_TRUE(object->GetSystem().IsPaused());
        // Four frames of 100 ms reach 400, still short of the start keypoint at 500.
        for (int frame = 0; frame < 4; ++frame) {
            m_time.Step(100);
            object->Tick();
            object->Update(kParticleIdentity);
        }
        EXPECT_EQ(object->GetSystem().GetParticleCount(), 0u) << "round " << round;
        // Three more frames reach 700, past the keypoint, so emission must have begun.
        for (int frame = 0; frame < 3; ++frame) {
            m_time.Step(100);
            object->Tick();
            object->Update(kParticleIdentity);
        }
        EXPECT_FALSE(object->GetSystem().IsPaused());
        EXPECT_GT(object->GetSystem().GetParticleCount(), 0u) << "round " << round;
    }
}

// With 100 particles per second, the advance time of 100 ms is worth 10 particles. The counts
// below are multiples of that and show whether the system was run ahead, restarted or cleared.
TEST_F(ParticleObjectTest, ControlFlagsStartRestartAndFreezeWhilePlaying)
{
    Define("fx", "emiter_type=\"2\" emission=\"100\" life_time_max=\"1000\" life_time_min=\"1000\" "
                 "system_life_time=\"100000\"");
    const std::string box = BoxText(50, 50);
    auto object = Load("p_id=\"fx\" adv_time=\"100\" py=\"" + box + "\"",
        "<kp t=\"0\" py=\"" + box + "\"/><kp t=\"5000\" py=\"" + box + "\"/>");
    object->SetTime(0, true, kParticleIdentity);
    object->Resume();
    ASSERT_EQ(object->GetState(), CClipObject::kPlaying);
    zj::graphics::CParticleSystem& system = object->GetSystem();
    EXPECT_EQ(system.GetParticleCount(), 10u);

    // Bit 0 starts a frozen emission, running it ahead.
    system.PauseTimer(true);
    // The 10 particles from the start are kept, and running ahead by another 100 ms adds 10 more.
    object->SetControlFlags(1);
    EXPECT_FALSE(system.IsPaused());
    EXPECT_EQ(system.GetParticleCount(), 20u);
    EXPECT_EQ(object->GetControlFlags(), 1);
    // Bit 1 starts it over.
    object->SetControlFlags(2);
    // Back to 10 particles and 100 ms: the old ones were dropped and the advance time was run
    // again from zero.
    EXPECT_EQ(system.GetParticleCount(), 10u);
    EXPECT_EQ(system.GetSimulatedTime(), 100u);
    // Bit 2 clears and freezes it; bit 0 of a running system does nothing.
    object->SetControlFlags(4);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.IsPaused());
    // Flags of 0 do not lift the freeze; that takes bit 0.
    object->SetControlFlags(0);
    EXPECT_TRUE(system.IsPaused());

    // Not playing: one pause level is taken away, whatever the bits.
    object->Pause();
    system.PauseTimer(true);
    // Two pause levels are needed here, so that taking away one can be told from clearing them
    // all.
    ASSERT_EQ(system.GetTimer()->GetPauseCount(), 2);
    // While playing, this value cleared and froze the system. Here it lowers the pause count from
    // 2 to 1, and the flags are still stored.
    object->SetControlFlags(4);
    EXPECT_EQ(system.GetTimer()->GetPauseCount(), 1);
    EXPECT_EQ(object->GetControlFlags(), 4);
}

TEST_F(ParticleObjectTest, ColoursModulateAndZeroAlphaDrawsNothing)
{
    Define("fx", kStill);
    auto object = Load(std::string("p_id=\"fx\" p=\"32 32\" py=\"") + BoxText(50, 50) + "\"");
    object->Tick();
    EXPECT_EQ(Draw(*object).At(32, 32), kDot);
    object->SetColor(Rgba(255, 128, 255, 255));
    // Green is scaled by 128 / 255: 0xA0 is 160, and 160 * 128 / 255 is about 80, or 0x50. The
    // tolerance of 1 leaves room for rounding.
    EXPECT_TRUE(zj::graphics::test::NearColor(Draw(*object).At(32, 32), 0xFF205040u, 1));
    EXPECT_EQ(m_renderer.GetColor().g, 255) << "the colour is put back";
    object->SetColor(Rgba(255, 255, 255, 0));
    EXPECT_EQ(CountNot(Draw(*object), kBlack), 0u);
    // Back to full alpha first, so that the empty frame below can come from the visibility alone.
    object->SetColor(Rgba(255, 255, 255, 255));
    object->SetVisible(false);
    EXPECT_EQ(CountNot(Draw(*object), kBlack), 0u);
}

struct SFlipCase {
    const char* flags;
    int32_t flip;
    int offset; // where the particle, 10 right of its birth, is drawn
};

// Same pattern as the corner tests: the object fixture joined with a parameter.
class ParticleObjectFlips : public ParticleObjectTest, public ::testing::WithParamInterface<SFlipCase> {};

// The expected side is checked for the dot and the opposite side for black, so a particle drawn on
// both sides would fail too.
TEST_P(ParticleObjectFlips, FlipsMirrorWhenTheFlagsLetThem)
{
    // Leaves its birth point rightwards at 100 units per second.
    Define("fx", kStill + " direction=\"1.5707964\" start_speed_max=\"100\" start_speed_min=\"100\"");
    auto object = Load(std::string("p_id=\"fx\" p=\"32 32\" py=\"") + BoxText(50, 50) + "\" " + GetParam().flags);
    object->SetFlip(GetParam().flip);
    object->Tick();
    // 100 ms at 100 units per second move the particle 10 units, in a single step of 100.
    // Unflipped, it is drawn around x = 42, and its 8 pixels do not reach x = 22.
    object->GetSystem().Advance(100, 100);
    const zj::graphics::test::CImage frame = Draw(*object);
    EXPECT_EQ(frame.At(32 + GetParam().offset, 32), kDot);
    EXPECT_EQ(frame.At(32 - GetParam().offset, 32), kBlack);
}

// A flip is ignored in one combination, a moving emitter without scale, where the particle stays
// on the right at 10. With a fixed emitter or with scale it is mirrored to -10.
INSTANTIATE_TEST_SUITE_P(Table, ParticleObjectFlips,
    ::testing::Values(SFlipCase{"fix_emit=\"true\"", 0, 10}, SFlipCase{"fix_emit=\"true\"", 1, -10},
        SFlipCase{"fix_emit=\"false\" scale=\"true\"", 1, -10}, SFlipCase{"fix_emit=\"false\"", 1, 10},
        SFlipCase{"fix_emit=\"false\" scale=\"true\"", 0, 10}));

// Advancing by 100 ms at 100 particles per second makes 10. The clone takes over those 10 and the
// timer total, and when the original goes on to 20 the clone has to stay at 10.
TEST_F(ParticleObjectTest, ACloneHasItsOwnParticlesAndTimer)
{
    Define("fx", "emiter_type=\"2\" emission=\"100\" life_time_max=\"1000\" life_time_min=\"1000\" "
                 "system_life_time=\"100000\"");
    auto object = Load(std::string("p_id=\"fx\" py=\"") + BoxText(50, 50) + "\"");
    object->GetSystem().Advance(100, 20);
    const std::unique_ptr<CClipObject> clone = object->Clone();
    // Clone returns the base type, so the cast is needed to reach the particle system.
    auto& copy = static_cast<CParticleObject&>(*clone);
    EXPECT_NE(copy.GetSystem().GetTimer(), object->GetSystem().GetTimer());
    EXPECT_EQ(copy.GetSystem().GetTimer()->total, object->GetSystem().GetTimer()->total);
    EXPECT_EQ(copy.GetSystem().GetParticleCount(), 10u);
    object->GetSystem().Advance(100, 20);
    EXPECT_EQ(copy.GetSystem().GetParticleCount(), 10u);
    EXPECT_EQ(object->GetSystem().GetParticleCount(), 20u);
}

// The order of the list is part of the check: the system comes before the texture it uses.
TEST_F(ParticleObjectTest, DependenciesNameTheSystemThenItsTexture)
{
    Define("fx", kStill);
    auto object = Load(std::string("p_id=\"fx\" py=\"") + BoxText(50, 50) + "\"");
    zj::res::CAssetIdList ids;
    EXPECT_EQ(object->GetDependencies(&ids, MakeKey("")), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(std::string(ids[0].GetText()), "fx");
    EXPECT_EQ(std::string(ids[1].GetText()), "dot");

    // No system is defined under this id. The call reports an error, yet the id is still listed,
    // so a caller can tell which asset it was.
    CParticleObject missing(MakeKey("nowhere"));
    ids.clear();
    EXPECT_EQ(missing.GetDependencies(&ids, MakeKey("")), zj::core::kErrorGeneral);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(std::string(ids[0].GetText()), "nowhere");
}

// The texture held before the reload must be the one found again afterwards, and the object must
// still be able to prepare its resources. The add_b attribute of the record is checked along the
// way.
TEST_F(ParticleObjectTest, ReloadingAssetsResolvesTheTextureAgain)
{
    Define("fx", kStill);
    auto object = Load(std::string("p_id=\"fx\" p=\"32 32\" py=\"") + BoxText(50, 50) + "\" add_b=\"true\"");
    EXPECT_TRUE(object->GetAdditive());
    const auto before = object->GetSystem().GetTexture();
    object->ReloadAssets();
    EXPECT_EQ(object->GetSystem().GetTexture(), before);
    EXPECT_TRUE(object->PrepareResources());
}

} // namespace
