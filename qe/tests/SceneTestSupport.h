#pragma once

// Stand-ins for the game around a scene: a probe object class (a group that fills its
// rectangle and records what the scene does to it, registered as "probe"), a recording
// scene script, and a fixture that loads one scene of probes from level XML.
#include "engine/graphics/Renderer.h"
#include "qe/GroupObject.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/tests/LevelTestSupport.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace qe::test {

// What the probes and the script did, one entry per call, in call order.
using CJournal = std::vector<std::string>;

// A probe: a group without children that fills the rectangle of its "rect" property
// ("x y w h") with the colour of its "color" property (0xAARRGGBB), hits inside it, and
// journals its updates, draws, touches, loading steps and unloads under its name (the
// name it was given, else its id). "steps" loading steps make it ready;
// "deps" names the asset ids it depends on and "fail" "true" fails that query.
class CSceneProbe : public CGroupObject {
public:
    CSceneProbe(CScene& scene, CJournal* journal, std::string name = std::string())
        : CGroupObject(scene), m_journal(journal), m_name(std::move(name))
    {
    }
    ~CSceneProbe() override { Note("destroyed"); }

    // The given name, else the record's id.
    std::string Name() const { return m_name.empty() ? std::string(GetId().GetText(), GetId().GetLength()) : m_name; }
    void SetRect(int x, int y, int w, int h) { m_rect = {x, y, w, h}; }
    void SetColor(uint32_t color) { m_color = color; }
    void SetTouchResult(bool taken) { m_touchTaken = taken; }
    int FinishCalls() const { return m_finishCalls; }
    bool IsReady() const { return m_ready; }

    void Update() override { Note("update"); }
    bool HitTest(const platform::POINT& point) override
    {
        const Rect rect = GetRect();
        return point.x >= rect.x && point.x < rect.x + rect.w && point.y >= rect.y && point.y < rect.y + rect.h;
    }
    bool OnTouch(const platform::POINT&) override
    {
        Note("touch");
        return m_touchTaken;
    }
    std::unique_ptr<CSceneObject> Clone() const override { return std::unique_ptr<CSceneObject>(new CSceneProbe(*this)); }
    bool FinishLoading() override
    {
        ++m_finishCalls;
        const std::string steps = Property("steps");
        m_ready = m_finishCalls >= (steps.empty() ? 1 : std::stoi(steps));
        return m_ready;
    }
    void Unload() override
    {
        Note("unload");
        m_finishCalls = 0;
        m_ready = false;
    }
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&) override
    {
        Note("deps");
        std::istringstream ids(Property("deps"));
        for (std::string id; ids >> id;)
            list->push_back(zj::res::MakeKey(id));
        return Property("fail") == "true" ? zj::core::kErrorGeneral : zj::core::kResultOk;
    }
    void Draw(zj::graphics::CRenderer& renderer) override
    {
        Note("draw");
        const Rect rect = GetRect();
        const auto x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
        const auto w = static_cast<float>(rect.w), h = static_cast<float>(rect.h);
        const zj::misc::CVector2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        const std::string text = Property("color");
        const uint32_t color = text.empty() ? m_color : static_cast<uint32_t>(std::stoul(text, nullptr, 0));
        renderer.FillQuad(corners, zj::graphics::CColor(color));
    }

private:
    struct Rect {
        int x, y, w, h;
    };

    CSceneProbe(const CSceneProbe& other) = default;

    std::string Property(std::string_view key) const
    {
        const zj::core::CKeyString* value = FindProperty(key);
        return value != nullptr ? std::string(value->GetText(), value->GetLength()) : std::string();
    }
    Rect GetRect() const
    {
        const std::string text = Property("rect");
        if (text.empty())
            return m_rect;
        Rect rect{};
        std::istringstream(text) >> rect.x >> rect.y >> rect.w >> rect.h;
        return rect;
    }
    void Note(const std::string& what) const
    {
        if (m_journal != nullptr)
            m_journal->push_back(what + " " + Name());
    }

    CJournal* m_journal;
    std::string m_name;
    Rect m_rect{0, 0, 0, 0};
    uint32_t m_color = 0xFFFFFFFF;
    bool m_touchTaken = false;
    int m_finishCalls = 0;
    bool m_ready = false;
};

// Takes the taps of the objects named in takes; journals every call.
class CRecordingScript : public ISceneScript {
public:
    explicit CRecordingScript(CJournal* journal) : m_journal(journal) {}

