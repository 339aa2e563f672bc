/*
 * Drives several child actions side by side and ends with the last of them. Construction collects
 * the children and takes duration and clock from them. Start puts them in m_list with
 * OnChildFinished as the callback, and Update must then keep running that list, because the parent
 * learns of a finished child through the callback.
 */
#include "qe/actions/ParallelAction.h"

#include <algorithm>

namespace qe::actions {

CParallelAction::CParallelAction(CAction* first, CAction* second, CAction* third)
{
    CAction* const actions[] = {first, second, third};
    Init(actions, 3);
}

CParallelAction::CParallelAction(CAction* const* actions, size_t count) { Init(actions, actions != nullptr ? count : 0); }

CParallelAction::~CParallelAction() = default;

void CParallelAction::Init(CAction* const* actions, size_t count)
{
    uint32_t duration = 0;
    for (size_t i = 0; i < count; ++i) {
        if (actions[i] == nullptr)
            continue;
        m_children.emplace_back(actions[i]);
        // The longest child sets the duration: children of 200, 500 and 300 ms give 500, and no
        // children give 0.
        duration = std::max(duration, actions[i]->GetDuration());
    }
    SetDuration(duration);
    if (!m_children.empty())
        SetClock(m_children.front()->GetClock());
}

void CParallelAction::Start(uint32_t time)
{
    CAction::Start(time);
    for (const CActionPtr& child : m_children) {
        m_list.Add(child.get(), &CParallelAction::OnChildFinished, this);
        child->Start(time);
    }
    // Without children there is nothing to wait for.
    if (m_children.empty())
        Finish();
}

void CParallelAction::OnChildFinished(void* user, CAction*)
{
    auto* parallel = static_cast<CParallelAction*>(user);
    // A notice that arrives after the parent has finished must not call Finish again.
    if (parallel->IsFinished())
        return;
    const bool all = std::all_of(parallel->m_children.begin(), parallel->m_children.end(),
                                 [](const CActionPtr& child) { return child->IsFinished(); });
    if (all)
        parallel->Finish();
}

void CParallelAction::Update()
{
    CAction::Update();
    m_list.Update();
}

void CParallelAction::Abort()
{
    for (const CActionPtr& child : m_children)
        child->RequestStop();
}

void CParallelAction::ApplyEnd()
{
    for (const CActionPtr& child : m_children) {
        // Children that ended earlier are passed over, so their own end is not applied a second
        // time.
        if (!child->IsFinished())
            child->Finish();
    }
}

} // namespace qe::actions
