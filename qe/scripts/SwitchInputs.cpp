/*
 * Marks an input block in the blocking and unblock sets, and empties a set that fired so that it
 * can fire again.
 */
#include "qe/scripts/SwitchInputs.h"

namespace qe::scripts {

CSwitchInputs::CFired CSwitchInputs::Mark(const CBlockBase& block, bool restoring)
{
    CFired fired;
    fired.off = m_blocking.MarkDone(block);
    fired.on = m_unblock.MarkDone(block);
    // Both sets are marked by now; a set completed here stays full.
    if (restoring)
        return CFired();
    if (fired.off)
        m_blocking.Reset();
    if (fired.on)
        m_unblock.Reset();
    return fired;
}

void CSwitchInputs::Reset()
{
    m_blocking.Reset();
    m_unblock.Reset();
}

} // namespace qe::scripts
