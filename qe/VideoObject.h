#pragma once

#include "engine/core/Color.h"
#include "qe/SceneObject.h"

#include <memory>

namespace zj::graphics {
class CVideo;
}

namespace qe {

// A video of the videos factory shown like an image. It plays while it holds the video:
// started when its scene opens (with the play bit), dropped at its end unless it loops,
// and stopped by the scene and by scripts. Clones share the video.
class CVideoObject : public CSceneObject {
public:
    // Video flag bits.
    static constexpr uint16_t kVideoPlay = 2;
    static constexpr uint16_t kVideoFlipH = 4;
    static constexpr uint16_t kVideoFlipV = 8;

    explicit CVideoObject(CScene& scene);
    // Forgets the video, which stays the factory's.
    ~CVideoObject() override;

    // The common step, then placement, colour, play and flip bits of the payload.
    void LoadFromRecord(const uint8_t* record);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    // Advances the video one frame; a video that does not loop is dropped at its end.
    void Update() override;
    // By the frame size; no pixel test.
    bool HitTest(const platform::POINT& point) override;
    uint32_t GetType() const override { return kTypeVideo; }
    std::unique_ptr<CSceneObject> Clone() const override;
    void SetPosition(float x, float y) override { m_position = {x, y}; }
    zj::misc::CVector2 GetPosition() const override { return m_position; }
    zj::misc::CVector2 GetSize() const override { return m_size; }
    void SetSize(float x, float y) override { m_size = {x, y}; }
    float GetAngle() const override { return m_angle; }
    void SetAngle(float radians) override { m_angle = radians; }
    bool FinishLoading() override { return true; }
    void Unload() override {}
    void Draw(zj::graphics::CRenderer& renderer) override;
    // The saved flags carry the play bit as bit 30.
    void SaveState(CSceneObjectState& state) override;
    bool LoadState(CSceneObjectState& state) override;

    // Asks the factory for the video (a looping one keeps the play bit).
    void Start();
    // Start when the play bit is set.
    void PlayIfAuto();
    // Forgets the video; one that does not loop also loses its play bit.
    void Stop();
    // Clears the play bit and forgets the video.
    void StopAndClear();
    // The payload's loop bit; false without a payload.
    bool IsLooping() const;
    // The video's length in ms, 0 when not playing.
    uint32_t GetLength() const;

    zj::graphics::CVideo* GetVideo() const { return m_video.get(); }
    uint16_t GetVideoFlags() const { return m_videoFlags; }
    void SetVideoFlags(uint16_t flags) { m_videoFlags = flags; }
    const zj::graphics::CColor& GetColor() const { return m_color; }
    void SetColor(const zj::graphics::CColor& color) { m_color = color; }

protected:
    CVideoObject(const CVideoObject& other) = default;

private:
    std::shared_ptr<zj::graphics::CVideo> m_video;
    uint16_t m_videoFlags = 0;
    const uint8_t* m_payload = nullptr;
    zj::misc::CVector2 m_position{0, 0};
    zj::misc::CVector2 m_size{0, 0};
    float m_angle = 0;
    zj::graphics::CColor m_color{0xFFFFFFFFu};
};

} // namespace qe
