/*
 * Scrolls, draws and routes touches over a column of map areas stacked upward from area 0. The
 * central number is the map height of the screen's top edge, derived from m_offsetY, area 0's
 * height and the scale; drawing and hit-testing compare it with a running sum s of scaled area
 * heights. A move that goes through ends in UpdateVisibleScenes, which fires the hidden and shown
 * callbacks. The screen size must be set before InitLayout, which picks the horizontal placement
 * by comparing area 0 with it.
 */
#include "game/map/MapSceneView.h"

#include "engine/core/Matrix3.h"
#include "engine/graphics/Renderer.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/map/MapScene.h"
#include "qe/Scene.h"
#include "qe/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace game {

using zj::misc::CVector2;
using zj::misc::IntVector;

CMapSceneView::CMapSceneView(CMapScene* mapScene) : m_mapScene(mapScene)
{
    const Value& effects = static_cast<const Value&>(GetProjectConfig("map.config"))["config"]["effects"];
    m_maxPartOfScreen = effects["closed_scene_max_part_of_screen"].AsFloat();
    m_correctionForBlocker = effects["closed_scene_correction_for_blocker"].AsFloat();
}

// Zero without a map scene, so methods that test the count first never touch the null pointer.
size_t CMapSceneView::AreaCount() const
{
    return m_mapScene ? m_mapScene->GetAreas().size() : 0;
}

// The index must be below AreaCount(). An area without a scene counts as zero height and takes no
// room in the sums.
IntVector CMapSceneView::SceneSize(size_t index) const
{
    const qe::CScene* scene = m_mapScene->GetAreas()[index]->GetScene();
    if (!scene)
        return {0, 0};
    const auto size = scene->GetSize();
    return {size.first, size.second};
}

// Truncates for each area on its own: a height of 333 at scale 0.5 gives 166.
int CMapSceneView::ScaledHeight(size_t index, float scale) const
{
    return static_cast<int>(static_cast<float>(SceneSize(index).y) * scale);
}

// The offset is measured from the top of area 0: at offset 0 the screen's top edge lies exactly
// there.
int CMapSceneView::TopEdge() const
{
    return AreaCount() == 0 ? m_offsetY : m_offsetY + ScaledHeight(0);
}

// Returning the count when no area is closed lets callers sum the open areas with i < closed in
// either case.
size_t CMapSceneView::FirstClosed() const
{
    const size_t count = AreaCount();
    for (size_t i = 0; i < count; ++i)
        if (m_mapScene->GetAreas()[i]->IsClosed())
            return i;
    return count;
}

// The scroll limits depend on the screen height, so the current offset is put through them again.
void CMapSceneView::SetScreenSize(const IntVector& size)
{
    m_width = size.x;
    m_height = size.y;
    SetPosition(GetPosition());
}

void CMapSceneView::InitLayout()
{
    if (AreaCount() == 0)
        return;
    const IntVector size = SceneSize(0);
    const qe::CScene* scene = m_mapScene->GetAreas()[0]->GetScene();
    const int work = scene ? scene->GetWorkArea()[2] : 0;
    if (size.x == m_width && size.y == m_height) {
        m_scaleX = m_scaleY = 1.0f;
        m_offsetX = m_offsetY = 0;
    } else if (size.x < m_width) {
        // A narrow area is centred by a negative offset: 800 wide on a 1000 wide screen gives
        // -100, which drawing turns into a shift of 100 to the right.
        m_offsetX = -((m_width - size.x) / 2);
    } else if (work < m_width) {
        // The area overflows but its work area fits, so both sides are cropped equally without
        // scaling.
        m_offsetX = (size.x - m_width) / 2;
    } else {
        m_offsetX = (size.x - work) / 2;
        // Shrinks until the work area spans the screen: work 1250 on a width of 1000 asks for 0.8.
        SetScale(static_cast<float>(m_width) / static_cast<float>(work));
    }
}

void CMapSceneView::SetScale(float scale)
{
    float least = 1.0f;
    const IntVector map = GetMapSize();
    // The smallest scale at which the map still covers the screen both ways: a 2000 x 4000 map on
    // a 1000 x 800 screen gives max(0.2, 0.5) = 0.5. A map that is not larger both ways keeps 1.
    if (AreaCount() != 0 && map.x > m_width && map.y > m_height)
        least = std::max(static_cast<float>(m_height) / static_cast<float>(map.y),
                         static_cast<float>(m_width) / static_cast<float>(map.x));
    const float chosen = scale < least || scale > 1.0f ? least : scale;
    m_scaleX = m_scaleY = chosen;
    // TopEdge() must be read after the new scale is stored, since area 0's height depends on it.
    UpdateVisibleScenes(TopEdge(), m_scaleY);
}

