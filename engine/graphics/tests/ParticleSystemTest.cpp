// The particle record read from XML, the particle generator, and the emission and
// simulation of particle systems on stepped game time.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/tests/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace zj::graphics {
namespace {

using test::CParticleTest;
using zj::res::MakeKey;

// Feeds small XML particle records through the parser and the factory, then compares the parsed
// bytes and the behaviour of live systems with numbers worked out by hand. The parser tests read
// the record at raw byte offsets. The system tests go through Make of the shared fixture, which
// defines a record, loads a system from it and resets it. They then move time either with Frame,
// through the stepped root clock, or with Advance, which cuts a span into steps itself. Expected
// random values depend on the generator's seed, so the fixture reseeds it around each test.
constexpr float kPi = 3.14159265f;

using zj::test::Logged;

// Puts the XML declaration in front of body, because the parser refuses a document without one.
// The result is null when the document is refused, so callers check it before they dereference it.
std::unique_ptr<SParticleParams> Parse(const std::string& body)
{
    const std::string text = "<?xml version=\"1.0\"?>" + body;
    return ParseParticleXml(text.data(), text.size());
}

// Copies the bytes out with memcpy, so a field can be read as any plain type without breaking
// alignment or aliasing rules. The caller must keep offset plus the size of T within the record,
// as nothing here checks it. Moving a field in the record breaks the tests that use this.
template <typename T>
T At(const SParticleParams& params, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&params) + offset, sizeof value);
    return value;
}

// The pointers lead into the system's own storage. Take a new list after a call that ages, kills
// or resets particles, since a dead particle's place is taken by another one.
std::vector<const SParticle*> Particles(const CParticleSystem& system)
{
    std::vector<const SParticle*> out;
    for (uint32_t i = 0; i < system.GetParticleCount(); ++i)
        out.push_back(&system.GetParticle(i));
    return out;
}

TEST(ParticleRandomTest, SeedSevenGivesItsSequenceAndTheReseedRestoresIt)
{
    test::CScopedParticleSeed seed;
    // The raw values are divided by 32767, so 30171 becomes about 0.92. The comparison is exact,
    // which holds because the test does the same float division.
    const float expected[] = {1, 30171, 9477, 2930, 4720};
    for (int pass = 0; pass < 2; ++pass) {
        for (float raw : expected)
            EXPECT_EQ(ParticleRandom(), raw / 32767.0f);
        // After the first pass this must bring back the start of the sequence, or the second pass
        // would compare the sixth value with 1.
        ReseedParticleRandom();
    }
}

// One row checks one field. An attribute that holds several numbers gets a row for each number to
// be checked, with the same text and another offset.
struct SAttributeCase {
    const char* attribute;
    const char* value;
    size_t offset;
    float expected; // read as the field's own type
    char type;      // 'f' float, 'i' int32, 'u' uint32
};

class ParticleAttributeTest : public ::testing::TestWithParam<SAttributeCase> {};

TEST_P(ParticleAttributeTest, LandsAtItsOffset)
{
    const SAttributeCase& c = GetParam();
    // The element carries just the attribute under test, so a value that lands in a wrong field
    // leaves the expected field at its default and the row fails.
    const auto params = Parse(std::string("<particle ") + c.attribute + "=\"" + c.value + "\"/>");
    ASSERT_NE(params, nullptr);
    // The type letter matters because the bits are reinterpreted: 4096 stored as an integer would
    // read as a tiny float.
    switch (c.type) {
    case 'f':
        EXPECT_FLOAT_EQ(At<float>(*params, c.offset), c.expected);
        break;
    case 'i':
        EXPECT_EQ(At<int32_t>(*params, c.offset), static_cast<int32_t>(c.expected));
        break;
    default:
        EXPECT_EQ(At<uint32_t>(*params, c.offset), static_cast<uint32_t>(c.expected));
    }
}

