// Per-frame keyframe evaluation of clip objects (CClipObject::Update) against a plain
// loop that interpolates the same keypoint arrays by time.
#include "engine/core/tests/SteppedTime.h"
#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/ClipXmlReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using zj::misc::CVector2;

constexpr int kObjects = 1000;
constexpr int kKeypoints = 16;
// One iteration covers 600 * 16 = 9600 ms, which is 6.4 passes over the 1500 ms from the first
// keypoint to the last.
constexpr int kFrames = 600;
constexpr int kFrameMs = 16;
constexpr int kKeypointSpacing = 100; // ms

// One looping image with 16 interpolated keypoints that move, turn and fade.
std::string ClipXml()
{
    std::string xml = "<?xml version=\"1.0\"?><Clip><image id=\"runner\" at=\"1\" vis=\"true\">";
    for (int k = 0; k < kKeypoints; ++k) {
        char keypoint[256];
        // The position steps wrap by the modulo: y is 145 at keypoint 5 and 174 % 150 = 24 at
        // keypoint 6. The corners are the same in every keypoint, yet they are still there to be
        // interpolated. In the colour only bits 8 to 15 change, from 0 to 240; with the top byte
        // set, the cast makes it a negative number for %d.
        std::snprintf(keypoint, sizeof(keypoint),
            "<kp t=\"%d\" p=\"%d %d\" py=\"-10 -10 10 -10 10 10 -10 10\" a=\"%.2f\" c=\"%d\" itpl=\"true\"/>",
            k * kKeypointSpacing, k * 13 % 200, k * 29 % 150, k * 0.1, static_cast<int>(0xFF000000u | (k * 16u) << 8));
        xml += keypoint;
    }
    return xml + "</image></Clip>";
}

// A kind that keeps its visual state, as an image object does.
class CPoseObject final : public CClipObject {
public:
    // The object has no drawing of its own: Draw is empty, and the setters for position, corners,
    // angle, colour, flip and control flags just store their values. What is timed is therefore
    // the update in the base class and the virtual calls it makes.
    CPoseObject() : CClipObject(nullptr) {}
    void Draw(zj::graphics::CRenderer&) override {}
    CVector2 GetPosition() override { return position; }
    void SetCorners(const ClipCorners& c) override { corners = c; }
    ClipCorners GetCorners() override { return corners; }
    void ResetCorners() override {}
    void SetAngle(float a) override { angle = a; }
    float GetAngle() override { return angle; }
    void SetColor(const zj::graphics::CColor& c) override { color = c; }
    zj::graphics::CColor GetColor() override { return color; }
    void SetAdditive(bool) override {}
    bool GetAdditive() override { return false; }
    int32_t GetFlip() override { return flip; }
    void SetFlip(int32_t bits) override { flip = bits; }
    int32_t GetControlFlags() override { return controlFlags; }
    void SetControlFlags(int32_t bits) override { controlFlags = bits; }
    const char* GetTypeName() override { return "pose"; }
    // The copy constructor carries over the base state as well as the pose fields.
    std::unique_ptr<CClipObject> Clone() override { return std::make_unique<CPoseObject>(*this); }
    void SetPositionRaw(const CVector2& p) override { position = p; }

    CVector2 position{};
    ClipCorners corners{};
    float angle = 0.0f;
    zj::graphics::CColor color{0xFFFFFFFFu};
    int32_t flip = 0;
    int32_t controlFlags = 0;
};

// The reference's counterpart of the pose: four corners as x, y pairs, and colour channels in 16
// bits.
struct CPose {
    CVector2 position;
    float corners[8];
    float angle;
    int16_t color[4];
};

// Both benchmarks read the same keypoints through this. The parser hands back a raw buffer, which
// the unique_ptr takes over and frees with delete[]; a refused clip gives null, and the callers
// then skip the run.
std::unique_ptr<unsigned char[]> ParseBenchClip()
{
    const std::string xml = ClipXml();
    unsigned char* data = nullptr;
    if (!ParseClipXml(&data, xml.data(), xml.size()))
        return nullptr;
    return std::unique_ptr<unsigned char[]>(data);
}

