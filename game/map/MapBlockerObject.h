#pragma once

// The cloud with a padlock between two areas of the world map. The area tells it which of
// four states to show and what a tap does; the map scene has it play the opening when the
// way has just been unlocked.
#include "game/map/MapObject.h"

#include <cstdint>
#include <functional>

namespace game {

class CMapBlockerObject : public CMapObject {
public:
    enum BlockerState : int32_t { Close = 0, Available = 1, Open = 2, Disabled = 3 };
    using TapCallback = std::function<void()>;

    explicit CMapBlockerObject(qe::CScene& scene);
    // The callback and the state copied, the running bounce shared.
    CMapBlockerObject(const CMapBlockerObject& other);
    ~CMapBlockerObject() override;

    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The padlock's ("close"); (0, 0) without it.
    zj::misc::CVector2 GetPosition() const override;
    // A bounce of the padlock, then the callback unless closed; refused while disabled,
    // off the padlock or during a bounce.
    bool OnTouch(const platform::POINT& point) override;

    // Shows the state's children, the cloud and the scene's "path_to_blocker". Open with a
    // fade plays the fanfare and fades the cloud out over fadeMs first, then shows the
    // open state and calls done.
    void SetState(int32_t state, int32_t fadeMs, std::function<void()> done);
    int32_t GetBlockerState() const { return m_state; }
    void SetTapCallback(TapCallback callback) { m_tapCallback = std::move(callback); }
    bool IsTapBounceRunning() const { return static_cast<bool>(m_tapAction); }

private:
    void HideStateChildren();
    // The scene's image "path_to_blocker", when it has one.
    void ShowPath(bool shown);
    void StartOpening(int32_t fadeMs, std::function<void()> done);
    void OnTapBounceEnd();

    TapCallback m_tapCallback;
    qe::actions::CActionPtr m_tapAction;
    int32_t m_state = Close;
};

} // namespace game