// Converts the requested offset to a top edge, clamps that, and commits it only if the areas it
// needs are open. A refused move leaves the offset and the visible list as they were, so the
// caller has to ask again later.
void CMapSceneView::SetPosition(const IntVector& position)
{
    const size_t count = AreaCount();
    if (count == 0)
        return;
    const float bottomHeight = static_cast<float>(SceneSize(0).y) * m_scaleY;
    int top = position.y + static_cast<int>(bottomHeight);

    const size_t closed = FirstClosed();
    float open = 0.0f;
    for (size_t i = 0; i < closed; ++i)
        open += static_cast<float>(SceneSize(i).y) * m_scaleY;
    // The top edge may enter the first closed area by a share of the screen height, but not pass
    // the end of the map. With 1500 open, a height of 1000 and shares 0.1 and 0.3, the limit is
    // 1900.
    const float limit = std::min(open + (m_correctionForBlocker + m_maxPartOfScreen) * static_cast<float>(m_height),
                                 m_scaleY * static_cast<float>(GetMapSize().y));
    if (static_cast<float>(top) > limit)
        top = static_cast<int>(limit);
    else if (top - m_height < 0)
        top = m_height;
    const int offsetY = static_cast<int>(static_cast<float>(top) - bottomHeight);

    if (!m_mapScene->IsConstructing()) {
        // The areas on the way load behind the wait window; a later step moves once they are open.
        bool waiting = false;
        // No early exit here: each unopened area gets its Show() in the same call, so they load
        // together.
        for (unsigned index : GetVisibleScenes(top, m_scaleY)) {
            CMapSceneItem& area = *m_mapScene->GetAreas()[index];
            if (area.GetScene() && area.GetScene()->IsOpen())
                continue;
            area.Show();
            waiting = true;
        }
        if (waiting)
            return;
    }
    m_offsetY = offsetY;
    UpdateVisibleScenes(top, m_scaleY);
}

// Puts the top edge one screen height up, so the bottom edge rests on map height 0.
void CMapSceneView::ScrollToStart()
{
    if (AreaCount() == 0)
        return;
    SetPosition({0, static_cast<int>(static_cast<float>(m_height) - static_cast<float>(SceneSize(0).y) * m_scaleY)});
}

IntVector CMapSceneView::GetScrollDeltaTo(const qe::CSceneObject& object, bool limit) const
{
    // Everything in map heights of the current scale, as the top edge is.
    const size_t count = AreaCount();
    const size_t closed = FirstClosed();
    int through = 0;
    int open = 0;
    for (size_t i = 0; i < count; ++i) {
        const int h = ScaledHeight(i);
        through += h;
        if (i < closed)
            open += h;
        if (m_mapScene->GetAreas()[i]->GetScene() == &object.GetScene())
            break;
    }
    // Scene y runs down from the area's top, map height runs up. With areas of 1000 and 800 at
    // scale 1, an object at y 200 in the second lies at 1800 - 200 = 1600.
    const float mapHeight = static_cast<float>(through) - object.GetPosition().y * m_scaleY;
    const int top = TopEdge();
    // Half a screen is added because the top edge must end that far above the object.
    if (!limit)
        return {0, static_cast<int>(mapHeight - static_cast<float>(top) + static_cast<float>(m_height / 2))};
    float target = static_cast<float>(m_height / 2) + mapHeight;
    const int allowed = static_cast<int>(static_cast<float>(m_height) * m_correctionForBlocker + static_cast<float>(open));
    if (static_cast<float>(allowed) < target)
        target = static_cast<float>(allowed);
    return {0, static_cast<int>(target - static_cast<float>(top))};
}

float CMapSceneView::GetClosedRatio() const
{
    const size_t closed = FirstClosed();
    if (closed == AreaCount())
        return 0.0f;
    int below = 0;
    for (size_t i = 0; i < closed; ++i)
        below = static_cast<int>(static_cast<float>(below) + static_cast<float>(SceneSize(i).y) * m_scaleY);
    if (std::find(m_visible.begin(), m_visible.end(), static_cast<unsigned>(closed)) == m_visible.end())
        return 0.0f;
    // The same start that SetPosition builds its limit on. With 1500 below, a height of 1000 and
    // shares 0.1 and 0.3, the start is 1600, and a top edge at 1750 gives 150 / 300 = 0.5.
    const int start = static_cast<int>(static_cast<float>(m_height) * m_correctionForBlocker + static_cast<float>(below));
    const int past = TopEdge() - start;
    const float room = static_cast<float>(m_height) * m_maxPartOfScreen;
    // No room in the closed area: any step past its start is all of it.
    if (room <= 0.0f)
        return past > 0 ? 1.0f : 0.0f;
    return std::clamp(static_cast<float>(past) / room, 0.0f, 1.0f);
}

IntVector CMapSceneView::GetMapSize() const
{
    IntVector size{0, 0};
    for (size_t i = 0; i < AreaCount(); ++i) {
        const IntVector area = SceneSize(i);
        size.x = std::max(size.x, area.x);
        size.y += area.y;
    }
    return size;
}

