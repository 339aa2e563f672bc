/*
 * Runs a script as a row of steps over a context bound to a level or a map. The order of calls is
 * loading, StartOnLevel or StartOnMap, CanStart where start conditions matter, StartStep, then
 * Update until IsFinished. Update either waits for the current step's triggers or, once the step
 * is done, moves to the next. The context is shared by all steps and by the start conditions.
 */
#include "game/tutorial/Tutorial.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/Prerequisites.h"
#include "game/tutorial/Step.h"
#include "game/tutorial/TutorialFile.h"

namespace game::tutorial {

namespace {

const zj::core::CKeyStringStorage<88> kIdKey("id");
const zj::core::CKeyStringStorage<88> kLazyEnemiesKey("lazy_enemies");
const zj::core::CKeyStringStorage<88> kTutorialKey("tutorial");
const zj::core::CKeyStringStorage<88> kStepsKey("steps");
const zj::core::CKeyStringStorage<88> kPrerequisitesKey("prerequisites");
const zj::core::CKeyStringStorage<88> kStartConditionsKey("start_conditions");

} // namespace

CTutorial::CTutorial() { Reset(); }

CTutorial::~CTutorial()
{
    m_context.reset();
    m_steps.clear();
    m_startConditions.reset();
    m_prerequisites.reset();
}

// Returns to the state before a run but keeps the loaded steps and conditions. The context is
// dropped, so the tutorial has to be bound to a level or map again before it can run.
void CTutorial::Reset()
{
    m_context.reset();
    m_currentStep = nullptr;
    m_currentIndex = 0;
    m_finished = false;
    m_waiting = false;
    for (const auto& step : m_steps)
        step->Reset();
    if (m_startConditions)
        m_startConditions->Reset();
}

void CTutorial::Load(const std::string& id)
{
    std::unique_ptr<zj::core::CSettingsGroup> file = LoadTutorialFile();
    // The parsed file is freed on return, so nothing loaded from it may keep a pointer into it. An
    // unknown id leaves the tutorial without steps, and StartStep then finishes it at once.
    if (const zj::core::CSettingsGroup* element = file->GetChildByAttribute(kTutorialKey, kIdKey, id, true))
        LoadFromNode(*element);
}

void CTutorial::LoadFromNode(const zj::core::CSettingsGroup& element)
{
    if (element.HasAttribute(kIdKey))
        m_id = element.GetAttribute(kIdKey);
    const zj::core::CSettingsGroup* steps = element.FindChild(kStepsKey, false);
    for (const zj::core::CSettingsGroup* child = steps ? steps->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        // Every child of "steps" becomes a step, whatever its name. Steps are appended, so loading
        // the same object twice would lengthen the script.
        m_steps.push_back(std::make_unique<CStep>());
        m_steps.back()->Load(*child);
    }
    if (const zj::core::CSettingsGroup* prerequisites = element.FindChild(kPrerequisitesKey, false)) {
        m_prerequisites = std::make_shared<CTutorialPrerequisites>();
        m_prerequisites->Load(*prerequisites);
    }
    if (const zj::core::CSettingsGroup* conditions = element.FindChild(kStartConditionsKey, false)) {
        m_startConditions = std::make_shared<CTutorialStartContitions>();
        m_startConditions->Load(*conditions);
    }
    m_lazyEnemies = element.GetAttribute(kLazyEnemiesKey) == "true";
}

void CTutorial::StartOnLevel(CGameScene* scene)
{
    m_context = std::make_unique<CContext>();
    m_context->BindLevel(scene);
    if (m_lazyEnemies)
        m_context->SetLazyEnemies(true);
}

void CTutorial::StartOnMap(CMapWindow* map)
{
    m_context = std::make_unique<CContext>();
    m_context->BindMap(map);
}

bool CTutorial::HasContextToRun()
{
    if (m_context)
        return true;
    // Every command and trigger needs the context; an unbound run would hand them null.
    if (!m_unboundReported)
        DebugPrint("Tutorial: '%s' runs without a context", m_id.c_str());
    m_unboundReported = true;
    return false;
}

void CTutorial::StartStep()
{
    if (m_steps.empty()) {
        m_finished = true;
        return;
    }
    if (!HasContextToRun())
        return;
    // The index is 0 after construction or Reset. At the end of a run it equals the number of
    // steps, so another run needs Reset first.
    m_currentStep = m_steps[m_currentIndex].get();
    TryStartCurrent();
}

void CTutorial::TryStartCurrent()
{
    // The first question also arms the step's triggers. A step without "wait_for" starts within
    // this same call.
    m_waiting = !m_currentStep->CanStart(*m_context);
    if (!m_waiting)
        m_currentStep->Start(*m_context);
}

// Moves on by at most one step per call: a step started here is asked whether it is done only in
// the next call. Three steps that finish at once therefore take three updates. After the last step
// there is no current step, and later calls return before reaching the context; UpdateContext
// still serves it.
void CTutorial::Update(float seconds)
{
    if (!m_currentStep || !HasContextToRun())
        return;
    if (m_waiting) {
        if (m_currentStep->CanStart(*m_context)) {
            m_currentStep->Start(*m_context);
            m_waiting = false;
        }
    } else if (m_currentStep->IsDone()) {
        NextStep();
    }
    m_context->Update(seconds);
}

void CTutorial::NextStep()
{
    ++m_currentIndex;
    if (m_currentIndex < m_steps.size()) {
        m_currentStep = m_steps[m_currentIndex].get();
        TryStartCurrent();
        return;
    }
    m_currentStep = nullptr;
    m_finished = true;
}

void CTutorial::UpdateContext(float seconds)
{
    if (m_context)
        m_context->Update(seconds);
}

// Without start conditions the answer is true even when no context is bound. With them a context
// is required, and the first call arms their triggers.
bool CTutorial::CanStart()
{
    if (!m_startConditions)
        return true;
    return m_context && m_startConditions->Check(*m_context);
}

bool CTutorial::IsFinished() { return m_finished; }

CContext* CTutorial::GetContext() { return m_context.get(); }

const std::string& CTutorial::GetId() const { return m_id; }

// Takes the block of the current social network, or the "default" block if there is none, then the
// entry for the id, or that block's own "default". The two blocks are not merged: an id listed
// only in the outer "default" block is not found when the network has a block. With no entry at
// all the tutorial is enabled.
bool IsTutorialEnabled(const std::string& id)
{
    const Value& settings = static_cast<const Value&>(GetProjectConfig("misc.config"))["config"]["tutorial_settings"];
    const Value* chosen = &settings[GetSocialNetworkName()];
    if (chosen->GetType() == Value::ValueTypeNull)
        chosen = &settings["default"];
    if (chosen->GetType() == Value::ValueTypeNull)
        return true;
    const Value* entry = &(*chosen)[id];
    if (entry->GetType() == Value::ValueTypeNull)
        entry = &(*chosen)["default"];
    return entry->GetType() == Value::ValueTypeNull || entry->AsBool();
}

std::shared_ptr<CTutorial> CreateTutorial() { return std::make_shared<CTutorial>(); }

} // namespace game::tutorial
