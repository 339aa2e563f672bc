/*
 * Builds a level's scene scripts from its dump record, drives them and counts running commands.
 * The constructor gathers the blocks of all scripts into one list and wires them together; the
 * first Update evaluates them before updating. BeginCommand and EndCommand calls must pair up,
 * since the busy count decides when the owner is notified.
 */
#include "qe/scripts/ScriptSet.h"

#include "engine/core/Log.h"
#include "qe/Level.h"
#include "qe/scripts/BlockBase.h"
#include "qe/scripts/SceneScript.h"
#include "qe/scripts/ScriptDumpFormat.h"
#include "qe/scripts/ScriptWiring.h"

namespace qe::scripts {

CScriptSet::CScriptSet(const uint8_t* levelRecord, CLevel* level, uint32_t user)
    : m_level(level), m_blockCount(dump::CLevelScriptView(levelRecord).BlockCount())
{
    // The block total comes from the record, so it still includes blocks of scenes skipped below.
    const dump::CLevelScriptView view(levelRecord);
    std::vector<CBlockBase*> blocks;
    blocks.reserve(m_blockCount);
    const uint8_t* record = view.FirstSceneScript();
    for (uint32_t i = 0; i < view.SceneCount(); ++i, record = dump::CSceneScriptView(record).Next()) {
        const uint64_t guid = dump::CSceneScriptView(record).Guid();
        CScene* scene = m_level->FindSceneByGuid(guid);
        if (scene == nullptr) {
            zj::core::GetLog().Write("qe", 3, "scene script for unknown scene guid %llu in level '%s'",
                                     static_cast<unsigned long long>(guid), m_level->GetId().GetText());
            continue;
        }
        auto script = std::make_unique<CSceneScript>(this, record, scene, user);
        for (int32_t b = 0; b < script->GetBlockCount(); ++b)
            blocks.push_back(script->GetBlock(b));
        m_sceneScripts.push_back(std::move(script));
    }
    // Runs after the loop because a guid may name a block of a later scene.
    WireBlocks(blocks);
}

CScriptSet::~CScriptSet()
{
    m_sceneScripts.clear();
}

void CScriptSet::Start()
{
    for (const std::unique_ptr<CSceneScript>& script : m_sceneScripts)
        script->EvaluateBlocks();
    m_started = true;
}

void CScriptSet::Update()
{
    if (!m_started)
        Start();
    for (const std::unique_ptr<CSceneScript>& script : m_sceneScripts)
        script->UpdateBlocks();
}

void CScriptSet::EndCommand()
{
    if (--m_busy == 0)
        m_level->NotifyOwner();
}

} // namespace qe::scripts
