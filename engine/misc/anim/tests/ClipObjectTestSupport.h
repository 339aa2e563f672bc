/*
 * Lets a test watch what clip code does to a clip object and to the two interfaces around it. The
 * recording object's setters store their argument in a public field and append a line of text to
 * its call list; its getters answer from those fields without logging, so a test may read state at
 * any time without disturbing the recorded sequence. Path lookups are answered from a map the test
 * fills beforehand, and marker ids pile up in a list the test reads afterwards.
 */
#pragma once

// Fakes for the clip object tests: the recording audio manager, a clip object kind that
// records every slot call, and a path resolver.
#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/PathObject.h"
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "engine/res/KeyStringValue.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zj::misc::anim::test {

// A kind that keeps its visual state and records every slot call, as "Name(args)".
class CRecordingObject : public CClipObject {
public:
    static const char* const kTypeName;

    explicit CRecordingObject(zj::core::CClock* clock = nullptr) : CClipObject(clock) {}
    CRecordingObject(const CRecordingObject&) = default;

    void Draw(zj::graphics::CRenderer&) override { Log("Draw()"); }
    void Tick() override { Log("Tick()"); }
    zj::misc::CVector2 GetPosition() override { return position; }
    void SetCorners(const ClipCorners& c) override
    {
        corners = c;
        // The corners are written in index order, x before y, so the text holds eight numbers and
        // an expected string must keep that order.
        Log("SetCorners(" + Num(c.points[0].x) + ", " + Num(c.points[0].y) + ", " + Num(c.points[1].x) + ", "
            + Num(c.points[1].y) + ", " + Num(c.points[2].x) + ", " + Num(c.points[2].y) + ", " + Num(c.points[3].x)
            + ", " + Num(c.points[3].y) + ")");
    }
    ClipCorners GetCorners() override { return corners; }
    // Only the call is recorded: corners keeps the value of the last SetCorners, so GetCorners
    // does not show a reset.
    void ResetCorners() override { Log("ResetCorners()"); }
    void SetAngle(float radians) override
    {
        angle = radians;
        Log("SetAngle(" + Num(radians) + ")");
    }
    float GetAngle() override { return angle; }
    void SetColor(const zj::graphics::CColor& c) override
    {
        color = c;
        Log("SetColor(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")");
    }
    zj::graphics::CColor GetColor() override { return color; }
    void SetAdditive(bool a) override
    {
        additive = a;
        Log("SetAdditive(" + Num(a) + ")");
    }
    bool GetAdditive() override { return additive; }
    int32_t GetFlip() override { return flip; }
    void SetFlip(int32_t bits) override
    {
        flip = bits;
        Log("SetFlip(" + Num(bits) + ")");
    }
    int32_t GetControlFlags() override { return controlFlags; }
    void SetControlFlags(int32_t bits) override
    {
        controlFlags = bits;
        Log("SetControlFlags(" + Num(bits) + ")");
    }
    const char* GetTypeName() override { return kTypeName; }
    // Goes through the copy constructor, so the clone starts with the calls logged so far as well
    // as the visual state. Take from the clone first if only its later calls matter.
    std::unique_ptr<CClipObject> Clone() override { return std::make_unique<CRecordingObject>(*this); }
    void SetPositionRaw(const zj::misc::CVector2& p) override
    {
        position = p;
        Log("SetPositionRaw(" + Num(p.x) + ", " + Num(p.y) + ")");
    }

    // Swapping leaves the member empty, so each Take returns just the calls made since the one
    // before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    zj::misc::CVector2 position{0.0f, 0.0f};
    ClipCorners corners{};
    float angle = 0.0f;
    zj::graphics::CColor color{0xFFFFFFFFu};
    bool additive = false;
    int32_t flip = 0;
    int32_t controlFlags = 0;
    std::vector<std::string> calls;

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
};

// Being inline, the definition can stand in a header that several test sources include without
// clashing at link time.
inline const char* const CRecordingObject::kTypeName = "recording";

// Resolves path ids to the path objects a test registered.
class CTestPathResolver final : public CClipObject::LoadPathHelper {
public:
    CPathObject* FindPath(const zj::core::CKeyString& id) override
    {
        const auto found = paths.find(std::string(zj::res::KeyText(id)));
        return found != paths.end() ? found->second : nullptr;
    }
    // The pointers are not owned: a registered path object has to outlive its use through this
    // resolver. An id that is not in the map resolves to null.
    std::map<std::string, CPathObject*> paths;
};

// Records the marker ids it is told.
class CRecordingMarkers final : public IClipMarkerListener {
public:
    void OnMarker(const zj::core::CKeyString& id) override { markers.emplace_back(zj::res::KeyText(id)); }
    std::vector<std::string> markers;
};

} // namespace zj::misc::anim::test
