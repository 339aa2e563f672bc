#include "game/tutorial/Tutorial.h"

#include "game/tutorial/Context.h"

namespace game::tutorial {

void CTutorial::StartOnLevel(CGameScene*) {}
void CTutorial::StartStep() {}
void CTutorial::Update(float) {}
void CTutorial::UpdateContext(float) {}
void CTutorial::Reset() {}
void CTutorial::Load(const std::string&) {}
bool CTutorial::CanStart() { return false; }
bool CTutorial::IsFinished() { return true; }
CContext* CTutorial::GetContext() { return nullptr; }

const std::string& CTutorial::GetId() const
{
    static const std::string kNone;
    return kNone;
}

bool IsTutorialEnabled(const std::string&) { return false; }

std::shared_ptr<CTutorial> CreateTutorial() { return std::make_shared<CTutorial>(); }

} // namespace game::tutorial
