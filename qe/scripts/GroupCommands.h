#pragma once

#include "qe/scripts/CommandBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qe::scripts {

// Runs its children together; finished when the last one is.
class CParallelCommand : public CCommandBase {
public:
    // Creates every child; those finished at once are deleted, so with none left the
    // command is finished at creation.
    CParallelCommand(const uint8_t* record, CScene* scene, uint32_t user);
    void Update() override;

    size_t GetRunningCount() const { return m_children.size(); }

private:
    std::vector<std::unique_ptr<CCommandBase>> m_children;
};

// Runs its children one after another; children finished at creation are passed in the
// same call.
class CSequenceCommand : public CCommandBase {
public:
    CSequenceCommand(const uint8_t* record, CScene* scene, uint32_t user);
    void Update() override;

private:
    // Creates children from next until one keeps running or none is left.
    void StartNext();
    // Counts the current child off; finished at the last.
    void DropCurrent();

    const uint8_t* m_next;
    uint32_t m_remaining;
    std::unique_ptr<CCommandBase> m_current;
};

} // namespace qe::scripts
