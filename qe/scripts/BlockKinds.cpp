#include "qe/scripts/BlockKinds.h"

#include <array>
#include <utility>

namespace qe::scripts {

namespace {

std::array<BlockCreator, dump::kBlockKindCount>& Table()
{
    static std::array<BlockCreator, dump::kBlockKindCount> table;
    return table;
}

} // namespace

const BlockCreator& GetBlockCreator(dump::BlockKind kind)
{
    return Table()[kind];
}

BlockCreator SetBlockCreator(dump::BlockKind kind, BlockCreator creator)
{
    return std::exchange(Table()[kind], std::move(creator));
}

} // namespace qe::scripts