    bool OnInput(CSceneObject* object, const zj::core::CKeyString&) override
    {
        const auto* probe = dynamic_cast<const CSceneProbe*>(object);
        const std::string name = probe != nullptr ? probe->Name() : "?";
        m_journal->push_back("script " + name);
        return takes.find(" " + name + " ") != std::string::npos;
    }
    void OnSceneEvent(bool opened) override { m_journal->push_back(opened ? "opened" : "closed"); }
    void DrawDebugOverlay(zj::graphics::CRenderer&) override { m_journal->push_back("overlay"); }

    std::string takes; // " a b " takes the taps of a and b
private:
    CJournal* m_journal;
};

// "probe" registered for the test's duration, journaling into journal.
class CScopedProbeType {
public:
    explicit CScopedProbeType(CJournal* journal)
    {
        CSceneObjectRegistry& registry = SceneObjectRegistry();
        const auto found = registry.find("probe");
        if (found != registry.end())
            m_saved = found->second;
        registry["probe"] = [journal](CScene& scene) { return std::make_unique<CSceneProbe>(scene, journal); };
    }
    ~CScopedProbeType()
    {
        if (m_saved)
            SceneObjectRegistry()["probe"] = m_saved;
        else
            SceneObjectRegistry().erase("probe");
    }
    CScopedProbeType(const CScopedProbeType&) = delete;
    CScopedProbeType& operator=(const CScopedProbeType&) = delete;

private:
    SceneObjectCreator m_saved;
};

// A probe element of the scene XML: its name, its rectangle, then further attributes
// and properties.
inline std::string Probe(const std::string& name, const std::string& rect = "0 0 0 0",
                         const std::string& attributes = "", const std::string& properties = "")
{
    return "<group id=\"" + name + "\" ctype=\"probe\" " + attributes +
           "><properties><property key=\"rect\" value=\"" + rect + "\"/>" + properties + "</properties></group>";
}

inline std::string ProbeProperty(const std::string& key, const std::string& value)
{
    return "<property key=\"" + key + "\" value=\"" + value + "\"/>";
}

// The names of the scene's objects from the top, "-" for an object that is no probe.
inline std::string Order(const CScene& scene)
{
    std::string order;
    for (size_t i = 0; i < scene.GetObjectCount(); ++i) {
        const auto* probe = dynamic_cast<const CSceneProbe*>(scene.GetObject(i));
        order += (order.empty() ? "" : " ") + (probe != nullptr ? probe->Name() : std::string("-"));
    }
    return order;
}

inline std::string Joined(const CJournal& journal)
{
    std::string text;
    for (const std::string& entry : journal)
        text += (text.empty() ? "" : ", ") + entry;
    return text;
}

// Loads a level "t" of the scenes given as (attributes, objects) through a registry,
// with "probe" registered while it lives. Write is the fixture's file writer.
class CSceneLoader {
public:
    using Writer = std::function<void(const std::string&, const std::string&)>;

    CScene* LoadScenes(CLevelRegistry& registry, const Writer& write,
                       const std::vector<std::pair<std::string, std::string>>& scenes)
    {
        std::vector<std::string> ids;
        for (size_t i = 0; i < scenes.size(); ++i) {
            const std::string id = "s" + std::to_string(i);
            ids.push_back(id);
            write("levels/t/" + id + ".xml", SceneXml(id, scenes[i].first, scenes[i].second));
        }
        write("levels/t/level.xml", LevelXml("t", ids));
        registry.ReloadLevels(true);
        level = registry.CreateLevel("t");
        EXPECT_NE(level, nullptr);
        return level != nullptr && level->GetSceneCount() != 0 ? level->GetScene(0) : nullptr;
    }

    // Destroys the level first: its objects journal as they go.
    ~CSceneLoader() { level.reset(); }

    CJournal journal;
    CScopedProbeType probeType{&journal};
    std::unique_ptr<CLevel> level;
};

// Scenes over the level test's folder and time, without drawing.
class CSceneTest : public CLevelTest {
protected:
    void TearDown() override
    {
        m_loader.level.reset();
        CLevelTest::TearDown();
    }

    // The placeholder scene's flag is set unless the attributes say otherwise.
    CScene* LoadScene(const std::string& objects, const std::string& attributes = "flags=\"1\"")
    {
        return LoadScenes({{attributes, objects}});
    }
    CScene* LoadScenes(const std::vector<std::pair<std::string, std::string>>& scenes)
    {
        return m_loader.LoadScenes(*m_registry, [this](const std::string& path, const std::string& text) {
            Write(path, text);
        }, scenes);
    }
    CLevel* Level() const { return m_loader.level.get(); }

    CSceneLoader m_loader;
    CJournal& m_journal = m_loader.journal;
};

} // namespace qe::test
