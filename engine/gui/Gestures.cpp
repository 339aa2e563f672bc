/*
 * Turns the press, move and release events of the left button into taps, pans and swipes. Each
 * recogniser keeps the press data in its own fields, moves its state along as events come in and
 * reports through the base class. Taps run in an inner state machine that calls its owner back
 * with state changes and the final result; drags and swipes decide in their own handlers.
 * Distances are compared squared, so limits of 100 and 10000 stand for 10 and 100 pixels. A drag
 * needs Reset between two presses.
 */
#include "engine/gui/Gestures.h"

#include "engine/core/Matrix3.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zj::gui::gestures {

using platform::POINT;

namespace {

int64_t SquaredDistance(const POINT& a, const POINT& b)
{
    // Widened before the subtraction, because the difference of two 32-bit coordinates may not fit
    // in 32 bits.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The pan state a drag recogniser's state reports.
int32_t PanStateOf(int32_t state)
{
    switch (state) {
    case kStateBegan: return kPanBegan;
    case kStateEnded: return kPanEnded;
    case 2:
    case kStateRecognized: return kPanChanged;
    // A failed or cancelled drag is reported too, as kPanNone.
    default: return kPanNone;
    }
}

} // namespace

// The sign tests depend on the matrix layout: a move of (10, 0) gives e = 10 * m[0] and f = 10 *
// m[1], and both must be non-negative for it to count as right.
int32_t SwipeDirection(const POINT& from, const POINT& to)
{
    zj::misc::CMatrix3 rotation;
    zj::misc::CMatrix3::MakeRotation(rotation, 0.7853982f);
    const float dx = static_cast<float>(static_cast<int64_t>(to.x) - from.x);
    const float dy = static_cast<float>(static_cast<int64_t>(to.y) - from.y);
    // The row vector (dx, dy) times the rotation.
    const float e = dx * rotation.m[0] + dy * rotation.m[3];
    const float f = dx * rotation.m[1] + dy * rotation.m[4];
    if (e > 0 && f < 0)
        return kSwipeUp;
    // The zero edges belong here, so a zero vector (e = f = 0) also comes out as right.
    if (e >= 0 && f >= 0)
        return kSwipeRight;
    if (e < 0 && f > 0)
        return kSwipeDown;
    if (e < 0 && f < 0)
        return kSwipeLeft;
    // Left over are the two edges e = 0 with f negative and f = 0 with e negative.
    return kSwipeNone;
}

namespace _private {

void CTapRecognizer::OnMouseDown(const CPointerPositions& positions, int32_t time)
{
    m_pressPositions = positions;
    m_pressTime = time;
    ChangeState(kStateBegan);
}

void CTapRecognizer::OnMouseMove(const CPointerPositions& positions, int32_t time)
{
    // OnMouseUp judges only the release position, so this failure lasts because the manager feeds
    // a finished recogniser nothing more before Reset.
    if (TooLate(time) || MovedTooFar(positions))
        ChangeState(kStateFailed);
}

void CTapRecognizer::OnMouseUp(const CPointerPositions& positions, int32_t time)
{
    // Without a press there is no point a tap could be placed at.
    const bool failed = TooLate(time) || positions.empty() || m_pressPositions.empty() || MovedTooFar(positions);
    // The state goes out before OnRecognized: the owner then moves on to ended, which a later
    // state change would overwrite.
    ChangeState(failed ? kStateFailed : kStateRecognized);
    if (!failed && m_delegate != nullptr)
        m_delegate->OnRecognized(*this, m_pressPositions, time);
}

// Leaves m_state alone; the owner sets it separately.
void CTapRecognizer::Reset()
{
    m_pressTime = -1;
    m_pressPositions.clear();
}

bool CTapRecognizer::MovedTooFar(const CPointerPositions& positions) const
{
    if (m_pressPositions.empty())
        return false;
    // Each position is measured to its closest press position, and one stray is enough. From a
    // press at (100, 100), (106, 108) gives 36 + 64 = 100 and passes, while (107, 108) gives 113
    // and does not.
    for (const POINT& position : positions) {
        int64_t nearest = std::numeric_limits<int64_t>::max();
        for (const POINT& press : m_pressPositions)
            nearest = std::min(nearest, SquaredDistance(position, press));
        if (nearest > m_maxSquaredDistance)
            return true;
    }
    return false;
}

// Tells the delegate, unlike SetState, which changes the state silently.
void CTapRecognizer::ChangeState(int32_t state)
{
    m_state = state;
    if (m_delegate != nullptr)
        m_delegate->OnStateChanged(*this);
}

} // namespace _private

CTapGestureRecognizer::CTapGestureRecognizer() : CBaseGestureRecognizer("CTapGestureRecognizer", kGestureTap), m_tap(this)
{
}

void CTapGestureRecognizer::OnMouseDown(const CPointerPositions& positions, int32_t)
{
    m_tap.OnMouseDown(positions, 0);
}

void CTapGestureRecognizer::OnMouseMove(const CPointerPositions& positions, int32_t)
{
    m_tap.OnMouseMove(positions, 0);
}

void CTapGestureRecognizer::OnMouseUp(const CPointerPositions& positions, int32_t)
{
    m_tap.OnMouseUp(positions, 0);
}

void CTapGestureRecognizer::Reset()
{
    CBaseGestureRecognizer::Reset();
    m_tap.Reset();
    m_tap.SetState(kStatePossible);
}

void CTapGestureRecognizer::OnRecognized(_private::CTapRecognizer& recognizer, const CPointerPositions& pressPositions,
    int32_t)
{
    // Placed where the button went down, not where it came up.
    ReportTap(pressPositions.front());
    // IsFinished does not count kStateRecognized, so both machines must reach ended for the
    // manager to reset them at the next press.
    SetState(kStateEnded);
    recognizer.SetState(kStateEnded);
}

void CTapGestureRecognizer::OnStateChanged(_private::CTapRecognizer& recognizer)
{
    SetState(recognizer.GetState());
}

CDragGestureRecognizer::CDragGestureRecognizer() : CBaseGestureRecognizer("CDragGestureRecognizer", kGestureDrag) {}

void CDragGestureRecognizer::OnMouseDown(const CPointerPositions& positions, int32_t time)
{
    // A press that arrives in any state but possible fails the drag instead of restarting it.
    if (positions.size() != 1 || GetState() != kStatePossible) {
        SetState(kStateFailed);
        return;
    }
    m_pressPoint = m_lastPoint = positions.front();
    m_lastTime = time;
    m_velocity = 0;
    SetState(kStateBegan);
    Report();
}

void CDragGestureRecognizer::OnMouseMove(const CPointerPositions& positions, int32_t time)
{
    if (positions.size() != 1) {
        SetState(kStateFailed);
    } else {
        // The limit itself is not enough: a move of (6, 8) gives 100 and stays began, (7, 8) gives
        // 113 and starts the pan.
        if (GetState() == kStateBegan && SquaredDistance(m_pressPoint, positions.front()) > m_startThreshold)
            SetState(kStateRecognized);
        Track(positions.front(), time);
    }
    // Moves below the threshold are tracked but not reported; the one that crosses it is the first
    // kPanChanged.
    if (GetState() != kStatePossible && GetState() != kStateBegan)
        Report();
}

void CDragGestureRecognizer::OnMouseUp(const CPointerPositions& positions, int32_t time)
{
    const int32_t before = GetState();
    if (positions.size() != 1) {
        SetState(kStateFailed);
    } else {
        SetState(kStateEnded);
        Track(positions.front(), time);
    }
    // The state before the release decides, so a release without a press ends silently.
    if (before != kStatePossible)
        Report();
}

void CDragGestureRecognizer::Reset()
{
    CBaseGestureRecognizer::Reset();
    m_pressPoint = m_lastPoint = POINT{0, 0};
    m_lastTime = 0;
    m_velocity = 0;
}

void CDragGestureRecognizer::Track(const POINT& position, int32_t time)
{
    // An event with an unchanged time would divide by zero, so it keeps the old velocity and only
    // moves the last point. A move of (30, 40) in 10 ms gives 50 / 10 = 5.
    if (time != m_lastTime) {
        const float dt = static_cast<float>(static_cast<int64_t>(time) - m_lastTime);
        m_velocity = std::sqrt(static_cast<float>(SquaredDistance(m_lastPoint, position)) / (dt * dt));
    }
    m_lastPoint = position;
    m_lastTime = time;
}

void CDragGestureRecognizer::Report()
{
    ReportPan(m_lastPoint, m_velocity, PanStateOf(GetState()));
}

CSwipeGestureRecognizer::CSwipeGestureRecognizer() : CBaseGestureRecognizer("CSwipeGestureRecognizer", kGestureSwipe)
{
}

void CSwipeGestureRecognizer::OnMouseDown(const CPointerPositions& positions, int32_t time)
{
    if (positions.empty()) {
        SetState(kStateFailed);
        return;
    }
    m_startPositions = positions;
    m_startTime = time;
    SetState(kStatePossible);
}

void CSwipeGestureRecognizer::OnMouseMove(const CPointerPositions& positions, int32_t time)
{
    if (positions.empty())
        return;
    // The window slides: 301 ms after the start, the current position becomes the new start and
    // the state returns to possible, so a slow move never adds up to a swipe.
    if (static_cast<int64_t>(time) - m_startTime > m_timeWindow) {
        SetState(kStateFailed);
        Restart(positions, time);
        return;
    }
    int64_t nearest = std::numeric_limits<int32_t>::max();
    for (const POINT& position : positions) {
        for (const POINT& start : m_startPositions)
            nearest = std::min(nearest, SquaredDistance(position, start));
    }
    // Exactly 100 pixels is enough: (60, 80) gives 3600 + 6400 = 10000.
    if (nearest < m_minSquaredDistance)
        return;
    SetState(kStateRecognized);
    const int32_t direction =
        m_startPositions.empty() ? kSwipeNone : SwipeDirection(m_startPositions.front(), positions.front());
    // Reported before Restart, which replaces the start positions and lets the same press produce
    // further swipes.
    ReportSwipe(positions.front(), direction);
    Restart(positions, time);
}

void CSwipeGestureRecognizer::OnMouseUp(const CPointerPositions&, int32_t)
{
    // Ended whether or not a swipe was reported, so that the manager resets the recogniser at the
    // next press.
    SetState(kStateEnded);
}

void CSwipeGestureRecognizer::Reset()
{
    CBaseGestureRecognizer::Reset();
    m_startPositions.clear();
    m_startTime = 0;
}

void CSwipeGestureRecognizer::Restart(const CPointerPositions& positions, int32_t time)
{
    m_startPositions = positions;
    SetState(kStatePossible);
    m_startTime = time;
}

} // namespace zj::gui::gestures
