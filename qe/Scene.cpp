#include "qe/Scene.h"

#include "qe/Level.h"
#include "qe/LevelDump.h"

namespace qe {

void CScene::LoadFromRecord(const uint8_t* record, CLevel* level)
{
    if (level == nullptr)
        return;
    m_level = level;
    const dump::CSceneRecordView scene(record);
    zj::res::CopyKey(m_id, scene.Id());
    m_guid = scene.Guid();
    m_flags = scene.Flags();
    m_width = scene.Width();
    m_height = scene.Height();
    for (size_t i = 0; i < 4; ++i)
        m_workArea[i] = scene.WorkArea(i);
    SetPackageIds(zj::res::KeyText(scene.Packages()));
}

void CScene::Open()
{
    if (m_open)
        return;
    FinishLoading();
    m_loaded = true;
    m_open = true;
}

void CScene::Close(bool)
{
    if (!m_open)
        return;
    m_open = false;
    m_loaded = false;
    if (m_level != nullptr)
        m_level->SetSceneActive(this, false);
    if (HoldsPackages())
        ReleasePackages();
}

void CScene::SetActive(bool active)
{
    if (m_level != nullptr)
        m_level->SetSceneActive(this, active);
}

bool CScene::IsActive() const
{
    return m_level != nullptr && m_level->IsSceneQueued(this);
}

void CScene::SetPackagesActive(bool active)
{
    if (active)
        LoadPackages(true);
    else
        ReleasePackages();
}

zj::core::Result CScene::GetDependencies(zj::res::CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

} // namespace qe
