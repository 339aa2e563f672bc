/*
 * Moves float variables along easing curves as game time passes. AddTween records the start values
 * and stores a copy of the tween. Update turns the game time into a delta and hands each stored
 * tween to Advance, which waits out the delay, writes the targets through WriteTargets, or asks
 * NextCycle at the end of a cycle whether to repeat. A tween that has ended passes through Finish
 * before it leaves the list. The targets are raw pointers written on later updates, so they must
 * stay valid as long as the tween is stored.
 */
#include "game/app/Tweener.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace game::fx::tween {

namespace {

// The properties that are animated: a count above the vector's size never reaches past it.
size_t AnimatedCount(const TweenerParam& tween)
{
    return std::min(static_cast<size_t>(std::max(tween.propertyCount, 0)), tween.properties.size());
}

} // namespace

TweenerParam::TweenerParam(float duration, short easing, short mode, float delay)
    : duration(duration), easing(easing), mode(mode), delay(delay), running(delay <= 0 ? 1 : 0)
{
}

Tweener::Tweener()
{
    for (int index = 0; index < kEasingCount; ++index)
        m_easings[static_cast<size_t>(index)] = &GetEasing(index);
}

void Tweener::AddTween(TweenerParam& param)
{
    // The caller's object is changed too, but the list gets a copy, so edits made to param after
    // this call do not reach the tween.
    param.elapsed = 0;
    if (param.delay > 0)
        param.running = 0;
    for (size_t i = 0, count = AnimatedCount(param); i < count; ++i) {
        TweenProperty& property = param.properties[i];
        if (property.target != nullptr)
            property.start = *property.target;
    }
    m_tweens.push_back(param);
}

// Inline, as Advance: the per-frame walk over every tween.
inline void Tweener::WriteTargets(const TweenerParam& tween) const
{
    // Both times are cut to whole units, so 16.9 elapsed is eased as 16.
    const float te = static_cast<float>(static_cast<int>(tween.elapsed));
    const float td = static_cast<float>(static_cast<int>(tween.duration));
    const size_t index = tween.easing >= 0 && tween.easing < kEasingCount ? static_cast<size_t>(tween.easing)
                                                                            : static_cast<size_t>(kEasingCubic);
    const Easing& easing = *m_easings[index];
    for (size_t i = 0, count = AnimatedCount(tween); i < count; ++i) {
        const TweenProperty& property = tween.properties[i];
        if (property.target == nullptr)
            continue;
        const float change = property.end - property.start;
        switch (tween.mode) {
        case kEaseOut:
            *property.target = easing.EaseOut(te, property.start, change, td);
            break;
        case kEaseInOut:
            *property.target = easing.EaseInOut(te, property.start, change, td);
            break;
        default: // ease in, also for modes no layout produces
            *property.target = easing.EaseIn(te, property.start, change, td);
            break;
        }
    }
}

inline bool Tweener::Advance(TweenerParam& tween, int delta)
{
    if (tween.onStepPlain != nullptr)
        tween.onStepPlain();
    if (tween.onStep) {
        // The step functions run before the time is added and also during the delay, so they see
        // the elapsed time of the previous update.
        const TweenerParam::Function step = tween.onStep;
        step(tween);
    }
    tween.elapsed += tween.timeUnit == 1 ? static_cast<float>(delta) : 1.0f;
    if (!tween.running) {
        // Strictly greater: with a delay of 100 and steps of 50 the tween starts on the update
        // that reaches 150, and the surplus is dropped.
        if (tween.elapsed > tween.delay) {
            tween.running = 1;
            tween.elapsed = 0;
        }
        return false;
    }
    // Without properties there is nothing to write, so the cycle ends on the first running update.
    if (static_cast<int>(tween.elapsed) < static_cast<int>(tween.duration) && tween.propertyCount > 0) {
        WriteTargets(tween);
        return false;
    }
    return !NextCycle(tween);
}

bool Tweener::NextCycle(TweenerParam& tween)
{
    if (tween.repeatA < 0 && tween.repeatB < 0)
        return false;
    tween.elapsed = 0;
    for (size_t i = 0, count = AnimatedCount(tween); i < count; ++i) {
        TweenProperty& property = tween.properties[i];
        if (tween.yoyo)
            std::swap(property.start, property.end);
        if (property.target != nullptr)
            *property.target = property.start;
    }
    // The larger counter is used up first. With repeatA = 1 and repeatB = -1 the first end leaves
    // 0 and goes on, the second leaves -1 and stops: two cycles.
    if (tween.repeatA >= tween.repeatB)
        --tween.repeatA;
    else
        --tween.repeatB;
    return tween.repeatA >= 0;
}

void Tweener::Finish(TweenerParam& tween)
{
    if (tween.onCompletePlain != nullptr)
        tween.onCompletePlain();
    tween.onCompletePlain = nullptr;
    tween.onStepPlain = nullptr;
    if (tween.onComplete) {
        const TweenerParam::Function complete = tween.onComplete;
        complete(tween);
    }
    tween.onComplete = nullptr;
    tween.onStep = nullptr;
}

void Tweener::Update(int now)
{
    // A completion function may drop its owner's hold on this tweener.
    const std::shared_ptr<Tweener> self = weak_from_this().lock();
    if (m_lastTime == 0)
        m_lastTime = now;
    const int delta = now - m_lastTime;
    bool removed = false;
    auto it = m_tweens.begin();
    // Only the tweens that were there when the walk began; later ones are appended behind.
    for (size_t left = m_tweens.size(); left > 0; --left) {
        // Taken before Advance because the element may be erased below. List iterators survive
        // appends, and when this is end() the count in left stops the walk.
        const auto next = std::next(it);
        if (Advance(*it, delta)) {
            Finish(*it);
            m_tweens.erase(it);
            removed = true;
        }
        it = next;
    }
    // Zero marks the clock as stopped, so the next animation starts with a delta of 0 instead of
    // the idle time in between.
    m_lastTime = removed && m_tweens.empty() ? 0 : now;
}

} // namespace game::fx::tween
