#pragma once

// Tweens: float variables moved from their current values to end values over a duration,
// shaped by an easing. A tweener holds the running tweens of one owner, which advances it
// once per frame with the game time; owners hold it by std::shared_ptr and replace it for
// each new animation, also from inside a completion function.
#include "game/app/Easing.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace game::fx::tween {

struct TweenProperty {
    float* target; // not owned; null targets are skipped
    float end;
    float start;
};

struct TweenerParam {
    using Function = std::function<void(const TweenerParam&)>;

    // Running at once when delay <= 0; milliseconds, no callbacks, no repeat.
    TweenerParam(float duration, short easing, short mode, float delay);

    std::vector<TweenProperty> properties;
    float duration;
    short easing;
    short mode;
    float delay;
    float elapsed = 0;
    // How many of the properties are animated (never more than the vector holds).
    int propertyCount = 0;
    // 1: milliseconds of game time; any other value: one per update.
    uint8_t timeUnit = 1;
    uint8_t running;
    // Start and end change places at each repeat.
    uint8_t yoyo = 0;
    // With repeatA = n >= 0 the tween runs n + 1 cycles; see Tweener::Update.
    int repeatA = -1;
    int repeatB = -1;
    void (*onCompletePlain)() = nullptr;
    void (*onStepPlain)() = nullptr;
    Function onComplete;
    Function onStep;
};

class Tweener : public std::enable_shared_from_this<Tweener> {
public:
    Tweener();

    // Restarts param's time, records the targets' current values as the start values and
    // keeps a copy of it.
    void AddTween(TweenerParam& param);
    // Advances every tween by the game time since the previous update (the first update
    // after a start advances by 0). Tweens added during the walk start on the next one.
    void Update(int now);

    size_t GetTweenCount() const { return m_tweens.size(); }

private:
    // True when the tween has ended.
    bool Advance(TweenerParam& tween, int delta);
    void WriteTargets(const TweenerParam& tween) const;
    // The end of a running cycle: true when the tween goes on.
    static bool NextCycle(TweenerParam& tween);
    static void Finish(TweenerParam& tween);

    std::array<const Easing*, kEasingCount> m_easings;
    int m_lastTime = 0;
    std::list<TweenerParam> m_tweens;
};

} // namespace game::fx::tween
