#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/misc/anim/ClipData.h"
#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/PathObject.h"
#include "engine/res/AssetDependencies.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::graphics {
class CRenderer;
}

namespace zj::misc::anim {

// One playable animation clip: the objects and paths of a "Clip" asset's data, placed by
// the clip's position, displayed size, angle, flips and colour. A relative clip keeps its
// objects in its own space and draws them through its matrix; an absolute one keeps them
// in the owner's space and moves, turns and scales them all when it is moved, turned or
// scaled. The objects point into the clip data, which the clip holds a share of.
class CClip : public zj::res::IAssetDependencies {
public:
    // The deepest chain of clips nested in one another that loads.
    static constexpr size_t kMaxNesting = 16;

    CClip();
    CClip(const CClip& other);
    CClip& operator=(const CClip&) = delete;
    ~CClip() override;

    // Appends what every object needs; kErrorGeneral as soon as one fails.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    void Clear();
    // Loads the clip data of id from the clips factory; false (and an empty clip) when it
    // cannot be had, or when the clip is already being loaded in the current chain of
    // nested clips or would nest deeper than kMaxNesting. With reset the clip shows at its
    // native size at (0, 0), unturned, white, unflipped and not additive. Every object
    // then plays from time 0.
    bool Load(const zj::core::CKeyString& id, bool reset);
    void Update();
    void Draw(zj::graphics::CRenderer& renderer);
    // Point in the space the clip is placed in.
    bool HitTest(const zj::misc::CVector2& point);

    void SetTime(int32_t ms);
    void SeekTime(int32_t ms);
    void Pause();
    void Resume();
    void Rewind();
    void StopSounds();
    void SetMuted(bool muted);
    void ReloadAssets();
    // The latest end of the objects played once; -1 when none is.
    int32_t GetDuration() const;
    CClipObject* FindObject(const zj::core::CKeyString& id) const;
    CPathObject* FindPath(const zj::core::CKeyString& id);

    void SetPosition(const zj::misc::CVector2& position);
    void SetScale(const zj::misc::CVector2& size);
    void SetAngle(float radians);
    void SetColor(const zj::graphics::CColor& color) { m_color = color; }
    void SetAdditive(bool additive) { m_additive = additive ? 1 : 0; }
    void SetFlip(int32_t bits) { m_flip = bits; }

    const zj::core::CKeyString& GetId() const { return m_id; }
    // x, y, w, h of the clip data's box.
    const float* GetBox() const { return m_box; }
    const zj::misc::CVector2& GetPosition() const { return m_position; }
    const zj::misc::CVector2& GetSize() const { return m_size; }
    float GetAngle() const { return m_angle; }
    const zj::graphics::CColor& GetColor() const { return m_color; }
    int32_t GetFlip() const { return m_flip; }
    bool IsAdditive() const { return m_additive != 0; }
    bool IsMuted() const { return m_muted != 0; }
    bool IsAbsolute() const { return m_absolute != 0; }
    const std::vector<std::unique_ptr<CClipObject>>& GetObjects() const { return m_objects; }
    const std::vector<CPathObject>& GetPaths() const { return m_paths; }
    // The clip data the objects point into (null when empty).
    const std::shared_ptr<const ClipDataHeader>& GetData() const { return m_data; }

protected:
    // The objects in drawing order, for owners that place objects of their own.
    std::vector<std::unique_ptr<CClipObject>>& MutableObjects() { return m_objects; }

private:
    class CPathResolver;

    // Identity for a relative clip, the clip's placement for an absolute one.
    ClipTransform MakeTransform() const;
    CPathObject* FindPathByRecordId(const zj::core::CKeyString& id);
    void LoadRecords(const ClipDataHeader* header);
    static std::unique_ptr<CClipObject> CreateObject(const ClipObjectRecord* record);
    bool HitImage(CClipObject& object, const zj::misc::CVector2& point, bool* final);

    std::vector<std::unique_ptr<CClipObject>> m_objects;
    std::vector<CPathObject> m_paths;
    float m_box[4] = {0, 0, 0, 0};
    zj::res::CAssetKey m_id;
    zj::misc::CVector2 m_position{0, 0};
    zj::misc::CVector2 m_size{0, 0};
    float m_angle = 0;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
    int32_t m_flip = 0;
    uint8_t m_additive = 0;
    uint8_t m_muted = 0;
    uint8_t m_absolute = 0;
    std::shared_ptr<const ClipDataHeader> m_data;
};

} // namespace zj::misc::anim