// Numbers in one text fill neighbouring four-byte fields. For "6 7 8 9 10" the first lands at 220,
// the third at 220 + 2 * 4 = 228 and the fifth at 236. Offset 168 has no row here; its default is
// checked further down.
INSTANTIATE_TEST_SUITE_P(Table, ParticleAttributeTest,
    ::testing::Values(SAttributeCase{"pos", "3.5 -4", 96, 3.5f, 'f'}, SAttributeCase{"pos", "3.5 -4", 100, -4, 'f'},
        SAttributeCase{"direction", "0.5", 104, 0.5f, 'f'}, SAttributeCase{"spread", "0.25", 108, 0.25f, 'f'},
        SAttributeCase{"start_speed_max", "12", 112, 12, 'f'}, SAttributeCase{"start_speed_min", "11", 116, 11, 'f'},
        SAttributeCase{"rad_acc_max", "10", 120, 10, 'f'}, SAttributeCase{"rad_acc_min", "9", 124, 9, 'f'},
        SAttributeCase{"tang_acc_max", "8", 128, 8, 'f'}, SAttributeCase{"tang_acc_min", "7", 132, 7, 'f'},
        SAttributeCase{"grav_max", "6", 136, 6, 'f'}, SAttributeCase{"grav_min", "5", 140, 5, 'f'},
        SAttributeCase{"wind_max", "4", 144, 4, 'f'}, SAttributeCase{"wind_min", "3", 148, 3, 'f'},
        SAttributeCase{"life_time_max", "2000", 152, 2000, 'f'}, SAttributeCase{"life_time_min", "1000", 156, 1000, 'f'},
        SAttributeCase{"max_life_particles", "77", 160, 77, 'i'}, SAttributeCase{"emission", "20.5", 164, 20.5f, 'f'},
        SAttributeCase{"system_life_time", "5000", 172, 5000, 'f'},
        SAttributeCase{"flags", "4096", 176, 4096, 'u'},
        SAttributeCase{"wind_direction", "1.5", 180, 1.5f, 'f'}, SAttributeCase{"emiter_type", "1", 184, 1, 'i'},
        SAttributeCase{"emiter_size", "100 50", 188, 100, 'f'}, SAttributeCase{"emiter_size", "100 50", 192, 50, 'f'},
        SAttributeCase{"emiter_angle", "0.75", 196, 0.75f, 'f'},
        SAttributeCase{"spin", "1 2 3 4 5", 200, 1, 'f'}, SAttributeCase{"spin", "1 2 3 4 5", 216, 5, 'f'},
        SAttributeCase{"size", "6 7 8 9 10", 220, 6, 'f'}, SAttributeCase{"size", "6 7 8 9 10", 228, 8, 'f'},
        SAttributeCase{"size", "6 7 8 9 10", 236, 10, 'f'}));

TEST(ParticleXmlTest, ColoursArePackedArgbAndDefaultsHold)
{
    // 0x80102030: a 128, r 16, g 32, b 48.
    const auto params = Parse("<particle id=\"ignored\" start_color=\"2148540464\" mid_color=\"255\" "
                              "end_color=\"4278190080\" var_color=\"16711680\" base_var_color=\"65280\"/>");
    ASSERT_NE(params, nullptr);
    // A colour is four 16-bit channels in the order red, green, blue, alpha, while the number in
    // the XML has alpha in its top byte. The five colours take 8 bytes each and fill offsets 240
    // to 279.
    const auto color = [&](size_t offset) {
        return std::vector<int16_t>{At<int16_t>(*params, offset), At<int16_t>(*params, offset + 2),
            At<int16_t>(*params, offset + 4), At<int16_t>(*params, offset + 6)};
    };
    EXPECT_EQ(color(240), (std::vector<int16_t>{16, 32, 48, 128}));
    // 255 sets just the lowest byte, which is blue. Alpha then comes out as 0, because a colour
    // given without its top byte does not fall back to the opaque default.
    EXPECT_EQ(color(248), (std::vector<int16_t>{0, 0, 255, 0}));
    EXPECT_EQ(color(256), (std::vector<int16_t>{0, 0, 0, 255}));
    EXPECT_EQ(color(264), (std::vector<int16_t>{255, 0, 0, 0}));
    EXPECT_EQ(color(272), (std::vector<int16_t>{0, 255, 0, 0}));
    EXPECT_TRUE(params->assetId.IsEmpty()) << "\"id\" is not read";

    const auto defaults = Parse("<particle/>");
    ASSERT_NE(defaults, nullptr);
    // Steps through the 20 channels of the five colours: without attributes they are opaque white.
    for (size_t offset = 240; offset < 280; offset += 2)
        EXPECT_EQ(At<int16_t>(*defaults, offset), 255) << offset;
    EXPECT_FLOAT_EQ(At<float>(*defaults, 168), 0.0001f);
    // Wind strengths, system life, flags and wind direction are read as integers on purpose: this
    // demands zero bits, so a float of -0 would fail too.
    for (size_t offset : {144, 148, 172, 176, 180})
        EXPECT_EQ(At<uint32_t>(*defaults, offset), 0u) << offset;
    EXPECT_EQ(At<uint64_t>(*defaults, 280), 0u);
    EXPECT_EQ(defaults->texId.capacity, 88);
}

