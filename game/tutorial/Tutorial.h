#pragma once

// One tutorial script that a level can run.
#include <memory>
#include <string>

namespace game {
class CGameScene;
}

namespace game::tutorial {

class CContext;

class CTutorial {
public:
    CTutorial() = default;
    virtual ~CTutorial() = default;
    CTutorial(const CTutorial&) = delete;
    CTutorial& operator=(const CTutorial&) = delete;

    // The level scene's calls.
    virtual void StartOnLevel(CGameScene* scene);
    virtual void StartStep();
    virtual void Update(float seconds);
    virtual void UpdateContext(float seconds);
    virtual void Reset();
    virtual void Load(const std::string& id);
    virtual bool CanStart();
    virtual bool IsFinished();
    // Where the scene's named events go; null when the tutorial has none.
    virtual CContext* GetContext();
    // The id the tutorial was registered by.
    virtual const std::string& GetId() const;
};

// Whether id names a tutorial that may run.
bool IsTutorialEnabled(const std::string& id);
std::shared_ptr<CTutorial> CreateTutorial();

} // namespace game::tutorial
