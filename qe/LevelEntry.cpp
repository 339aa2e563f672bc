/*
 * Ties the lifetime of a level's dump bytes to a shared holder, and reads an entry's id straight
 * out of the dump rather than keeping a copy.
 */
#include "qe/LevelEntry.h"

#include "qe/LevelDump.h"

namespace qe {

CLevelDumps::~CLevelDumps()
{
    Release();
}

void CLevelDumps::Release()
{
    scriptDump.Release();
    if (owned)
        zj::fs::CDataBlock::Release(&levelDump);
    // Emptying the block and the flag keeps the destructor from releasing the level dump a second
    // time after an explicit call.
    levelDump = zj::fs::CDataBlock();
    owned = false;
}

const zj::core::CKeyString& CLevelEntry::GetId() const
{
    return dump::CLevelRecordView::OfDump(dumps->levelDump.data).Id();
}

} // namespace qe