// The element read last determines the result, not the last one named "particle". An unrelated
// element after a good record therefore makes the whole parse return null.
TEST(ParticleXmlTest, TheLastElementDecides)
{
    const auto last = Parse("<list><particle emission=\"1\"/><particle emission=\"2\"/></list>");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->emission, 2);
    EXPECT_EQ(Parse("<list><particle emission=\"1\"/><other/></list>"), nullptr);
    EXPECT_EQ(Parse("<list/>"), nullptr);
    EXPECT_EQ(Parse(""), nullptr);
    // Calls the parser directly, since Parse would add the declaration whose absence is tested. 11
    // is the length of the text.
    EXPECT_EQ(ParseParticleXml("<particle/>", 11), nullptr) << "no declaration";
    EXPECT_EQ(Parse("<particle emission=\"1\""), nullptr);
    EXPECT_EQ(Parse("<particle a=\"1\" a=>"), nullptr);
}

// Two limits apply. A value of 256 characters makes the parser refuse the document, while one of
// 88 to 255 characters is accepted and then cut to 87, one below the key's capacity of 88.
TEST(ParticleXmlTest, ValuesOf256BytesAreRefusedAndLongTextureIdsCut)
{
    EXPECT_NE(Parse("<particle tex_id=\"" + std::string(255, 'a') + "\"/>"), nullptr);
    EXPECT_EQ(Parse("<particle tex_id=\"" + std::string(256, 'a') + "\"/>"), nullptr);
    const auto cut = Parse("<particle tex_id=\"" + std::string(100, 'b') + "\"/>");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->texId.length, 87);
    EXPECT_TRUE(cut->texId.IsValid());
}

class ParticleLoadTest : public CParticleTest {};

TEST_F(ParticleLoadTest, EmptyAndUnknownIdsFailAndAMissingTextureIsLogged)
{
    CParticleSystem system(zj::core::CTimer::Create(nullptr));
    EXPECT_FALSE(system.Load(MakeKey("")));
    const std::string unknown = "[particle][3]: cannot load particle: nothing";
    // Counts are compared before and after the call, so the same line logged earlier in the
    // process does no harm.
    const size_t before = Logged(unknown);
    EXPECT_FALSE(system.Load(MakeKey("nothing")));
    EXPECT_EQ(Logged(unknown), before + 1);

    ASSERT_EQ(test::DefineParticle(m_factory, "textured", "tex_id=\"absent\" emission=\"5\""), zj::core::kResultOk);
    const std::string missing = "[particle][2]: texture not found: absent";
    const size_t missingBefore = Logged(missing);
    // A missing texture is logged but does not fail the load: the system keeps its record and id
    // and has a null texture.
    EXPECT_TRUE(system.Load(MakeKey("textured")));
    EXPECT_EQ(Logged(missing), missingBefore + 1);
    EXPECT_EQ(system.GetTexture(), nullptr);
    EXPECT_EQ(std::string(system.GetAssetId().GetText()), "textured");
}

struct SMaximumCase {
    const char* attributes;
    int32_t maximum;
};

class ParticleMaximumTest : public CParticleTest, public ::testing::WithParamInterface<SMaximumCase> {};

// Each row states "max_life_particles" itself. Make would otherwise add 512 and hide what the
// record says.
TEST_P(ParticleMaximumTest, FollowsTheRecordAndTheEstimate)
{
    EXPECT_EQ(Make(GetParam().attributes)->GetMaxParticles(), GetParam().maximum);
}

// The expected numbers fit an estimate of emission per second times the shorter life in seconds
// times 1.5. With 20 per second and 2 s that is 60; a system life of 1 s lowers it to 30. The
// smaller of record and estimate wins, within 512, and a maximum of -1 gives 512. With flag 2048
// the absent system life does not shorten the estimate. With flag 4096 the emission is itself the
// count, so 40 stays 40.
INSTANTIATE_TEST_SUITE_P(Table, ParticleMaximumTest,
    ::testing::Values(
        SMaximumCase{"max_life_particles=\"1000\" emission=\"1000\" life_time_max=\"2000\" system_life_time=\"5000\"", 512},
        SMaximumCase{"max_life_particles=\"-1\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"5000\"", 512},
        SMaximumCase{"max_life_particles=\"100\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"5000\"", 60},
        SMaximumCase{"max_life_particles=\"30\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"5000\"", 30},
        SMaximumCase{"max_life_particles=\"100\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"1000\"", 30},
        SMaximumCase{"max_life_particles=\"100\" emission=\"20\" life_time_max=\"2000\" flags=\"2048\"", 60},
        SMaximumCase{"max_life_particles=\"100\" emission=\"40\" life_time_max=\"2000\" flags=\"4096\"", 40}));

