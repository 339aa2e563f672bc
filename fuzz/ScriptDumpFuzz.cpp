// Script dumps: the one pass that checks a stored dump before anything reads it, then the
// walks the run time makes over a dump it accepts: level records, scene scripts, blocks
// by their sizes, and the command trees of auto action and scene event blocks, created by
// the command registry and run for a few frames (with no scene, so they act on nothing).
#include "fuzz/FuzzInput.h"
#include "qe/scripts/CommandRegistry.h"
#include "qe/scripts/ScriptDumpFormat.h"
#include "qe/scripts/ScriptDumpValidator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace sd = qe::scripts::dump;

void RunTree(const uint8_t* record)
{
    std::unique_ptr<qe::scripts::CCommandBase> tree =
        qe::scripts::CCommandRegistry::GetInstance().Create(record, nullptr, 0);
    for (int frame = 0; tree != nullptr && !tree->IsFinished() && frame < 4; ++frame)
        tree->Update();
}

void WalkSceneScript(const sd::CSceneScriptView& script)
{
    for (uint32_t k = 0; k < sd::kBlockKindCount; ++k) {
        const auto kind = static_cast<sd::BlockKind>(k);
        const uint8_t* block = script.FirstBlock(kind);
        for (uint32_t i = 0; i < script.Count(kind); ++i, block = sd::CBlockView(block).Next()) {
            const sd::CBlockView view(block);
            zj::fuzz::Touch(view.Id().GetText(), view.Id().GetLength());
            if (kind == sd::kAutoActionBlock && (view.U32At(112) & 1) != 0)
                RunTree(block + 116);
            if (kind == sd::kSceneEventBlock && (view.U32At(208) & 1) != 0)
                RunTree(block + 212 + sd::kGuidSize * view.U32At(204));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fuzz::CAlignedCopy copy(data, size);
    std::string reason;
    if (!qe::scripts::ValidateScriptDump(copy.Data(), copy.Size(), &reason)) {
        if (reason.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    for (size_t at = sd::kTagSize; at < copy.Size();) {
        const sd::CLevelScriptView level(copy.Data() + at);
        const uint8_t* script = level.FirstSceneScript();
        for (uint32_t i = 0; i < level.SceneCount(); ++i, script = sd::CSceneScriptView(script).Next())
            WalkSceneScript(sd::CSceneScriptView(script));
        at += level.Size();
    }
    return 0;
}
