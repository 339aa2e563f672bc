#pragma once

#include "qe/scripts/ScriptDumpFormat.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qe::scripts {

class CBlockBase;
class CSceneScript;

// Makes the block of one kind from its record, for its scene script, with the user value.
using BlockCreator =
    std::function<std::unique_ptr<CBlockBase>(const uint8_t* record, CSceneScript* script, uint32_t user)>;

// The process-wide table of the ten kinds' creators, in the order of the scene script
// record, filled with the ten block classes. A kind without a creator yields no blocks;
// tests install their own creators for a kind.
const BlockCreator& GetBlockCreator(dump::BlockKind kind);
// Installs creator for kind (an empty one removes it) and returns the one it replaces.
BlockCreator SetBlockCreator(dump::BlockKind kind, BlockCreator creator);

} // namespace qe::scripts