TEST_F(ParticleLoadTest, RaisingTheEmissionRaisesAnEstimatedMaximum)
{
    // The estimate of 60 lies below the record's 100, so the maximum starts as an estimated one
    // and may follow the emission.
    auto system = Make("max_life_particles=\"100\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"5000\"");
    system->SetEmission(40);
    // 40 * 2 * 1.5 = 120, which goes beyond the 100 in the record. The next call would reach 3000
    // and is held at 512.
    EXPECT_EQ(system->GetMaxParticles(), 120);
    system->SetEmission(1000);
    EXPECT_EQ(system->GetMaxParticles(), 512);
    system->SetEmission(-3);
    EXPECT_EQ(system->GetEmission(), 0);
    // Without an estimate the maximum stays.
    auto declared = Make("max_life_particles=\"30\" emission=\"20\" life_time_max=\"2000\" system_life_time=\"5000\"");
    declared->SetEmission(40);
    EXPECT_EQ(declared->GetMaxParticles(), 30);
    EXPECT_EQ(declared->GetEmission(), 40);
}

class ParticleEmissionTest : public CParticleTest {};

// One birth is due every 100 ms, but a 16 ms step is worth only 0.16 of a birth. The fraction must
// be carried from step to step, or nothing would ever be born.
TEST_F(ParticleEmissionTest, TenPerSecondInSixteenMillisecondSteps)
{
    auto system = Make("emission=\"10\" life_time_max=\"9000\" life_time_min=\"9000\" system_life_time=\"100000\" "
                       "max_life_particles=\"500\" size=\"1 1 1 0 0\"");
    for (uint32_t k = 1; k <= 40; ++k) {
        Frame(*system, 16);
        // Whole-number division gives the births due: 96 / 100 = 0 after six steps, 112 / 100 = 1
        // after seven, 640 / 100 = 6 at the end. The life of 9000 ms keeps deaths out of the
        // count.
        ASSERT_EQ(system->GetParticleCount(), 16 * k / 100) << "after " << 16 * k << " ms";
    }
}

// With flag 4096 the emission is a number released at once instead of a rate. The second frame
// adds none, and Reset both removes the particles and arms the burst again.
TEST_F(ParticleEmissionTest, ABurstFiresOnceAfterEachReset)
{
    auto system = Make("flags=\"4096\" emission=\"30\" life_time_max=\"1000\" life_time_min=\"1000\"");
    Frame(*system, 16);
    EXPECT_EQ(system->GetParticleCount(), 30u);
    Frame(*system, 16);
    EXPECT_EQ(system->GetParticleCount(), 30u);
    system->Reset();
    EXPECT_EQ(system->GetParticleCount(), 0u);
    Frame(*system, 16);
    EXPECT_EQ(system->GetParticleCount(), 30u);
}

