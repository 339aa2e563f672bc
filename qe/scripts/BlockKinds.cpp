/*
 * Maps each block kind to the function that builds it, through one table shared by the whole
 * process. Swapping a slot affects later lookups and leaves blocks already built as they are.
 */
#include "qe/scripts/BlockKinds.h"

#include "qe/scripts/ActionBlock.h"
#include "qe/scripts/AutoActionBlock.h"
#include "qe/scripts/EnvironmentBlock.h"
#include "qe/scripts/ExternalEventBlock.h"
#include "qe/scripts/GroupBlocks.h"
#include "qe/scripts/MinigameBlock.h"
#include "qe/scripts/OrBlock.h"
#include "qe/scripts/SceneBlock.h"
#include "qe/scripts/SceneEventBlock.h"

#include <array>
#include <utility>

namespace qe::scripts {

namespace {

template <class T>
BlockCreator CreatorOf()
{
    return [](const uint8_t* record, CSceneScript* script, uint32_t user) {
        return std::make_unique<T>(record, script, user);
    };
}

using CKindTable = std::array<BlockCreator, dump::kBlockKindCount>;

// The ten kinds in the order of the scene script record.
CKindTable& Table()
{
    // Built on the first call, so it is filled even when a static initialiser elsewhere asks for
    // it. An entry's position is its BlockKind value, so the order here must follow the enum.
    static CKindTable table = {
        CreatorOf<CActionBlock>(),   CreatorOf<CEnvironmentBlock>(), CreatorOf<CAutoActionBlock>(),
        CreatorOf<CSceneBlock>(),    CreatorOf<CMinigameBlock>(),    CreatorOf<CSceneEventBlock>(),
        CreatorOf<CGroupBlock>(),    CreatorOf<CCycleBlock>(),       CreatorOf<COrBlock>(),
        CreatorOf<CExternalEventBlock>(),
    };
    return table;
}

} // namespace

const BlockCreator& GetBlockCreator(dump::BlockKind kind)
{
    // Refers to the slot itself, so a reference kept by the caller shows a creator installed
    // later; kind must be below kBlockKindCount.
    return Table()[kind];
}

BlockCreator SetBlockCreator(dump::BlockKind kind, BlockCreator creator)
{
    return std::exchange(Table()[kind], std::move(creator));
}

} // namespace qe::scripts
