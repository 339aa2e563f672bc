#pragma once

#include "qe/scripts/CommandBase.h"

#include <cstdint>
#include <memory>

namespace qe::scripts {

class CBlockBase;

// The slot of a block's running command tree. A started tree counts in the script set's
// busy count; once it has finished, the block takes it out (deleting it), does its kind's
// completion steps and then ends the count.
class CRunningTree {
public:
    // Creates the tree of the command record at tree (null creates nothing, nor does a start while a tree runs) through the
    // command registry, for block's scene and user value. False when no tree was made
    // (nothing is counted then); else the tree runs and, when counted, BeginCommand is called.
    bool Start(const uint8_t* tree, CBlockBase& block, bool counted = true);
    bool IsRunning() const { return m_tree != nullptr; }
    // Advances the running tree by one frame; nothing without one.
    void Update();
    // True, with the tree deleted and the slot cleared, when the running tree has finished.
    bool TakeFinished();

private:
    std::unique_ptr<CCommandBase> m_tree;
};

} // namespace qe::scripts
