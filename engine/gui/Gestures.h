#pragma once

// The engine's three recognisers: taps, drags (pans) and swipes, made from the left
// button and the pointer moves the widget manager feeds them, and reported back to it.
#include "engine/gui/GestureRecognizer.h"

#include <cstdint>

namespace zj::gui::gestures {

// Pan states reported.
constexpr int32_t kPanNone = 0;
constexpr int32_t kPanBegan = 1;
constexpr int32_t kPanChanged = 2;
constexpr int32_t kPanEnded = 3;

// Swipe directions (screen directions, y growing downward).
constexpr int32_t kSwipeNone = 0;
constexpr int32_t kSwipeLeft = 1;
constexpr int32_t kSwipeRight = 2;
constexpr int32_t kSwipeUp = 3;
constexpr int32_t kSwipeDown = 4;

// The direction of the movement from one point to another: the vector turned by 45
// degrees picks the quadrant; the exact diagonals towards the right count as right.
int32_t SwipeDirection(const platform::POINT& from, const platform::POINT& to);

namespace _private {

// A press followed by a release near it within a time limit.
class CTapRecognizer {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void OnRecognized(CTapRecognizer& recognizer, const CPointerPositions& pressPositions, int32_t time) = 0;
        virtual void OnStateChanged(CTapRecognizer& recognizer) = 0;
    };

    explicit CTapRecognizer(Delegate* delegate) : m_delegate(delegate) {}
    virtual ~CTapRecognizer() = default;

    virtual void OnMouseDown(const CPointerPositions& positions, int32_t time);
    virtual void OnMouseMove(const CPointerPositions& positions, int32_t time);
    virtual void OnMouseUp(const CPointerPositions& positions, int32_t time);
    virtual void Reset();

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    const CPointerPositions& GetPressPositions() const { return m_pressPositions; }

private:
    bool TooLate(int32_t time) const { return time - m_pressTime > m_maxDuration; }
    // Some position is farther from its nearest press position than allowed.
    bool MovedTooFar(const CPointerPositions& positions) const;
    void ChangeState(int32_t state);

    Delegate* m_delegate;
    int32_t m_state = kStatePossible;
    CPointerPositions m_pressPositions;
    int32_t m_pressTime = -1;
    int32_t m_maxDuration = 100;
    int64_t m_maxSquaredDistance = 100;
};

} // namespace _private

// Taps, decided by distance alone: the tap recogniser is given the time 0 throughout.
class CTapGestureRecognizer : public CBaseGestureRecognizer, public _private::CTapRecognizer::Delegate {
public:
    CTapGestureRecognizer();

    void OnMouseDown(const CPointerPositions& positions, int32_t time) override;
    void OnMouseMove(const CPointerPositions& positions, int32_t time) override;
    void OnMouseUp(const CPointerPositions& positions, int32_t time) override;
    void Reset() override;

    void OnRecognized(_private::CTapRecognizer& recognizer, const CPointerPositions& pressPositions,
        int32_t time) override;
    void OnStateChanged(_private::CTapRecognizer& recognizer) override;

private:
    _private::CTapRecognizer m_tap;
};

// Pans: began at the press, changed once the pointer is more than 10 pixels from it,
// ended at the release, with the speed of the last movement.
class CDragGestureRecognizer : public CBaseGestureRecognizer {
public:
    CDragGestureRecognizer();

    void OnMouseDown(const CPointerPositions& positions, int32_t time) override;
    void OnMouseMove(const CPointerPositions& positions, int32_t time) override;
    void OnMouseUp(const CPointerPositions& positions, int32_t time) override;
    void Reset() override;

    float GetVelocity() const { return m_velocity; }

private:
    // The velocity since the last event and the new last point.
    void Track(const platform::POINT& position, int32_t time);
    void Report();

    platform::POINT m_pressPoint{0, 0};
    platform::POINT m_lastPoint{0, 0};
    int32_t m_lastTime = 0;
    float m_velocity = 0; // window pixels per millisecond
    int64_t m_startThreshold = 100;
};

// Swipes: one each time the pointer is 100 pixels from where it was at most 300 ms
// earlier, recognised during the movement.
class CSwipeGestureRecognizer : public CBaseGestureRecognizer {
public:
    CSwipeGestureRecognizer();

    void OnMouseDown(const CPointerPositions& positions, int32_t time) override;
    void OnMouseMove(const CPointerPositions& positions, int32_t time) override;
    void OnMouseUp(const CPointerPositions& positions, int32_t time) override;
    void Reset() override;

private:
    void Restart(const CPointerPositions& positions, int32_t time);

    int64_t m_minSquaredDistance = 10000;
    int32_t m_timeWindow = 300;
    CPointerPositions m_startPositions;
    int32_t m_startTime = 0;
};

} // namespace zj::gui::gestures
