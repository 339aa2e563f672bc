#pragma once

// Stand-ins around the script runtime: script XML writers, recording blocks installed in
// the kind table, scoped command registrations, a recording level owner, byte readers
// of script dumps and a fixture that loads a level with scripts through the registry.
#include "qe/SavableState.h"
#include "qe/scripts/BlockBase.h"
#include "qe/scripts/BlockKinds.h"
#include "qe/scripts/CommandRegistry.h"
#include "qe/scripts/SceneScript.h"
#include "qe/scripts/ScriptDump.h"
#include "qe/scripts/ScriptDumpFormat.h"
#include "qe/scripts/ScriptDumpValidator.h"
#include "qe/scripts/ScriptDumpWriter.h"
#include "qe/scripts/ScriptSet.h"
#include "qe/tests/SceneTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe::test {

namespace sd = qe::scripts::dump;

// A scene file with objects and, unless scripts is null, a "scripts" element of that body.
inline std::string ScriptSceneXml(const std::string& id, const std::string& guid, const std::string& objects,
                                  const char* scripts)
{
    std::string body = "<scene id=\"" + id + "\" guid=\"" + guid + "\" flags=\"1\"><objects>" + objects + "</objects>";
    if (scripts != nullptr)
        body += std::string("<scripts>") + scripts + "</scripts>";
    return zj::res::test::Xml(body + "</scene>");
}

// A guid list element: one child per guid text.
inline std::string GuidList(const std::string& name, const std::vector<std::string>& guids)
{
    std::string body = "<" + name + ">";
    for (const std::string& guid : guids)
        body += "<input guid=\"" + guid + "\"/>";
    return body + "</" + name + ">";
}

// An "or_block" waiting for inputs.
inline std::string OrBlock(const std::string& id, const std::string& guid, const std::vector<std::string>& inputs)
{
    return "<or_block id=\"" + id + "\" guid=\"" + guid + "\">" + GuidList("inputs", inputs) + "</or_block>";
}

// An "auto_action_block" whose "commands" holds tree.
inline std::string AutoBlock(const std::string& id, const std::string& guid, const std::string& tree,
                             const std::vector<std::string>& unblock = {})
{
    return "<auto_action_block id=\"" + id + "\" guid=\"" + guid + "\"><commands>" + tree + "</commands>" +
           GuidList("unblock_inputs", unblock) + "</auto_action_block>";
}

inline uint16_t U16(const std::string& bytes, size_t at)
{
    return qe::dump::ReadU16(Data(bytes) + at);
}

inline uint64_t U64(const std::string& bytes, size_t at)
{
    return qe::dump::ReadU64(Data(bytes) + at);
}

// The text of the key string stored at at.
inline std::string KeyText(const std::string& bytes, size_t at)
{
    return std::string(qe::dump::KeyTextAt(Data(bytes) + at));
}

