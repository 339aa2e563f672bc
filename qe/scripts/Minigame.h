#pragma once

#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <functional>
#include <map>

namespace qe {
class CSceneObject;
}

namespace qe::scripts {

class CMinigameBlock;

// A minigame that takes over from its minigame block until it reports its end by calling
// the block's Run. Whoever its creator gives it to owns it; the block never deletes it.
// Either may go first: the block clears the owner of its minigames when its level goes,
// and a minigame that goes first is forgotten by its block.
class IMinigame {
public:
    IMinigame() = default;
    // Leaves its owner block.
    virtual ~IMinigame();
    IMinigame(const IMinigame&) = delete;
    IMinigame& operator=(const IMinigame&) = delete;

    // Slot 0: the engine never calls it.
    virtual void Reserved0() {}
    // Called once, right after creation.
    virtual void Start() = 0;
    // Slot 2: the engine never calls it.
    virtual void Reserved2() {}
    // Called by the owner block once the minigame has reported its end.
    virtual void Stop() = 0;
    // The scene object that the debug overlay marks, or null.
    virtual CSceneObject* GetSceneObject() = 0;

    // Set by the registry before Start; null once the owner's level is gone.
    CMinigameBlock* GetOwner() const { return m_owner; }
    // Leaves the earlier owner and joins the minigames of the new one (null for none).
    void SetOwner(CMinigameBlock* owner);
    // Reports the end of the minigame through its owner's Run; without an owner nobody
    // is told.
    void ReportEnd();

private:
    CMinigameBlock* m_owner = nullptr;
};

// The process-wide map from minigame names to their creators, which minigame blocks ask
// for a minigame whenever they become ready. The engine registers nothing; the game does.
// Main thread only.
class CMinigameRegistry {
public:
    // Makes the minigame of a name; null for none.
    using Creator = std::function<IMinigame*(const zj::core::CKeyString& name)>;
    // Told of every minigame made, with the user data given with it.
    using CreationCallback = void (*)(const zj::core::CKeyString& name, IMinigame* minigame, uint32_t user);

    // Made on first use, destroyed at exit.
    static CMinigameRegistry& GetInstance();

    // Stores creator under name, replacing an earlier one, and returns that one (empty
    // when there was none); an empty creator removes the name.
    Creator Register(const zj::core::CKeyString& name, Creator creator);
    // Null for no callback.
    void SetCreationCallback(CreationCallback callback, uint32_t user);

    // The minigame of name with owner set and started, the callback told; null, with a
    // report for an unregistered name, when there is none.
    IMinigame* Create(CMinigameBlock* owner, const zj::core::CKeyString& name);

private:
    CMinigameRegistry() = default;

    struct KeyOrder {
        bool operator()(const zj::res::CAssetKey& a, const zj::res::CAssetKey& b) const
        {
            return a.Compare(zj::res::kNarrow, b) < 0;
        }
    };

    std::map<zj::res::CAssetKey, Creator, KeyOrder> m_creators;
    CreationCallback m_callback = nullptr;
    uint32_t m_user = 0;
};

} // namespace qe::scripts
