#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/res/AssetDependencies.h"
#include "platform/os/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zj::graphics {
class CRenderer;
class CRenderPipelineControl;
} // namespace zj::graphics

namespace qe::dump {
struct CStoredColor;
}

namespace qe {

class CScene;
class CSceneObjectState;

// Below half a degree (in radians) images, clips and videos are drawn and hit-tested unturned.
inline constexpr float kMinDrawnAngle = 0.008726389f;

// Everything a scene shows: an image, a clip, a video, a polygon area or a group. Objects
// made from the level dump keep pointing at their object record for their id, guid and
// properties; the scene owns them, draws them through Render, updates and hit-tests them.
class CSceneObject : public zj::res::IAssetDependencies {
public:
    // GetType answers.
    enum Type : uint32_t { kTypeArea = 0, kTypeGroup = 1, kTypeImage = 2, kTypeClip = 3, kTypeVideo = 4 };
    // Flag bits.
    static constexpr uint32_t kFlagNoTouch = 1;
    static constexpr uint32_t kFlagHidden = 2;
    static constexpr uint32_t kFlagHiddenToo = 4;
    static constexpr uint32_t kHiddenFlags = kFlagHidden | kFlagHiddenToo;
    // Neither touched nor hit-tested by groups.
    static constexpr uint32_t kUntouchableFlags = kFlagNoTouch | kHiddenFlags;
    // Only in saved states of clips and videos: their animation or play bit.
    static constexpr uint32_t kStateFlag = 0x40000000;
    // The flags a saved state keeps.
    static constexpr uint32_t kSavedFlags = 0xFFFF;

    // Flags 0, no alpha, z 0, no record, no render effect.
    explicit CSceneObject(CScene& scene);
    // Deletes the render effect.
    ~CSceneObject() override;
    CSceneObject& operator=(const CSceneObject&) = delete;

    // The virtual operations in slot order.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override = 0;
    virtual void Update() = 0;
    // point in scene coordinates.
    virtual bool HitTest(const platform::POINT& point) = 0;
    virtual uint32_t GetType() const = 0;
    // A copy owned by the caller.
    virtual std::unique_ptr<CSceneObject> Clone() const = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual zj::misc::CVector2 GetPosition() const = 0;
    virtual zj::misc::CVector2 GetSize() const = 0;
    virtual void SetSize(float x, float y) = 0;
    // Radians.
    virtual float GetAngle() const = 0;
    virtual void SetAngle(float radians) = 0;
    // The low 16 flag bits into "flags" and the depth into "z"; loading restores them
    // only from a state of the object's guid.
    virtual void SaveState(CSceneObjectState& state);
    virtual bool LoadState(CSceneObjectState& state);
    // False in every engine class; game objects handle taps here.
    virtual bool OnTouch(const platform::POINT& point);
    virtual bool ReservedQuery(void* argument);
    // One loading step; true when the object is ready.
    virtual bool FinishLoading() = 0;
    // Drops what FinishLoading acquired.
    virtual void Unload() = 0;
    // Draws the object itself; Render calls it.
    virtual void Draw(zj::graphics::CRenderer& renderer) = 0;

    // Draws the object with its alpha applied to the current colour, inside its render effect.
    void Render(zj::graphics::CRenderer& renderer);

    // The first loading step of every type: the record, its flags and its "render_effect".
    void LoadFromRecord(const uint8_t* record);
    // The record's id, or the empty id without a record.
    const zj::core::CKeyString& GetId() const;
    // The record's guid, or 0 without a record.
    uint64_t GetGuid() const;
    const uint8_t* GetRecord() const { return m_record; }
    // The value of the record's first property with the key, or null.
    const zj::core::CKeyString* FindProperty(std::string_view key) const;

    CScene& GetScene() const { return *m_scene; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool HasFlag(uint32_t mask) const { return (m_flags & mask) != 0; }
    void AddFlags(uint32_t mask) { m_flags |= mask; }
    void ClearFlags(uint32_t mask) { m_flags &= ~mask; }
    // Above -1 it scales the alpha of what the object draws; -1 leaves the colour alone.
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    // The depth: the scene's sort key.
    float GetZ() const { return m_z; }
    void SetZ(float z) { m_z = z; }
    zj::graphics::CRenderPipelineControl* GetRenderEffect() const { return m_renderEffect.get(); }

    // Shared with the object's handles, which read null once it is gone.
    const std::shared_ptr<const char>& GetLifetimeToken() const { return m_token; }

protected:
    // Flags, alpha, scene, z and record; a copy of the render effect; a token of its own.
    CSceneObject(const CSceneObject& other);

    // Clips and videos keep one bit of their own in the saved flags, as bit 30.
    static void SetStateFlag(CSceneObjectState& state, bool on);
    static bool HasStateFlag(CSceneObjectState& state);

    // The colour of a payload.
    static zj::graphics::CColor ColorOf(const dump::CStoredColor& stored);

private:
    CScene* m_scene;
    uint32_t m_flags = 0;
    float m_alpha = -1.0f;
    float m_z = 0.0f;
    const uint8_t* m_record = nullptr;
    std::unique_ptr<zj::graphics::CRenderPipelineControl> m_renderEffect;
    std::shared_ptr<const char> m_token;
};

// A reference to a scene object that does not keep it alive: Get gives null once the
// object has been destroyed, so timed actions and commands never write into freed memory.
class CObjectHandle {
public:
    CObjectHandle() = default;
    explicit CObjectHandle(CSceneObject* object);
    // The object, or null when there is none or it is gone.
    CSceneObject* Get() const { return m_token.expired() ? nullptr : m_object; }
    template <class T>
    T* GetAs() const
    {
        return static_cast<T*>(Get());
    }
    void Reset();
    explicit operator bool() const { return Get() != nullptr; }

private:
    CSceneObject* m_object = nullptr;
    std::weak_ptr<const char> m_token;
};

// The report of a typed lookup that found nothing of the type: a log line through the
// message box, "Can't find object or object has different type..." with the id, the
// type name ("Area", "Clip", "Group", "Image") and the id of the scene or group asked.
void ReportMissingObject(const zj::core::CKeyString& id, const char* typeName, const zj::core::CKeyString& owner);

} // namespace qe
