/*
 * Polls for a picture by its address and puts it on the icon once. Ini stores the address and arms
 * the polling, Update asks again until an image comes, and the applied flag then ends it. Unload
 * clears that flag, so later updates fill the icon anew.
 */
#include "game/map/MapAvatarObject.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/social/AvatarCache.h"
#include "game/social/SocialManager.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

namespace game {

namespace {

using zj::res::MakeKey;

} // namespace

CMapAvatarObject::CMapAvatarObject(qe::CScene& scene) : CMapObject(scene)
{
}

// Only the base part is copied: a clone has no address and asks for nothing until its own Ini.
CMapAvatarObject::CMapAvatarObject(const CMapAvatarObject& other) : CMapObject(other)
{
}

CMapAvatarObject::~CMapAvatarObject() = default;

std::unique_ptr<qe::CSceneObject> CMapAvatarObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CMapAvatarObject(*this));
}

void CMapAvatarObject::Ini(const std::string& url)
{
    DebugPrint("CMapAvatarObject::Ini url %s", url.c_str());
    m_initialised = true;
    m_url = url;
    m_applied = url.empty();
}

void CMapAvatarObject::Update()
{
    if (m_applied || m_url.empty())
        return;
    CSocialManager* social = GetSocialManager();
    if (social == nullptr)
        return;
    if (social->GetAvatarImage(m_url) == nullptr)
        return;
    // Set before the icon is looked up, so an avatar without an icon does not retry on every
    // update.
    m_applied = true;
    // The icon shares the cache's texture, so the picture outlives a cleared cache.
    const AvatarEntry* entry = AvatarCache::FindEntry(m_url);
    qe::CImageObject* icon = GetImageChild(MakeKey("icon"));
    if (entry != nullptr && icon != nullptr)
        icon->SetImage(entry->texture);
}

void CMapAvatarObject::Unload()
{
    CMapObject::Unload();
    m_applied = false;
}

void CMapAvatarObject::SetMultiFrame(bool many)
{
    if (!many) {
        ShowChild(MakeKey("frame"));
        HideChild(MakeKey("multiframe_left"));
        HideChild(MakeKey("multiframe_right"));
        return;
    }
    HideChild(MakeKey("frame"));
    // With a scene 1001 wide the half is 500, so x = 500.7 is cut to 500 and counts as right.
    const bool right = static_cast<int>(GetPosition().x) >= GetScene().GetSize().first / 2;
    HideChild(MakeKey(right ? "multiframe_left" : "multiframe_right"));
    ShowChild(MakeKey(right ? "multiframe_right" : "multiframe_left"));
}

} // namespace game
