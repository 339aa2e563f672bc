/*
 * Runs the children of a group record, either together or in turn. The registry creates them and
 * may return further groups. A command can finish in its own constructor, so both classes test
 * each child right after creation and keep it only if it is still running.
 */
#include "qe/scripts/GroupCommands.h"

#include "qe/scripts/CommandRegistry.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <algorithm>

namespace qe::scripts {

CParallelCommand::CParallelCommand(const uint8_t* record, CScene* scene, uint32_t user) : CCommandBase(scene, user)
{
    const dump::CCommandRecordView group(record);
    const uint8_t* child = group.FirstChild();
    // The step reads the child's record, not the command, so it works even when Create returned
    // null.
    for (uint32_t i = 0; i < group.ChildCount(); ++i, child = dump::CCommandRecordView(child).Next()) {
        std::unique_ptr<CCommandBase> command = CCommandRegistry::GetInstance().Create(child, scene, user);
        if (command != nullptr && !command->IsFinished())
            m_children.push_back(std::move(command));
    }
    if (m_children.empty())
        Finish();
}

void CParallelCommand::Update()
{
    if (IsFinished())
        return;
    for (auto child = m_children.begin(); child != m_children.end();) {
        (*child)->Update();
        // erase returns the following child, so none is skipped and the order stays.
        child = (*child)->IsFinished() ? m_children.erase(child) : child + 1;
    }
    if (m_children.empty())
        Finish();
}

CSequenceCommand::CSequenceCommand(const uint8_t* record, CScene* scene, uint32_t user)
    : CCommandBase(scene, user)
    , m_next(dump::CCommandRecordView(record).FirstChild())
    , m_remaining(dump::CCommandRecordView(record).ChildCount())
{
    if (m_remaining == 0)
        Finish();
    else
        StartNext();
}

void CSequenceCommand::StartNext()
{
    // A loop, not recursion, so a long run of children that finish at creation does not deepen the
    // stack.
    for (;;) {
        m_current = CCommandRegistry::GetInstance().Create(m_next, GetScene(), GetUserValue());
        // After the last child this points past the children, but m_remaining then stops any
        // further read.
        m_next = dump::CCommandRecordView(m_next).Next();
        if (m_current != nullptr && !m_current->IsFinished())
            return;
        DropCurrent();
        if (IsFinished())
            return;
    }
}

void CSequenceCommand::DropCurrent()
{
    m_current.reset();
    if (--m_remaining == 0)
        Finish();
}

void CSequenceCommand::Update()
{
    if (IsFinished())
        return;
    // An unfinished sequence holds a running child, so m_current is not null here.
    m_current->Update();
    if (!m_current->IsFinished())
        return;
    DropCurrent();
    // The next child is created in the frame its predecessor ended and gets its first Update in
    // the following one.
    if (!IsFinished())
        StartNext();
}

} // namespace qe::scripts
