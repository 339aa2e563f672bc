#include "game/app/BaseSceneView.h"

#include "engine/core/Matrix3.h"
#include "engine/graphics/Renderer.h"
#include "game/app/BaseScene.h"
#include "qe/Scene.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace game {

namespace {

// Scene sizes come from level files: a far-off result is held to the int range rather
// than overflowing.
int ToInt(double value)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

CBaseSceneView::CBaseSceneView(CBaseScene* scene) : m_scene(scene)
{
}

void CBaseSceneView::SetTargetSize(int width, int height)
{
    m_targetWidth = width;
    m_targetHeight = height;
}

void CBaseSceneView::SetFitMode(int mode)
{
    m_fitMode = mode;
    Refit();
}

void CBaseSceneView::Refit()
{
    const qe::CScene* scene = m_scene ? m_scene->GetScene() : nullptr;
    if (!scene)
        return;
    const int width = scene->GetWidth();
    const int height = scene->GetHeight();
    const int32_t* safe = scene->GetWorkArea(); // x, y, width, height
    const int safeX = safe[0];
    const int safeWidth = safe[2];
    const int safeHeight = safe[3];
    if (width == m_targetWidth && height == m_targetHeight) {
        m_scaleX = m_scaleY = 1.0f;
        m_offsetX = m_offsetY = 0;
        return;
    }
    // Each of these divides below, or makes a scale that the conversions divide by.
    if (m_targetWidth == 0 || m_targetHeight == 0 || height == 0 || safeWidth == 0 || safeHeight == 0)
        return;
    const double d = static_cast<double>(m_targetWidth) / m_targetHeight - static_cast<double>(safeWidth) / safeHeight;
    if (d > -0.01) {
        // At least as wide as the safe rectangle: the height fits, and the view moves from
        // the safe rectangle's left edge towards the scene's as the screen gets wider.
        const float scale = static_cast<float>(m_targetHeight) / static_cast<float>(height);
        double k = 1.0;
        if (width != safeWidth)
            k = 1.0 - (m_targetWidth / static_cast<double>(scale) - safeWidth) / (static_cast<double>(width) - safeWidth);
        m_scaleX = m_scaleY = scale;
        m_offsetX = ToInt(safeX * k);
        m_offsetY = 0;
        return;
    }
    // Narrower: the safe width fits across, the height fits down.
    m_scaleX = static_cast<float>(m_targetWidth) / static_cast<float>(safeWidth);
    m_scaleY = static_cast<float>(m_targetHeight) / static_cast<float>(height);
    m_offsetX = safeX;
    m_offsetY = ToInt(-((static_cast<int64_t>(m_targetHeight) - height) / 2));
}

// Translating first and then scaling draws a point where SceneToScreen puts it.
void CBaseSceneView::Render(zj::graphics::CRenderer& renderer)
{
    if (!m_scene)
        return;
    zj::misc::CMatrix3 translation;
    translation.MakeTranslation(static_cast<float>(-m_offsetX), static_cast<float>(-m_offsetY));
    zj::misc::CMatrix3 scale;
    scale.MakeScale(m_scaleX, m_scaleY);
    zj::misc::CMatrix3 transform;
    translation.Multiply(transform, scale);
    renderer.PushTransform();
    renderer.SetTransform(transform);
    m_scene->Render(renderer);
    renderer.PopTransform();
}

void CBaseSceneView::Update()
{
    if (m_scene)
        m_scene->Update();
}

bool CBaseSceneView::Input(const zj::misc::CVector2& point)
{
    return m_scene && m_scene->Input(ScreenToScene(point));
}

zj::misc::CVector2 CBaseSceneView::SceneToScreen(const zj::misc::CVector2& point) const
{
    return {(point.x - static_cast<float>(m_offsetX)) * m_scaleX, (point.y - static_cast<float>(m_offsetY)) * m_scaleY};
}

zj::misc::CVector2 CBaseSceneView::ScreenToScene(const zj::misc::CVector2& point) const
{
    return {point.x / m_scaleX + static_cast<float>(m_offsetX), point.y / m_scaleY + static_cast<float>(m_offsetY)};
}

} // namespace game
