/*
 * Binds a level to one of its scenes and passes drawing, stepping and taps on to them. The id
 * constructor and LoadLevel both store the scene id first, because BindScene looks the scene up by
 * it. The scene pointer is borrowed from the level, so it is cleared before the level is replaced
 * or released.
 */
#include "game/app/BaseScene.h"

#include "engine/core/Log.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"

namespace game {

CBaseScene::CBaseScene() = default;

CBaseScene::CBaseScene(std::shared_ptr<qe::CLevel> level, const zj::core::CKeyString& sceneId, bool open)
    : m_level(std::move(level))
{
    zj::res::CopyKey(m_sceneId, sceneId);
    BindScene(open);
}

CBaseScene::~CBaseScene()
{
    m_scene = nullptr;
    m_level.reset();
}

void CBaseScene::LoadLevel(const zj::core::CKeyString& levelId, const zj::core::CKeyString& sceneId, bool open)
{
    zj::res::CopyKey(m_sceneId, sceneId);
    m_scene = nullptr;
    m_level = qe::GetLevelRegistry().CreateLevel(levelId.GetText(), 0, this);
    if (!m_level) {
        zj::core::GetLog().Write("game", 3, "Can't create level '%s'", levelId.GetText());
        return;
    }
    BindScene(open);
}

void CBaseScene::BindScene(bool open)
{
    m_scene = m_level ? m_level->FindScene(m_sceneId) : nullptr;
    if (m_scene && open)
        m_scene->Open();
}

void CBaseScene::Render(zj::graphics::CRenderer& renderer)
{
    if (m_scene)
        m_scene->Render(renderer);
}

void CBaseScene::Update()
{
    if (m_level)
        m_level->Update();
    if (m_scene)
        m_scene->Update();
}

bool CBaseScene::Input(const zj::misc::CVector2& point)
{
    if (!m_scene)
        return false;
    // The cast drops the fraction, so a tap at 10.9 reaches the scene as 10.
    const platform::POINT at{static_cast<platform::LONG>(point.x), static_cast<platform::LONG>(point.y)};
    return m_scene->OnInput(at, zj::res::EmptyKey());
}

} // namespace game
