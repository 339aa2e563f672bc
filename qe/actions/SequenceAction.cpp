/*
 * Plays child actions in turn, with m_index marking the current one. Start and the finish callback
 * both lead to Advance, which puts the current child in m_list and starts it; Update runs that
 * list, and the callback moves the index on.
 */
#include "qe/actions/SequenceAction.h"

namespace qe::actions {

CSequenceAction::CSequenceAction(CAction* first, CAction* second, CAction* third)
{
    uint32_t duration = 0;
    for (CAction* child : {first, second, third}) {
        if (child == nullptr)
            continue;
        m_children.emplace_back(child);
        duration += child->GetDuration();
    }
    SetDuration(duration);
    if (!m_children.empty())
        SetClock(m_children.front()->GetClock());
}

CSequenceAction::~CSequenceAction() = default;

void CSequenceAction::Start(uint32_t time)
{
    CAction::Start(time);
    Advance();
}

void CSequenceAction::Advance()
{
    const uint32_t now = GetClockTime();
    for (;;) {
        if (m_index >= m_children.size()) {
            Finish();
            return;
        }
        CAction& child = *m_children[m_index];
        // Start 1000, durations 200 and 300, clock 1350: 1200 is past, so the first child is
        // finished and the start becomes 1200. 1500 is not past, so the second child starts with
        // time 1200, already 150 ms in.
        if (GetStartTime() + child.GetDuration() >= now)
            break;
        SetStartTime(GetStartTime() + child.GetDuration());
        child.Finish();
        ++m_index;
    }
    CAction* current = m_children[m_index].get();
    m_list.Add(current, &CSequenceAction::OnChildFinished, this);
    current->Start(GetStartTime());
}

void CSequenceAction::OnChildFinished(void* user, CAction* child)
{
    auto* sequence = static_cast<CSequenceAction*>(user);
    // Only the current child may move the sequence on; a notice from another one would skip a
    // child.
    if (sequence->m_index >= sequence->m_children.size() || sequence->m_children[sequence->m_index] != child)
        return;
    // The next child is timed from the end of this one's duration, not from the moment of the
    // callback, so late updates do not add up.
    sequence->SetStartTime(sequence->GetStartTime() + child->GetDuration());
    ++sequence->m_index;
    if (sequence->m_index < sequence->m_children.size())
        sequence->Advance();
    else
        sequence->Finish();
}

void CSequenceAction::Update()
{
    CAction::Update();
    m_list.Update();
}

void CSequenceAction::Abort()
{
    if (m_index < m_children.size())
        m_children[m_index]->RequestStop();
}

void CSequenceAction::ApplyEnd()
{
    for (size_t i = m_index; i < m_children.size(); ++i) {
        if (!m_children[i]->IsFinished())
            m_children[i]->Finish();
    }
}

} // namespace qe::actions
