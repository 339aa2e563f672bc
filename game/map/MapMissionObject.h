#pragma once

// One point of the world map per level: closed, current (the next to play) or open
// (played), with its earned stars (blue ones inside the range of a closed levels blocker),
// its number, the path leading to it and an optional promotional picture. It plays the
// unlock animation when its level has just become available and answers taps with a
// sound, a bounce and the area's tap callback.
#include "engine/core/Geometry.h"
#include "game/map/MapObject.h"

#include <cstdint>
#include <functional>

namespace qe {
class CImageObject;
}

namespace game {

class CMapMissionObject : public CMapObject {
public:
    enum State : int32_t { kClosed = 0, kCurrent = 1, kOpen = 2 };
    static constexpr int32_t kStarSlots = 3;

    using TapCallback = std::function<void(const CMapSceneItem*, const CMapMissionObject*)>;

    explicit CMapMissionObject(qe::CScene& scene);
    ~CMapMissionObject() override;

    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Every child moves by one offset, so that "close" lands on (x, y).
    void SetPosition(float x, float y) override;
    // The close image's; (0, 0) without it.
    zj::misc::CVector2 GetPosition() const override;
    zj::misc::CVector2 GetSize() const override;
    // A bounce of the state's picture with its sound; the callback follows the bounce
    // unless the mission is closed. Taken while a bounce runs, without effect.
    bool OnTouch(const platform::POINT& point) override;

    // The level, and its path image in the scene's group "level_path" ("path_<level>").
    void SetLevel(int32_t level);
    // Placed at the stored position (its clips laid out around "close" as in templ), the
    // state from the profile, hidden where the levels blocker stands (behind it, on the
    // avatar's level), the number and the promotional picture.
    void Refresh(const qe::CSceneObject* templ, const bool& behind, const int& avatarLevel);
    // State and stars from the levels section and the level-start snapshot, then shown.
    void UpdateFromProfile();
    // Shows the state, the stars and the path, with the unlock and new-star animations.
    void ApplyState();

    void SetTapCallback(TapCallback callback) { m_tapCallback = std::move(callback); }
    void SetStoredPosition(const zj::misc::CVector2& position) { m_storedPosition = position; }
    const zj::misc::CVector2& GetStoredPosition() const { return m_storedPosition; }

    int32_t GetState() const { return m_state; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetStars() const { return m_stars; }
    int32_t GetStarsBefore() const { return m_starsBefore; }
    bool IsInBlockerRange() const { return m_inBlockerRange; }
    bool IsPromoShown() const { return m_promoShown; }
    qe::CImageObject* GetPath() const { return m_path; }
    bool IsTapBounceRunning() const { return static_cast<bool>(m_tapAction); }

protected:
    // As made from the scene file, but stars and stars before -1 and "close" looked up.
    CMapMissionObject(const CMapMissionObject& other);

private:
    // The clips of this mission take the template's layout around its "close".
    void CopyClipLayout(const qe::CSceneObject& templ);
    void ShowNumber();
    void ShowPromo();
    void ApplyUnlock();
    void ApplyStars();
    // Star clip name at its first frame, played after 500 ms with "update_stars_count".
    void PlayNewStar(const zj::core::CKeyString& name);
    void ApplyPath();
    void OnTapBounceEnd();

    TapCallback m_tapCallback;
    int32_t m_state = kClosed;
    int32_t m_stars = 0;
    int32_t m_starsBefore = 0;
    int32_t m_starSlots = 0;
    int32_t m_level = 0;
    bool m_inBlockerRange = false;
    qe::CImageObject* m_close = nullptr;
    qe::CImageObject* m_path = nullptr;
    qe::actions::CActionPtr m_tapAction;
    zj::misc::CVector2 m_storedPosition{0, 0};
    bool m_promoShown = false;
};

} // namespace game