std::vector<unsigned> CMapSceneView::GetVisibleScenes(int top, float scale) const
{
    std::vector<unsigned> visible;
    int s = 0;
    for (size_t i = 0; i < AreaCount() && s <= top; ++i) {
        const int h = ScaledHeight(i, scale);
        if (HoldsTop(s, h, top) || HoldsBottom(s, h, top))
            visible.push_back(static_cast<unsigned>(i));
        s += h;
    }
    return visible;
}

// The new list is stored before the callbacks run, so they see it through GetVisible(). The loops
// use local copies, so a callback that scrolls again cannot invalidate them.
void CMapSceneView::UpdateVisibleScenes(int top, float scale)
{
    std::vector<unsigned> visible = GetVisibleScenes(top, scale);
    const std::vector<unsigned> old = std::move(m_visible);
    m_visible = visible;
    const auto missing = [](const std::vector<unsigned>& list, unsigned index) {
        return std::find(list.begin(), list.end(), index) == list.end();
    };
    for (unsigned index : old)
        if (missing(visible, index) && m_hidden)
            m_hidden(index);
    for (unsigned index : visible)
        if (missing(old, index) && m_shown)
            m_shown(index);
}

// Areas off the screen are updated too, which lets a scene requested by SetPosition go on loading
// before it is shown.
void CMapSceneView::Update()
{
    if (!m_mapScene)
        return;
    m_mapScene->Update();
    for (const auto& area : m_mapScene->GetAreas())
        area->Update();
}

// Overlays get a second pass so that a neighbouring area drawn later cannot cover them.
void CMapSceneView::Render(zj::graphics::CRenderer& renderer)
{
    RenderPass(renderer, false);
    RenderPass(renderer, true);
}

void CMapSceneView::RenderPass(zj::graphics::CRenderer& renderer, bool overlay)
{
    const int top = TopEdge();
    const float width = static_cast<float>(m_width);
    int s = 0;
    for (size_t i = 0; i < AreaCount() && s <= top; ++i) {
        CMapSceneItem& area = *m_mapScene->GetAreas()[i];
        const int h = ScaledHeight(i);
        const bool holdsTop = HoldsTop(s, h, top);
        const bool holdsBottom = HoldsBottom(s, h, top);
        const bool open = area.GetScene() && area.GetScene()->IsOpen();
        if (open && area.IsShown() && (holdsTop || holdsBottom)) {
            renderer.PushState();
            float clipTop = 0.0f;
            float clipBottom = static_cast<float>(m_height);
            // Clips neighbours to their shared edge. With the top edge at 1200, an area starting
            // at 1000 ends at screen y 200, and the area below it starts there. The overlay pass
            // keeps the whole screen.
            if (!overlay && holdsTop)
                clipBottom = static_cast<float>(std::min(top - s, m_height));
            else if (!overlay)
                clipTop = static_cast<float>(top - h - s);
            const CVector2 corners[4] = {{0.0f, clipTop}, {width, clipTop}, {width, clipBottom}, {0.0f, clipBottom}};
            renderer.ClipToRect(corners);
            renderer.PushTransform();
            zj::misc::CMatrix3 move;
            // Divided by the scale because the translation is scaled along with the area. OnTap
            // inverts this mapping, so the two must change together.
            move.MakeTranslation(-static_cast<float>(m_offsetX) / m_scaleX, static_cast<float>(top - h - s) / m_scaleY);
            zj::misc::CMatrix3 scale;
            scale.MakeScale(m_scaleX, m_scaleY);
            move.MultiplyInPlace(scale);
            renderer.SetTransform(move);
            if (overlay)
                area.RenderOverlay(renderer);
            else
                area.Render(renderer);
            renderer.PopTransform();
            renderer.PopState();
        }
        s += h;
    }
}

bool CMapSceneView::OnTap(int x, int y)
{
    if (AreaCount() == 0)
        return false;
    const int top = TopEdge();
    const int tapHeight = top - y;
    int s = 0;
    for (size_t i = 0; i < AreaCount(); ++i) {
        CMapSceneItem& area = *m_mapScene->GetAreas()[i];
        const int h = ScaledHeight(i);
        // With the top edge at 1200, scale 1 and a 1000 high area 0, a tap at y 300 has map height
        // 900 and local y 300 - 200 = 100.
        const platform::POINT local{
            static_cast<platform::LONG>(static_cast<float>(x + m_offsetX) / m_scaleX),
            static_cast<platform::LONG>(static_cast<float>(y - (top - s - h)) / m_scaleY)};
        // Asked before the range test, because an overlay is drawn unclipped and can reach beyond
        // its own area.
        if (area.OverlayTouch(local))
            return true;
        if (s < tapHeight && tapHeight <= s + h) {
            if (area.IsClosed())
                return false;
            return area.Input({static_cast<float>(local.x), static_cast<float>(local.y)});
        }
        s += h;
        // The next area would start above the screen, so the walk can stop.
        if (top < s)
            return false;
    }
    return false;
}

} // namespace game
