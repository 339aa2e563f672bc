#pragma once

// Real script blocks on real scenes: a level "t" whose scenes hold four probes (p, q, r
// and s, 10 x 10 at x 0, 20, 40 and 60), block XML writers, taps through the scene at a
// probe's centre, frames of the stepped time, a stand-in "open_scene" command, a small
// step language for scenario tables and observations of what the steps did.
#include "engine/core/Log.h"
#include "qe/SceneObjectState.h"
#include "qe/scripts/CommandBase.h"
#include "qe/scripts/Minigame.h"
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace qe::test {

inline const std::string kFourProbes =
    Probe("p", "0 0 10 10") + Probe("q", "20 0 10 10") + Probe("r", "40 0 10 10") + Probe("s", "60 0 10 10");

// <kind id="id" guid="id" attributes>body</kind>: a block's guid text is its id.
inline std::string BlockXml(const std::string& kind, const std::string& id, const std::string& attributes,
                            const std::string& body = "")
{
    return "<" + kind + " id=\"" + id + "\" guid=\"" + id + "\" " + attributes + ">" + body + "</" + kind + ">";
}

// An action block on object whose correct tree hides hide (none when empty).
inline std::string ActionXml(const std::string& id, const std::string& object, const std::string& hide,
                             const std::string& body = "", const std::string& attributes = "")
{
    const std::string correct = hide.empty() ? "" : "<correct_commands><hide o=\"" + hide + "\"/></correct_commands>";
    return BlockXml("action_block", id, "object=\"" + object + "\" " + attributes, correct + body);
}

// An environment block on object whose reaction to the empty item hides hide.
inline std::string EnvironmentXml(const std::string& id, const std::string& object, const std::string& hide,
                                  const std::string& body = "")
{
    return BlockXml("environment_block", id, "object=\"" + object + "\"",
                    "<commands active_object=\"\"><hide o=\"" + hide + "\"/></commands>" + body);
}

// The "open_scene" of the tests: logs "open_scene <argument name>=<value>" on channel
// "test" when it is made and finishes at its first update.
class CTestOpenScene : public qe::scripts::CCommandBase {
public:
    CTestOpenScene(const uint8_t* record, CScene* scene, uint32_t user) : CCommandBase(scene, user)
    {
        const sd::CCommandRecordView command(record);
        const std::string name(zj::res::KeyText(command.ArgumentName(0)));
        const std::string value(command.ArgumentText(0));
        zj::core::GetLog().Write("test", 1, "open_scene %s=%s", name.c_str(), value.c_str());
    }
    void Update() override { Finish(); }
};

// A minigame that journals its calls as "<call> <name>" and names object for the overlay.
class CTestMinigame : public qe::scripts::IMinigame {
public:
    CTestMinigame(std::string name, CJournal* journal, CSceneObject* object = nullptr)
        : m_name(std::move(name)), m_journal(journal), m_object(object)
    {
    }
    void Start() override { m_journal->push_back("start " + m_name); }
    void Stop() override { m_journal->push_back("stop " + m_name); }
    CSceneObject* GetSceneObject() override { return m_object; }
    void SetSceneObject(CSceneObject* object) { m_object = object; }

private:
    std::string m_name;
    CJournal* m_journal;
    CSceneObject* m_object;
};

// Registers creator under name in the minigame registry while it lives, then puts the
// previous creator back; the callback is cleared at the end.
class CScopedMinigame {
public:
    CScopedMinigame(const std::string& name, qe::scripts::CMinigameRegistry::Creator creator)
        : m_name(zj::res::MakeKey(name))
        , m_previous(qe::scripts::CMinigameRegistry::GetInstance().Register(m_name, std::move(creator)))
    {
    }
    ~CScopedMinigame()
    {
        qe::scripts::CMinigameRegistry::GetInstance().Register(m_name, std::move(m_previous));
        qe::scripts::CMinigameRegistry::GetInstance().SetCreationCallback(nullptr, 0);
    }
    CScopedMinigame(const CScopedMinigame&) = delete;
    CScopedMinigame& operator=(const CScopedMinigame&) = delete;

private:
    zj::res::CAssetKey m_name;
    qe::scripts::CMinigameRegistry::Creator m_previous;
};

class CBlockTest : public CScriptTest {
protected:
    // Level "t": scene "s1" (guid "g1") of the four probes with the scripts, and, unless
    // other is null, scene "s2" (guid "g2") of the same probes with those scripts.
    void Load(const std::string& scripts, const char* other = nullptr, CSavableState* owner = nullptr)
    {
        std::vector<CScriptScene> scenes = {{"s1", "g1", kFourProbes, scripts.c_str()}};
        if (other != nullptr)
            scenes.push_back({"s2", "g2", kFourProbes, other});
        WriteLevel(scenes);
        ASSERT_NE(CreateLevel(owner), nullptr);
        ASSERT_NE(Set(), nullptr);
    }

    CScene& Scene(size_t index = 0) const { return *m_level->GetScene(index); }
    qe::scripts::CSceneScript& Script(size_t index = 0) const { return *Set()->GetSceneScript(static_cast<int32_t>(index)); }
    CSceneObject* Object(const std::string& id, size_t scene = 0) const
    {
        return Scene(scene).FindObject(zj::res::MakeKey(id));
    }

    // Registers the test "open_scene" for the rest of the test.
    void RegisterOpenScene()
    {
        m_openScene.emplace("open_scene", [](const uint8_t* record, CScene* scene, uint32_t user) {
            return std::make_unique<CTestOpenScene>(record, scene, user);
        });
    }

    // A tap at the centre of probe (p, q, r or s) with the active item; whether it was taken.
    bool Tap(char probe, const std::string& item = "", size_t scene = 0)
    {
        const int32_t x = 20 * (probe - 'p') + 5;
        return Scene(scene).OnInput(platform::POINT{x, 5}, zj::res::MakeKey(item));
    }

    void Frame(uint32_t ms)
    {
        m_time.Step(ms);
        m_level->Update();
    }

    // The flags word restored into the block of the id.
    void Restore(const std::string& id, uint32_t flags)
    {
        CSceneObjectState state(nullptr, zj::res::MakeKey(id));
        state.Flags() = static_cast<int32_t>(flags);
        EXPECT_TRUE(FindAnyBlock(id)->LoadState(state));
    }

    // One step: "start", "tap <probe> [item]", "frame <ms>", "open", "close", or
    // "<reset | block | unblock> <block id>", or "restore <block id> <flags>".
    void Do(const std::string& step)
    {
        std::istringstream words(step);
        std::string verb, first, second;
        words >> verb >> first >> second;
        if (verb == "start")
            m_level->StartScripts();
        else if (verb == "tap")
            Tap(first[0], second);
        else if (verb == "frame")
            Frame(static_cast<uint32_t>(std::stoul(first)));
        else if (verb == "open")
            Scene().Open();
        else if (verb == "close")
            Scene().Close(true);
        else if (verb == "reset")
            FindAnyBlock(first)->Reset();
        else if (verb == "block")
            FindAnyBlock(first)->Block();
        else if (verb == "unblock")
            FindAnyBlock(first)->Unblock();
        else if (verb == "restore")
            Restore(first, static_cast<uint32_t>(std::stoul(second)));
        else
            ADD_FAILURE() << "unknown step " << step;
    }

    // "<hidden probes of scene 0>|<events>": the events are the blocks that completed and
    // the "open_scene" calls ("open(scene=s2)"), in the order of their log lines since log.
    std::string Observe(const CLogWatch& log) const
    {
        std::string hidden;
        for (const char* id : {"p", "q", "r", "s"}) {
            if (Object(id)->HasFlag(CSceneObject::kFlagHidden))
                hidden += (hidden.empty() ? "" : " ") + std::string(id);
        }
        return hidden + "|" + Events(log);
    }

    static std::string Events(const CLogWatch& log)
    {
        static const std::string kComplete = "][script][3]: block '";
        static const std::string kOpen = "][test][1]: open_scene ";
        std::istringstream lines(log.Text());
        std::string events;
        for (std::string line; std::getline(lines, line);) {
            std::string event;
            if (const size_t at = line.find(kComplete); at != std::string::npos && line.size() > 10 &&
                line.compare(line.size() - 10, 10, "' complete") == 0)
                event = line.substr(at + kComplete.size(), line.size() - 10 - at - kComplete.size());
            else if (const size_t open = line.find(kOpen); open != std::string::npos)
                event = "open(" + line.substr(open + kOpen.size()) + ")";
            if (!event.empty())
                events += (events.empty() ? "" : " ") + event;
        }
        return events;
    }

    // "<id>=<flags word>" of each block id, space separated.
    std::string Flags(const std::string& ids) const
    {
        std::istringstream words(ids);
        std::string text;
        for (std::string id; words >> id;) {
            const qe::scripts::CBlockBase* block = FindAnyBlock(id);
            text += (text.empty() ? "" : " ") + id + "=" + (block != nullptr ? std::to_string(block->GetFlags()) : "?");
        }
        return text;
    }

    std::optional<CScopedCommand> m_openScene;
};

} // namespace qe::test
