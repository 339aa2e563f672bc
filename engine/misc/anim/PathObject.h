#pragma once

#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/Path.h"

namespace zj::misc::anim {

// The clip object that holds one path for others to follow. Its position, corners and
// angle are the path's frame; it has no colour, blending, flip or control flags.
class CPathObject : public CClipObject {
public:
    static const char* const kTypeName;

    explicit CPathObject(zj::core::CClock* clock);
    CPathObject(const CPathObject& other) = default;
    ~CPathObject() override;

    // A debugging aid: clips never draw their paths.
    void Draw(zj::graphics::CRenderer& renderer) override;
    zj::misc::CVector2 GetPosition() override { return m_path.GetFrame().position; }
    void SetCorners(const ClipCorners& corners) override;
    ClipCorners GetCorners() override { return m_path.GetFrame().corners; }
    void ResetCorners() override {}
    void SetAngle(float radians) override;
    float GetAngle() override { return m_path.GetFrame().angle; }
    void SetColor(const zj::graphics::CColor&) override {}
    zj::graphics::CColor GetColor() override { return zj::graphics::CColor(0xFFFFFFFFu); }
    void SetAdditive(bool) override {}
    bool GetAdditive() override { return false; }
    int32_t GetFlip() override { return 0; }
    void SetFlip(int32_t) override {}
    int32_t GetControlFlags() override { return 0; }
    void SetControlFlags(int32_t) override {}
    ClipGeometry GetGeometry() override { return m_path.GetFrame(); }
    // Within 3 clip units of the curve; a path without segments is hit everywhere.
    bool HitTest(const zj::misc::CVector2& point) override;
    void ReloadAssets() override {}
    // The frame from the record, then its closed flag and its points as authored.
    void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths) override;
    const char* GetTypeName() override { return kTypeName; }
    std::unique_ptr<CClipObject> Clone() override;
    bool PrepareResources() override { return true; }
    void SetPositionRaw(const zj::misc::CVector2& position) override;

    CPath& GetPath() { return m_path; }
    const CPath& GetPath() const { return m_path; }
    bool IsClosed() const { return m_path.IsClosed(); }

private:
    CPath m_path;
};

} // namespace zj::misc::anim