void ClipUpdateOurs(benchmark::State& state)
{
    // Declared first, so it is destroyed last, after the objects that run on its time.
    zj::test::CScopedTimeManager time;
    const auto data = ParseBenchClip();
    if (!data) {
        state.SkipWithError("clip refused");
        return;
    }
    // The record is reached through the parsed buffer and not held separately, so data has to stay
    // alive while the objects use it. It is declared before them and so outlives them.
    const ClipObjectRecord* record = FirstClipRecord(reinterpret_cast<const ClipDataHeader*>(data.get()));
    std::vector<std::unique_ptr<CPoseObject>> objects;
    const ClipTransform identity = ClipTransform::Identity();
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<CPoseObject>());
        objects.back()->LoadFromRecord(record, nullptr);
        // The phases are 7 ms apart and wrap at the cycle length: object 214 starts at 1498,
        // object 215 at 5. The record is loaded before the time is set, and the object resumes
        // from there. The reference uses the same phases.
        objects.back()->SetTime(i * 7 % 1500, true, identity); // objects in different phases
        objects.back()->Resume();
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            // The clock moves once per frame, before the objects, so that all of them are updated
            // for the same moment. It is not reset between iterations; the animation just runs on.
            time.Step(kFrameMs);
            for (const auto& object : objects)
                object->Update(identity);
        }
        benchmark::DoNotOptimize(objects.back()->position);
    }
    // An item is one update of one object, 600,000 per iteration, counted the same way in the
    // reference.
    state.SetItemsProcessed(state.iterations() * kObjects * kFrames);
}

// Keypoint arrays interpolated by time in a plain loop: the segment found by a linear
// scan from the start, every value interpolated and stored.
void ClipUpdateReference(benchmark::State& state)
{
    const auto data = ParseBenchClip();
    if (!data) {
        state.SkipWithError("clip refused");
        return;
    }
    const ClipObjectRecord* record = FirstClipRecord(reinterpret_cast<const ClipDataHeader*>(data.get()));
    const ClipKeypoint* keypoints = GetClipRecordKeypoints(record);
    // The last keypoint's time, 15 * 100 = 1500 ms, is the length of the loop.
    const int32_t cycle = keypoints[kKeypoints - 1].time;
    std::vector<CPose> poses(kObjects);
    std::vector<int32_t> phases(kObjects);
    for (int i = 0; i < kObjects; ++i)
        phases[i] = i * 7 % 1500;
    int32_t now = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            now += kFrameMs;
            for (int i = 0; i < kObjects; ++i) {
                // The remainder is at most 1499, so t stays below the last keypoint's time and
                // there is a keypoint after it. Object 3 in the first frame has t = 21 + 16 = 37.
                const int32_t t = (phases[i] + now) % cycle;
                int k = 0;
                // The scan stops at k = 14 at the latest, which keeps k + 1 inside the array. A
                // time equal to a keypoint's belongs to the segment that starts there: t = 100
                // gives k = 1.
                while (k + 2 < kKeypoints && keypoints[k + 1].time <= t)
                    ++k;
                const ClipKeypoint& a = keypoints[k];
                const ClipKeypoint& b = keypoints[k + 1];
                // Neighbouring keypoints are 100 ms apart, so the divisor is not zero and f lies
                // from 0 up to, but not including, 1. t = 37 gives 0.37 in segment 0, t = 1499
                // gives 0.99 in segment 14.
                const float f = static_cast<float>(t - a.time) / static_cast<float>(b.time - a.time);
                CPose& pose = poses[i];
                pose.position = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
                for (int c = 0; c < 8; ++c)
                    pose.corners[c] = a.corners[c] + (b.corners[c] - a.corners[c]) * f;
                pose.angle = a.angle + (b.angle - a.angle) * f;
                // The cast cuts off the fraction: 5.92 is stored as 5.
                pose.color[0] = static_cast<int16_t>(a.color.r + (b.color.r - a.color.r) * f);
                pose.color[1] = static_cast<int16_t>(a.color.g + (b.color.g - a.color.g) * f);
                pose.color[2] = static_cast<int16_t>(a.color.b + (b.color.b - a.color.b) * f);
                pose.color[3] = static_cast<int16_t>(a.color.a + (b.color.a - a.color.a) * f);
            }
            // A compiler barrier between frames, against dropping the stores of one frame because
            // the next overwrites them.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(poses.back().position);
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kFrames);
}

} // namespace

BENCHMARK(ClipUpdateOurs)->Name("ClipUpdate/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ClipUpdateReference)->Name("ClipUpdate/reference")->Unit(benchmark::kMillisecond);
