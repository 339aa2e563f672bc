#pragma once

#include "qe/actions/ActionList.h"

#include <vector>

namespace qe::actions {

// Runs actions together on the first one's clock; it finishes once all of them have.
class CParallelAction : public CAction {
public:
    // Null children are left out.
    CParallelAction(CAction* first, CAction* second, CAction* third = nullptr);
    CParallelAction(CAction* const* actions, size_t count);
    ~CParallelAction() override;

    // Starts every child with the same time.
    void Start(uint32_t time) override;
    // The base update, then the children's list.
    void Update() override;
    // Asks every child to stop.
    void Abort() override;
    // Finishes the children that have not finished.
    void ApplyEnd() override;

private:
    void Init(CAction* const* actions, size_t count);
    // Finishes the parallel action once every child has finished.
    static void OnChildFinished(void* user, CAction* child);

    std::vector<CActionPtr> m_children;
    CActionList m_list;
};

} // namespace qe::actions
