/*
 * Links minigames to the blocks that asked for them and makes them by name. A block calls Create,
 * which looks up the creator, sets the owner and then starts the minigame; its end travels back
 * through ReportEnd to the block's Run. SetOwner keeps both sides of the link in step, so
 * ownership changes must go through it.
 */
#include "qe/scripts/Minigame.h"

#include "engine/diag/MessageBox.h"
#include "qe/scripts/MinigameBlock.h"
#include "qe/scripts/RegistryEntry.h"

#include <string>
#include <utility>

namespace qe::scripts {

IMinigame::~IMinigame()
{
    // Takes this minigame out of the block's list, which would otherwise keep a dangling pointer.
    SetOwner(nullptr);
}

void IMinigame::SetOwner(CMinigameBlock* owner)
{
    if (m_owner != nullptr)
        m_owner->ForgetMinigame(this);
    m_owner = owner;
    if (m_owner != nullptr)
        m_owner->AdoptMinigame(this);
}

void IMinigame::ReportEnd()
{
    if (m_owner != nullptr)
        m_owner->Run();
}

CMinigameRegistry& CMinigameRegistry::GetInstance()
{
    static CMinigameRegistry registry;
    return registry;
}

CMinigameRegistry::Creator CMinigameRegistry::Register(const zj::core::CKeyString& name, Creator creator)
{
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, name);
    return ReplaceEntry(m_creators, key, std::move(creator));
}

void CMinigameRegistry::SetCreationCallback(CreationCallback callback, uint32_t user)
{
    m_callback = callback;
    m_user = user;
}

IMinigame* CMinigameRegistry::Create(CMinigameBlock* owner, const zj::core::CKeyString& name)
{
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, name);
    const auto found = m_creators.find(key);
    if (found == m_creators.end()) {
        const std::string text(zj::res::KeyText(name));
        zj::core::ShowMessageBox(1, "Error", "Minigame is not registered: '%s'", text.c_str());
        return nullptr;
    }
    // A copy: the creator may register or remove minigames while it runs.
    const Creator creator = found->second;
    IMinigame* minigame = creator(name);
    if (minigame == nullptr)
        return nullptr;
    // The owner comes first so that Start can already use GetOwner and ReportEnd.
    minigame->SetOwner(owner);
    minigame->Start();
    // Told last, so the callback sees a minigame that has an owner and was started.
    if (m_callback != nullptr)
        m_callback(name, minigame, m_user);
    return minigame;
}

} // namespace qe::scripts
