#pragma once

#include "qe/scripts/InputSet.h"

namespace qe::scripts {

// The block and unblock inputs of the blocks that are switched off and on by them
// (environment, scene, group and cycle blocks). Each set re-arms after it fired, so the
// switch can flip any number of times.
class CSwitchInputs {
public:
    // Which sets a completion made fire.
    struct CFired {
        bool off = false;
        bool on = false;
    };

    CSwitchInputs(const dump::CGuidListView& blocking, const dump::CGuidListView& unblock)
        : m_blocking(blocking), m_unblock(unblock)
    {
    }

    bool Contains(const CBlockBase& block) const { return m_blocking.Contains(block) || m_unblock.Contains(block); }
    void AppendLists(std::vector<dump::CGuidListView>* lists) const
    {
        lists->push_back(m_blocking.List());
        lists->push_back(m_unblock.List());
    }
    // Records the input in both sets. Unless restoring, a set that became complete is
    // emptied again and reported; a restored input is only recorded.
    CFired Mark(const CBlockBase& block, bool restoring);
    void Reset();

    const CInputSet& Blocking() const { return m_blocking; }
    const CInputSet& Unblock() const { return m_unblock; }

private:
    CInputSet m_blocking;
    CInputSet m_unblock;
};

} // namespace qe::scripts
