#pragma once

// One tutorial script that a level or the world map runs, step by step.
#include <memory>
#include <string>
#include <vector>

namespace zj::core {
class CSettingsGroup;
}

namespace game {
class CGameScene;
class CMapWindow;
} // namespace game

namespace game::tutorial {

class CContext;
class CStep;
class CTutorialPrerequisites;
class CTutorialStartContitions;

class CTutorial {
public:
    // Ends with Reset, so a new tutorial is an idle one.
    CTutorial();
    // The context first (queued callbacks dropped uncalled), then the steps in order,
    // then the start conditions and the prerequisites.
    virtual ~CTutorial();
    // Drops the context and rewinds every step and the start conditions.
    virtual void Reset();
    CTutorial(const CTutorial&) = delete;
    CTutorial& operator=(const CTutorial&) = delete;

    // Reads the script file anew and loads the first "tutorial" (depth first) of that id;
    // none leaves the tutorial empty.
    virtual void Load(const std::string& id);
    void LoadFromNode(const zj::core::CSettingsGroup& element);

    // A fresh context bound to the level or the map.
    virtual void StartOnLevel(CGameScene* scene);
    virtual void StartOnMap(CMapWindow* map);
    virtual void StartStep();
    // One frame: start a waiting step, leave a done one, advance the context.
    virtual void Update(float seconds);
    // Only the context (for a dynamic tutorial waiting in the level's list).
    virtual void UpdateContext(float seconds);
    virtual bool CanStart();
    virtual bool IsFinished();
    // Where the scene's named events go; null while the tutorial is unbound.
    virtual CContext* GetContext();
    virtual const std::string& GetId() const;
    bool HasLazyEnemies() const { return m_lazyEnemies; }
    const std::shared_ptr<CTutorialPrerequisites>& GetPrerequisites() const { return m_prerequisites; }

private:
    void NextStep();
    // Starts the current step when it can, else waits for it.
    void TryStartCurrent();
    // False (with one line) for a tutorial that has steps but no context.
    bool HasContextToRun();

    std::string m_id;
    std::unique_ptr<CContext> m_context;
    bool m_finished = false;
    std::vector<std::unique_ptr<CStep>> m_steps;
    size_t m_currentIndex = 0;
    CStep* m_currentStep = nullptr;
    bool m_waiting = false;
    std::shared_ptr<CTutorialPrerequisites> m_prerequisites;
    std::shared_ptr<CTutorialStartContitions> m_startConditions;
    bool m_lazyEnemies = false;
    bool m_unboundReported = false;
};

// Whether id names a tutorial that may run on the current social network.
bool IsTutorialEnabled(const std::string& id);
// A new, reset, empty tutorial.
std::shared_ptr<CTutorial> CreateTutorial();

} // namespace game::tutorial
