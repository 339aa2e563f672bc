/*
 * Owns at most one running command tree for a block, from Start through Update to TakeFinished.
 */
#include "qe/scripts/RunningTree.h"

#include "qe/scripts/BlockBase.h"
#include "qe/scripts/CommandRegistry.h"
#include "qe/scripts/SceneScript.h"

namespace qe::scripts {

bool CRunningTree::Start(const uint8_t* tree, CBlockBase& block, bool counted)
{
    if (tree == nullptr || m_tree != nullptr)
        return false;
    m_tree = CCommandRegistry::GetInstance().Create(tree, block.GetScene(), block.GetUserValue());
    if (m_tree == nullptr)
        return false;
    // Counted only once the tree exists; the block must match it with one EndCommand after
    // TakeFinished, and must not do so for an uncounted start.
    if (counted && block.GetContext() != nullptr)
        block.GetContext()->BeginCommand();
    return true;
}

void CRunningTree::Update()
{
    if (m_tree != nullptr && !m_tree->IsFinished())
        m_tree->Update();
}

bool CRunningTree::TakeFinished()
{
    if (m_tree == nullptr || !m_tree->IsFinished())
        return false;
    m_tree.reset();
    return true;
}

} // namespace qe::scripts