TEST_F(ParticleEmissionTest, EmissionEndsWithTheSystemLifeAndParticlesLiveOut)
{
    auto system = Make("emission=\"100\" life_time_max=\"500\" life_time_min=\"500\" system_life_time=\"200\"");
    // The step that reaches 200 ms of simulated time emits no more.
    system->Advance(200, 10);
    // At 100 per second one particle is due in each 10 ms step. The steps ending at 10 to 190 ms
    // give 19, and the one ending at 200 ms gives none.
    EXPECT_EQ(system->GetParticleCount(), 19u);
    system->Advance(200, 10);
    EXPECT_EQ(system->GetParticleCount(), 19u);
    system->Advance(400, 10);
    // At 800 ms even the last particle, born at 190 ms, is 610 ms old and past its life of 500 ms.
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

TEST_F(ParticleEmissionTest, TheStopBitStopsEmission)
{
    auto system = Make("emission=\"100\" life_time_max=\"500\" system_life_time=\"2000\" flags=\"32768\"");
    system->Advance(500, 10);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    system->SetFlags(0);
    system->Advance(100, 10);
    // Time spent stopped is not made up for: 100 ms give 10 births, with none of the 50 that 500
    // ms would have brought.
    EXPECT_EQ(system->GetParticleCount(), 10u);
}

TEST_F(ParticleEmissionTest, AdvanceRunsWholeStepsAndTheRemainder)
{
    auto system = Make("emission=\"50\" life_time_max=\"1000\" life_time_min=\"1000\" system_life_time=\"10000\"");
    // A start other than 0 shows that Advance adds to the timer's total, while the simulated time
    // counts from the reset.
    system->GetTimer()->total = 1000;
    system->Advance(45, 20);
    EXPECT_EQ(system->GetTimer()->total, 1045);
    EXPECT_EQ(system->GetSimulatedTime(), 45u);
    // Births at 20 and 40 ms, then 5 ms more: one 45 ms step would give ages 0 and 22.
    std::multiset<int> ages;
    for (const SParticle* p : Particles(*system))
        ages.insert(p->age);
    EXPECT_EQ(ages, (std::multiset<int>{25, 5}));
    system->Advance(0, 20);
    EXPECT_EQ(system->GetTimer()->total, 1045);
}

// The movement between two positions of the emitter and the angle in radians it should give.
struct SMotionCase {
    float dx;
    float dy;
    float angle;
};

class ParticleMotionTest : public CParticleTest, public ::testing::WithParamInterface<SMotionCase> {};

// The emission points back along the path. Moving by +10 in x gives the angle -pi/2, and so the
// velocity (sin, -cos) * 100 = (-100, 0). Moving by +10 in y gives 0 and (0, -100).
TEST_P(ParticleMotionTest, TurnsEmissionByTheDirectionOfMotion)
{
    const SMotionCase& c = GetParam();
    // 12288 is the burst flag 4096 plus 8192, which turns the emission. Equal speed limits keep
    // chance out of the speed.
    auto system = Make("flags=\"12288\" emission=\"1\" start_speed_max=\"100\" start_speed_min=\"100\" "
                       "life_time_max=\"1000\" life_time_min=\"1000\" emiter_type=\"2\"");
    // The first call fixes a known starting point, so the second one moves the emitter by exactly
    // dx and dy.
    system->SetPosition(0, 0);
    system->SetPosition(c.dx, c.dy);
    EXPECT_NEAR(system->GetMotionAngle(), c.angle, 1e-5f);
    system->Advance(1, 1);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    const SParticle& p = system->GetParticle(0);
    EXPECT_NEAR(p.vx, std::sin(c.angle) * 100, 1e-3f);
    EXPECT_NEAR(p.vy, -std::cos(c.angle) * 100, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, ParticleMotionTest,
    ::testing::Values(SMotionCase{10, 0, -kPi / 2}, SMotionCase{-10, 0, kPi / 2}, SMotionCase{0, 10, 0},
        SMotionCase{0, -10, kPi}, SMotionCase{0, 0.00001f, 0}));

// The function's address also serves as a tag: the test compares it with Ellipse to choose how the
// value is judged.
struct SShapeCase {
    const char* attributes;
    // Distance from the shape: 0 on it or inside.
    float (*distance)(float x, float y);
    bool outline;
};

class ParticleShapeTest : public CParticleTest, public ::testing::WithParamInterface<SShapeCase> {};

// Not a length: the value is 1 on an ellipse with half axes 50 and 25, and less than 1 inside. The
// point (30, 20) gives 0.36 + 0.64 = 1. The test therefore measures against 1 and not 0.
float Ellipse(float x, float y) { return (x / 50) * (x / 50) + (y / 25) * (y / 25); }
// Distance to the nearest of the four edge lines. These run on past the corners, so (50, 40) gives
// 0 although it lies outside. The value is useful only together with RectangleInside.
float RectangleEdge(float x, float y) { return std::min(std::fabs(std::fabs(x) - 50), std::fabs(std::fabs(y) - 25)); }
// Zero or negative inside, positive outside: (40, 20) gives max(-10, -5) = -5.
float RectangleInside(float x, float y) { return std::max(std::fabs(x) - 50, std::fabs(y) - 25); }

TEST_P(ParticleShapeTest, BirthsLieWhereTheEmitterSays)
{
    // 16781312 is the burst flag 4096 plus 16777216, which puts births on the outline.
    auto system = Make(std::string(GetParam().attributes) +
        " pos=\"200 100\" emiter_size=\"100 50\" flags=\"" + (GetParam().outline ? "16781312" : "4096") +
        "\" emission=\"300\" life_time_max=\"1000\" life_time_min=\"1000\"");
    system->Advance(1, 1);
    ASSERT_EQ(system->GetParticleCount(), 300u);
    float spreadX = 0;
    for (const SParticle* p : Particles(*system)) {
        const float x = p->x - 200;
        const float y = p->y - 100;
        // Holds for the ellipse as well, as it lies within the same 100 by 50 box. For the filled
        // rectangle this is the whole check of position.
        ASSERT_LE(RectangleInside(x, y), 1e-3f) << x << ", " << y;
        const float d = GetParam().distance(x, y);
        if (GetParam().distance == Ellipse) {
            ASSERT_TRUE(GetParam().outline ? std::fabs(d - 1) < 1e-3f : d <= 1 + 1e-3f) << x << ", " << y;
        } else if (GetParam().outline) {
            ASSERT_LT(d, 1e-3f) << x << ", " << y;
        }
        spreadX = std::max(spreadX, std::fabs(x));
    }
    // Births piled up at the centre would pass the checks for filled shapes, so some must come
    // close to the half width of 50.
    EXPECT_GT(spreadX, 40) << "births spread over the shape";
}

INSTANTIATE_TEST_SUITE_P(Table, ParticleShapeTest,
    ::testing::Values(SShapeCase{"emiter_type=\"0\"", RectangleInside, false},
        SShapeCase{"emiter_type=\"0\"", RectangleEdge, true}, SShapeCase{"emiter_type=\"1\"", Ellipse, true},
        SShapeCase{"emiter_type=\"1\"", Ellipse, false}));

TEST_F(ParticleEmissionTest, TheEmitterAngleRotatesBirthOffsets)
{
    // A horizontal line of 100 turned by a quarter: births on the vertical through the emitter.
    auto system = Make("pos=\"200 100\" emiter_size=\"100 0\" emiter_angle=\"1.5707964\" flags=\"4096\" "
                       "emission=\"50\" life_time_max=\"1000\" life_time_min=\"1000\"");
    system->Advance(1, 1);
    // Both start far outside the possible range, so the first particle replaces them. With no
    // particles at all the checks below fail instead of passing unnoticed.
    float lowest = 1e9f;
    float highest = -1e9f;
    for (const SParticle* p : Particles(*system)) {
        EXPECT_NEAR(p->x, 200, 1e-3f);
        lowest = std::min(lowest, p->y);
        highest = std::max(highest, p->y);
    }
    // Births must reach more than 30 to both sides of y = 100, which rules out a line that was
    // shrunk or not turned.
    EXPECT_LT(lowest, 70);
    EXPECT_GT(highest, 130);
    EXPECT_GE(lowest, 50 - 1e-3f);
    EXPECT_LE(highest, 150 + 1e-3f);
}

// 1000 per second over 10 ms are ten births, 1 ms apart. The emitter covers 100 in that step, so
// neighbouring births lie 10 apart. The end of the path is used and its start at 0 is not.
TEST_F(ParticleEmissionTest, BirthsOfOneStepSpreadAlongTheEmitterPath)
{
    auto system = Make("emiter_type=\"2\" emission=\"1000\" life_time_max=\"1000\" life_time_min=\"1000\" "
                       "system_life_time=\"10000\"");
    system->SetPosition(0, 0);
    system->SetPosition(100, 0);
    system->Advance(10, 10);
    std::multiset<int> xs;
    for (const SParticle* p : Particles(*system))
        xs.insert(static_cast<int>(std::lround(p->x)));
    EXPECT_EQ(xs, (std::multiset<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
}

TEST_F(ParticleEmissionTest, OnlyTheCarryBitMovesLivingParticlesWithTheEmitter)
{
    for (const bool carry : {false, true}) {
        // 8392704 is the burst flag 4096 plus 8388608, which makes living particles move with the
        // emitter.
        auto system = Make(std::string("emiter_type=\"2\" pos=\"5 5\" emission=\"4\" life_time_max=\"1000\" ") +
            "life_time_min=\"1000\" flags=\"" + (carry ? "8392704" : "4096") + "\"");
        system->SetPosition(5, 5);
        system->Advance(1, 1);
        system->SetPosition(15, 5);
        for (const SParticle* p : Particles(*system)) {
            EXPECT_FLOAT_EQ(p->x, carry ? 15 : 5);
            EXPECT_EQ(p->birthX, 15) << "birth points always follow";
        }
        // Reset keeps the emitter at 15 instead of returning it to the 5 from the record.
        system->Reset();
        system->Advance(1, 1);
        EXPECT_FLOAT_EQ(system->GetParticle(0).x, 15) << "new births start at the emitter";
    }
}

TEST_F(ParticleEmissionTest, TheRandomSpinBitNegatesSomeSpinRates)
{
    for (const bool random : {false, true}) {
        // 135168 is the burst flag 4096 plus 131072, which lets a spin rate change its sign by
        // chance.
        auto system = Make(std::string("spin=\"0 1 0 1 0\" flags=\"") + (random ? "135168" : "4096") +
            "\" emission=\"60\" life_time_max=\"1000\" life_time_min=\"1000\"");
        system->Advance(1, 1);
        int negated = 0;
        for (const SParticle* p : Particles(*system)) {
            // Born at age 0, turned by 1 ms at the first-half rate (1 - start) / 500.
            const float start = p->angle - p->angleRateFirst;
            const float rate = (1 - start) / 500;
            ASSERT_NEAR(std::fabs(p->angleRateFirst), std::fabs(rate), 1e-5f);
            // Rates close to 0 are left out, because rounding within the tolerance above could
            // flip their sign and count as a negation.
            if (std::fabs(rate) > 1e-4f && (p->angleRateFirst > 0) != (rate > 0))
                ++negated;
        }
        if (random)
            EXPECT_GT(negated, 10);
        else
            EXPECT_EQ(negated, 0);
    }
}

// Flags without the burst bit, a size that stays constant, and the shift expected after one step
// of 1000 ms.
struct SForceCase {
    uint32_t flags;
    float size;
    float dx;
    float dy;
};

class ParticleForceTest : public CParticleTest, public ::testing::WithParamInterface<SForceCase> {};

TEST_P(ParticleForceTest, GravityAndWindFollowTheirBits)
{
    const SForceCase& c = GetParam();
    // std::to_string writes six decimals, so 0.000001 is the smallest size that does not turn into
    // 0 here.
    const std::string size = std::to_string(c.size);
    auto system = Make("emiter_type=\"2\" pos=\"0 0\" grav_max=\"100\" grav_min=\"100\" wind_max=\"100\" "
                       "wind_min=\"100\" life_time_max=\"60000\" life_time_min=\"60000\" emission=\"1\" size=\"" +
        size + " " + size + " " + size + " 0 0\" flags=\"" + std::to_string(c.flags | kParticleBurst) + "\"");
    // Game time has not moved, so this Tick creates the particle at age 0 before forces have acted
    // on it.
    system->Tick();
    ASSERT_EQ(system->GetParticleCount(), 1u);
    // One large step matters for the numbers. The velocity grows to 100 first and then moves the
    // particle for 1 s, giving 100; many small steps would come close to 50.
    system->Advance(1000, 1000);
    EXPECT_NEAR(system->GetParticle(0).x, c.dx, 1e-2f);
    EXPECT_NEAR(system->GetParticle(0).y, c.dy, 1e-2f);
}

// The acceleration is 100 and the size 2: scaling by size gives 200 and dividing by it gives 50.
// The first row sets no wind flag, so its wind of 100 has no effect. Sizes near 0 bring a scaled
// force down to nearly nothing.
INSTANTIATE_TEST_SUITE_P(Table, ParticleForceTest,
    ::testing::Values(SForceCase{0, 2, 0, 100}, SForceCase{kParticleGravityBySize, 2, 0, 200},
        SForceCase{kParticleGravityBySize | kParticleGravityDivided, 2, 0, 50},
        SForceCase{kParticleGravityBySize, 0.000001f, 0, 0}, SForceCase{kParticleWind, 2, 100, 100},
        SForceCase{kParticleWind | kParticleWindBySize, 2, 200, 100},
        SForceCase{kParticleWind | kParticleWindBySize | kParticleWindDivided, 2, 50, 100},
        SForceCase{kParticleWind | kParticleWindBySize | kParticleGravityBySize, 0.000001f, 0, 0}));

TEST_F(ParticleEmissionTest, RadialAndTangentialAccelerationHaveTheirReference)
{
    for (const bool toEmitter : {false, true}) {
        // Born still somewhere on a line of 200 around the emitter at 0.
        auto system = Make(std::string("emiter_size=\"200 0\" rad_acc_max=\"100\" rad_acc_min=\"100\" ") +
            "tang_acc_max=\"30\" tang_acc_min=\"30\" life_time_max=\"60000\" life_time_min=\"60000\" " +
            "emission=\"1\" flags=\"" + std::to_string(kParticleBurst | (toEmitter ? uint32_t{kParticleRelativeToEmitter} : 0u)) +
            "\"");
        system->SetPosition(0, 0);
        system->Tick();
        ASSERT_EQ(system->GetParticleCount(), 1u);
        const float born = system->GetParticle(0).x;
        // Keeps both references at least 5 away from the particle, so the direction away from them
        // is well defined.
        ASSERT_GT(std::fabs(born), 10);
        // The emitter goes half way to the particle and the birth point with it, beyond it:
        // the particle lies between the two references.
        system->SetPosition(born / 2, 0);
        system->Advance(1000, 1000);
        // For a birth at 40 the emitter moves to 20 and the birth point to 60. Pushed away from
        // the emitter, the particle ends at (140, 30); pushed away from the birth point, it ends
        // at (-60, -30).
        const float away = (toEmitter ? 1.0f : -1.0f) * (born > 0 ? 1.0f : -1.0f);
        EXPECT_NEAR(system->GetParticle(0).x, born + away * 100, 1e-2f);
        EXPECT_NEAR(system->GetParticle(0).y, away * 30, 1e-2f);
    }
}

TEST_F(ParticleEmissionTest, ADeadParticleIsReplacedByTheLastOneInTheSamePass)
{
    auto system = Make("emiter_type=\"2\" flags=\"4096\" emission=\"40\" life_time_max=\"1000\" life_time_min=\"0\"");
    system->Tick();
    ASSERT_EQ(system->GetParticleCount(), 40u);
    // Counted before the step, while the dying particles are still there. A life of exactly 500
    // counts as surviving, since a particle dies once its age exceeds its life.
    size_t survivors = 0;
    for (const SParticle* p : Particles(*system))
        survivors += p->lifeTime >= 500 ? 1 : 0;
    system->Advance(500, 500);
    ASSERT_EQ(system->GetParticleCount(), survivors);
    // The particle moved into a freed place must still be handled in this pass. Skipping it would
    // leave its age at 0, and handling it twice would give 1000.
    for (const SParticle* p : Particles(*system))
        EXPECT_EQ(p->age, 500) << "every survivor aged once";
}

// Lives are held between 0 and 65500 ms. A life of 0 has no halves to divide by, so its rates must
// be 0 instead of infinite, and the particle is gone after the first millisecond.
TEST_F(ParticleEmissionTest, LifeTimesAreCappedAndNeverNegative)
{
    auto longLived = Make("flags=\"4096\" emission=\"3\" life_time_max=\"100000\" life_time_min=\"100000\"");
    longLived->Tick();
    for (const SParticle* p : Particles(*longLived))
        EXPECT_EQ(p->lifeTime, 65500);

    // A negative life and the default life of 0 give particles without halves: no rates.
    auto shortLived = Make("flags=\"4096\" emission=\"20\" life_time_max=\"0\" life_time_min=\"-500\" "
                           "size=\"1 2 3 0 0\" spin=\"1 2 3 0 0\" start_color=\"4278190080\" mid_color=\"4294967295\"");
    shortLived->Tick();
    ASSERT_EQ(shortLived->GetParticleCount(), 20u);
    for (const SParticle* p : Particles(*shortLived)) {
        EXPECT_EQ(p->lifeTime, 0);
        EXPECT_EQ(p->sizeRateFirst, 0);
        EXPECT_EQ(p->sizeRateSecond, 0);
        EXPECT_EQ(p->angleRateFirst, 0);
        EXPECT_EQ(p->angleRateSecond, 0);
    }
    shortLived->Advance(1, 1);
    EXPECT_EQ(shortLived->GetParticleCount(), 0u);
}

TEST_F(ParticleEmissionTest, AVeryLongFrameLeavesNoParticle)
{
    auto system = Make("emission=\"100\" life_time_max=\"65500\" life_time_min=\"65500\" system_life_time=\"1000\"");
    system->Advance(500, 20);
    ASSERT_EQ(system->GetParticleCount(), 50u);
    // 70000 ms exceed the longest life a particle can have, and the system life of 1000 ms has
    // passed too, so no births replace the dead.
    Frame(*system, 70000);
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

// Birth points are held to the range of a signed 16-bit number. Plain truncation would turn 100000
// into -31072, on the other side of the origin.
TEST_F(ParticleEmissionTest, FarBirthPointsSaturate)
{
    auto system = Make("emiter_type=\"2\" pos=\"100000 -100000\" flags=\"4096\" emission=\"1\" life_time_max=\"1000\"");
    system->Tick();
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(system->GetParticle(0).birthX, 32767);
    EXPECT_EQ(system->GetParticle(0).birthY, -32768);
}

} // namespace
} // namespace zj::graphics

namespace zj::graphics {
namespace {

class ParticleHostileValueTest : public test::CParticleTest, public ::testing::WithParamInterface<const char*> {};

// Records from files may hold any number: the system stays within its limits.
TEST_P(ParticleHostileValueTest, ExtremeNumbersKeepTheSystemWithinItsLimits)
{
    const std::string v = GetParam();
    for (const char* attribute : {"emission", "life_time_max", "life_time_min", "system_life_time", "emiter_size",
             "pos", "start_speed_max", "grav_max", "size", "spin", "direction"}) {
        // Repeats the number as often as the attribute takes values: two for a pair, five for size
        // and spin, whose middle value stays 1.
        const std::string value = std::string(attribute) == "pos" || std::string(attribute) == "emiter_size"
            ? v + " " + v
            : std::string(attribute) == "size" || std::string(attribute) == "spin" ? v + " " + v + " 1 " + v + " " + v
                                                                                   : v;
        // The tested attribute is added at the end, so some, such as "emission", occur twice in
        // the element. Make expects the record to be accepted even so.
        auto system = Make(std::string("emission=\"50\" life_time_max=\"500\" system_life_time=\"1000\" ") +
            "emiter_type=\"1\" emiter_size=\"10 10\" " + attribute + "=\"" + value + "\"");
        // Sets a usable rate again, so that an emission of nan or below 0 in the record does not
        // keep the steps below from having births to work on.
        system->SetEmission(50);
        system->Advance(200, 20);
        system->SetPosition(1e30f, -1e30f);
        system->Advance(70000, 35000);
        // Only upper limits are checked, because how many particles are born or survive depends on
        // the value.
        EXPECT_LE(system->GetParticleCount(), static_cast<uint32_t>(CParticleSystem::kMaxParticles)) << attribute;
        EXPECT_LE(system->GetMaxParticles(), 512) << attribute;
    }
}

// 3e-39 is a subnormal float, below the smallest normal one of about 1.2e-38. Unlike 0 it passes a
// test for zero, yet dividing by it gives enormous results.
INSTANTIATE_TEST_SUITE_P(Values, ParticleHostileValueTest,
    ::testing::Values("nan", "inf", "-inf", "1e30", "-1e30", "3e-39"));

} // namespace
} // namespace zj::graphics
