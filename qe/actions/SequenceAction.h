#pragma once

#include "qe/actions/ActionList.h"

#include <vector>

namespace qe::actions {

// Runs up to three actions one after another on the first one's clock. Its start time
// follows the start of its current child, so a child whose whole time has passed is
// finished without running.
class CSequenceAction : public CAction {
public:
    // The first two are required; null children are left out.
    CSequenceAction(CAction* first, CAction* second, CAction* third = nullptr);
    ~CSequenceAction() override;

    void Start(uint32_t time) override;
    // The base update, then the children's list.
    void Update() override;
    // Asks the current child to stop.
    void Abort() override;
    // Finishes the children that have not finished, in order.
    void ApplyEnd() override;

    size_t GetCurrentIndex() const { return m_index; }

private:
    // Finishes the children whose time has passed, then runs the current one.
    void Advance();
    // The current child has finished: on to the next one, or the sequence is done.
    static void OnChildFinished(void* user, CAction* child);

    std::vector<CActionPtr> m_children;
    CActionList m_list;
    size_t m_index = 0;
};

} // namespace qe::actions