// A named-command record of name with (argument name, value) pairs, laid out as the
// converter writes it.
inline std::string NamedRecord(const std::string& name, const std::vector<std::pair<std::string, std::string>>& arguments)
{
    std::string record(sd::NamedCommandSize(arguments.size()), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(record.data());
    sd::StoreU32(bytes, static_cast<uint32_t>(record.size()));
    sd::StoreU32(bytes + 4, sd::kNamed);
    sd::StoreKey(bytes + sd::kCommandNameAt, name);
    sd::StoreU32(bytes + sd::kCommandArgumentCountAt, static_cast<uint32_t>(arguments.size()));
    sd::StoreKey(bytes + sd::kCommandArgumentsAt, "");
    sd::StoreKey(bytes + sd::kCommandArgumentsAt + sd::kKeySize, "");
    for (size_t i = 0; i < arguments.size(); ++i) {
        sd::StoreKey(bytes + sd::kCommandArgumentsAt + sd::kArgumentSize * i, arguments[i].first);
        sd::StoreKey(bytes + sd::kCommandArgumentsAt + sd::kArgumentSize * i + sd::kKeySize, arguments[i].second);
    }
    return record;
}

// Journals its calls as "<call> <id>" and depends on the guids of its record's input list:
// the "inputs" of an or block, the "unblock_inputs" of an auto action block. An auto
// action block runs the tree of its record on Run and completes when it finishes.
class CRecordingBlock : public qe::scripts::CBlockBase {
public:
    using Hook = std::function<void(CRecordingBlock& self)>;

    CRecordingBlock(const uint8_t* record, qe::scripts::CSceneScript* script, uint32_t user, CJournal* journal,
                    sd::BlockKind kind)
        : CBlockBase(record, script, user), m_journal(journal), m_kind(kind)
    {
    }
    ~CRecordingBlock() override = default;

    void Update() override
    {
        Note("update");
        if (m_tree == nullptr)
            return;
        m_tree->Update();
        if (m_tree->IsFinished())
            EndTree();
    }
    void Evaluate() override
    {
        Note("evaluate");
        if (onEvaluate)
            onEvaluate(*this);
    }
    void Reset() override { Note("reset"); }
    void Run() override
    {
        Note("run");
        const sd::CBlockView block(GetRecord());
        if (m_kind != sd::kAutoActionBlock || (block.U32At(112) & 1) == 0 || m_tree != nullptr)
            return;
        m_tree = qe::scripts::CCommandRegistry::GetInstance().Create(GetRecord() + 116, GetScene(), GetUserValue());
        if (m_tree == nullptr)
            return;
        GetContext()->BeginCommand();
        if (m_tree->IsFinished())
            EndTree();
    }
    void AppendInputLists(std::vector<sd::CGuidListView>* lists) const override { lists->push_back(Inputs()); }
    void OnInputComplete(CBlockBase* block, bool restoring) override
    {
        Note(std::string("input ") + std::string(block->GetName()) + (restoring ? " restoring" : ""));
        if (onInput)
            onInput(*this);
    }
    void Block() override { Note("block"); }
    void Unblock() override { Note("unblock"); }

    bool IsRunning() const { return m_tree != nullptr; }

    Hook onEvaluate;
    Hook onInput;

private:
    sd::CGuidListView Inputs() const
    {
        const sd::CBlockView block(GetRecord());
        if (m_kind == sd::kOrBlock)
            return sd::CGuidListView(GetRecord() + 112, block.U32At(108));
        if (m_kind == sd::kAutoActionBlock) {
            const uint8_t* list = GetRecord() + 116;
            if ((block.U32At(112) & 1) != 0)
                list = sd::CCommandRecordView(list).Next();
            return sd::CGuidListView(list, block.U32At(108));
        }
        return sd::CGuidListView(nullptr, 0);
    }
    void EndTree()
    {
        m_tree.reset();
        Complete(false);
        GetContext()->EndCommand();
    }
    void Note(const std::string& what) const { m_journal->push_back(what + " " + std::string(GetName())); }

    CJournal* m_journal;
    sd::BlockKind m_kind;
    std::unique_ptr<qe::scripts::CCommandBase> m_tree;
};

// Installs recording blocks (or the creator given, an empty one for none) for kind while
// it lives, then puts the previous creator back.
class CScopedBlockKind {
public:
    CScopedBlockKind(sd::BlockKind kind, CJournal* journal)
        : CScopedBlockKind(kind,
                           [journal, kind](const uint8_t* record, qe::scripts::CSceneScript* script, uint32_t user) {
                               return std::make_unique<CRecordingBlock>(record, script, user, journal, kind);
                           })
    {
    }
    CScopedBlockKind(sd::BlockKind kind, qe::scripts::BlockCreator creator)
        : m_kind(kind), m_previous(qe::scripts::SetBlockCreator(kind, std::move(creator)))
    {
    }
    ~CScopedBlockKind() { qe::scripts::SetBlockCreator(m_kind, std::move(m_previous)); }
    CScopedBlockKind(const CScopedBlockKind&) = delete;
    CScopedBlockKind& operator=(const CScopedBlockKind&) = delete;

private:
    sd::BlockKind m_kind;
    qe::scripts::BlockCreator m_previous;
};

// Registers creator under name while it lives, then puts the previous entry back.
class CScopedCommand {
public:
    CScopedCommand(std::string name, qe::scripts::CommandCreator creator)
        : m_name(std::move(name)), m_previous(qe::scripts::CCommandRegistry::GetInstance().Register(m_name, creator))
    {
    }
    ~CScopedCommand() { qe::scripts::CCommandRegistry::GetInstance().Register(m_name, std::move(m_previous)); }
    CScopedCommand(const CScopedCommand&) = delete;
    CScopedCommand& operator=(const CScopedCommand&) = delete;

private:
    std::string m_name;
    qe::scripts::CommandCreator m_previous;
};

// One scene of a level with scripts: (id, guid, objects, scripts or null).
struct CScriptScene {
    std::string id;
    std::string guid;
    std::string objects;
    const char* scripts;
};

// Levels with scripts below the level test's folder, loaded through its registry, with
// "probe" objects and the scene journal of the scene tests.
class CScriptTest : public CLevelTest {
protected:
    void TearDown() override
    {
        m_level.reset();
        CLevelTest::TearDown();
    }

    // Writes level "t" with its scene files below "levels/t/".
    void WriteLevel(const std::vector<CScriptScene>& scenes)
    {
        std::vector<std::string> ids;
        for (const CScriptScene& scene : scenes) {
            ids.push_back(scene.id);
            Write("levels/t/" + scene.id + ".xml", ScriptSceneXml(scene.id, scene.guid, scene.objects, scene.scripts));
        }
        Write("levels/t/level.xml", LevelXml("t", ids));
    }

    // The script dump of level "t" as converted from its files; empty when it fails.
    std::string ConvertLevel()
    {
        zj::fs::CDataBlock text;
        if (!zj::fs::GetDefaultFileAccessList().MapFile(zj::fs::CPath(u"levels/t/level.xml"), &text))
            return std::string();
        zj::fs::CDataBlock out;
        const bool converted = qe::scripts::ConvertScriptXml(text, u"levels/t/", &out);
        zj::fs::CDataBlock::Release(&text);
        if (!converted)
            return std::string();
        std::string bytes = Bytes(out);
        zj::fs::CDataBlock::Release(&out);
        return bytes;
    }

    // Loads the levels and creates "t" for owner; null when it fails.
    CLevel* CreateLevel(CSavableState* owner = nullptr)
    {
        m_registry->ReloadLevels(true);
        m_level = m_registry->CreateLevel("t", 7, owner);
        return m_level.get();
    }
    qe::scripts::CScriptSet* Set() const { return m_level != nullptr ? m_level->GetScriptSet() : nullptr; }

    // The first block of the id among the set's blocks, or null.
    qe::scripts::CBlockBase* FindAnyBlock(const std::string& id) const
    {
        for (int32_t s = 0; Set() != nullptr && s < Set()->GetSceneScriptCount(); ++s) {
            const qe::scripts::CSceneScript& script = *Set()->GetSceneScript(s);
            for (int32_t b = 0; b < script.GetBlockCount(); ++b) {
                if (script.GetBlock(b)->GetName() == id)
                    return script.GetBlock(b);
            }
        }
        return nullptr;
    }
    // The recording block of the id, or null.
    CRecordingBlock* FindBlock(const std::string& id) const { return dynamic_cast<CRecordingBlock*>(FindAnyBlock(id)); }

    CJournal m_journal;
    CScopedProbeType m_probes{&m_journal};
    std::unique_ptr<CLevel> m_level;
};

} // namespace qe::test
