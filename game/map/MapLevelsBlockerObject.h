#pragma once

// The padlock on the player's current mission while a levels blocker stops the way:
// closed while the stars requirement is not met, open once it is, with the progress text
// in each of its clips.
#include "game/map/MapObject.h"

#include <functional>

namespace game {

class CMapLevelsBlockerObject : public CMapObject {
public:
    using TapCallback = std::function<void()>;

    explicit CMapLevelsBlockerObject(qe::CScene& scene);
    ~CMapLevelsBlockerObject() override;

    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // A tap on the shown padlock, "close" before "unlock": its sound and bounce, then the
    // callback. One bounce at a time.
    bool OnTouch(const platform::POINT& point) override;
    // "current of requirement" of the range before level, from string 1625, in the clips
    // "close", "unlock" and "disappearing".
    void UpdateProgressText(const int& level);

    void SetTapCallback(TapCallback callback) { m_tapCallback = std::move(callback); }
    bool IsTapBounceRunning() const { return static_cast<bool>(m_tapAction); }

protected:
    CMapLevelsBlockerObject(const CMapLevelsBlockerObject& other);

private:
    // The child of that name when it takes the tap: there, hit and not untouchable.
    qe::CSceneObject* TappedChild(const char* name, const platform::POINT& point) const;
    void OnTapBounceEnd();

    TapCallback m_tapCallback;
    qe::actions::CActionPtr m_tapAction;
};

// The progress template with its first "%d" replaced by current and the next by
// requirement; the rest of the text is kept as it is.
std::u16string FormatBlockerProgress(const std::u16string& format, int current, int requirement);

} // namespace game
