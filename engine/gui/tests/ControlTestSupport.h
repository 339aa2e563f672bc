#pragma once

// Fixture of the control widget tests: real image and font assets, stepped game time, a
// recording audio manager, the cursor manager, and a widget manager whose root window
// writes the events that reach it, so that input goes through both passes.
#include "engine/core/BaseAudioManager.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/BaseWindow.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "engine/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zj::gui::test {

// Records the id of every sound played, and whether every play value kept the type's own.
class CRecordingAudio : public zj::sound::CBaseAudioManager {
public:
    CRecordingAudio() : m_previous(zj::sound::GetAudioManager()) { zj::sound::SetAudioManager(this); }
    ~CRecordingAudio() override { zj::sound::SetAudioManager(m_previous); }
    CRecordingAudio(const CRecordingAudio&) = delete;
    CRecordingAudio& operator=(const CRecordingAudio&) = delete;

    int32_t Play(const zj::core::CKeyString& id, float pan, float volume, int32_t priority, int32_t repeat,
        int32_t unused) override
    {
        constexpr int keep = kKeepTypeValue;
        const bool kept = pan == keep && volume == keep && priority == keep && repeat == keep && unused == keep;
        plays.push_back(std::string(zj::res::KeyText(id)) + (kept ? "" : " (values changed)"));
        return 1;
    }

    std::vector<std::string> plays;

private:
    zj::sound::CBaseAudioManager* m_previous;
};

// Writes every event that reaches it as "<event> <sender name>".
class CEventLog {
public:
    void Record(const char* name, CBaseWidget* sender)
    {
        lines.push_back(std::string(name) + " " + (sender ? std::string(zj::res::KeyText(sender->GetName())) : "-"));
    }
    std::vector<std::string> lines;
};

template <class Base>
class CEventWindowOf : public Base {
public:
    explicit CEventWindowOf(CEventLog* log) : m_log(log) {}
    void OnEvent(const char* name, CBaseWidget* sender) override { m_log->Record(name, sender); }

private:
    CEventLog* m_log;
};

using CEventWindow = CEventWindowOf<CBaseWindow>;

// A parent widget that records its children's events.
class CEventParent : public CWidget {
public:
    explicit CEventParent(CEventLog* log) : CWidget(zj::res::MakeKey("parent"), 0, 0), m_log(log) {}
    void OnEvent(const char* name, CBaseWidget* sender) override { m_log->Record(name, sender); }

private:
    CEventLog* m_log;
};

// An image of width x height in frames of frameWidth, frame i all colours[i], with the
// 3 x 3 corners of every frame transparent.
inline std::function<uint32_t(int, int)> FramedColours(std::vector<uint32_t> colours, int frameWidth, int height)
{
    return [colours = std::move(colours), frameWidth, height](int x, int y) -> uint32_t {
        const int local = x % frameWidth;
        const bool cornerX = local < 3 || local >= frameWidth - 3;
        const bool cornerY = y < 3 || y >= height - 3;
        if (cornerX && cornerY)
            return 0;
        return colours[static_cast<size_t>(x / frameWidth) % colours.size()];
    };
}

class CControlTest : public CGuiContentTest {
protected:
    // Starts the device on a screen of width x height and the content after the test
    // added its assets in addAssets.
    void Start(const std::function<void()>& addAssets, int width = 200, int height = 120)
    {
        StartWindowed(width, height, width, height);
        AddTestFont();
        addAssets();
        StartLive();
        RegisterWidgetTypes();
        m_root = new CEventWindow(&events);
        m_root->SetSize(static_cast<float>(width), static_cast<float>(height));
        manager.SetScreenTransform({0, 0, static_cast<float>(width), static_cast<float>(height)}, {1, 1});
        manager.SetRootWindow(CWindowPtr(m_root.get()));
        manager.Update();
    }

    void TearDown() override
    {
        manager.Clear();
        m_root = nullptr;
        CCursorManager::Destroy();
    }

    // A widget of the registry loaded from a node and the templates.
    template <class T>
    zj::misc::CRefPtr<T> Load(const std::string& type, const std::string& node, const std::string& templates)
    {
        zj::misc::CRefPtr<T> widget(dynamic_cast<T*>(CreateWidget(zj::res::MakeKey(type))));
        EXPECT_TRUE(widget) << type;
        if (!widget)
            return widget;
        CLayout nodeLayout(node);
        CLayout templatesLayout(templates);
        widget->Load(nodeLayout.Node(), templatesLayout.Node());
        return widget;
    }

    // Puts the widget into the root window at (x, y).
    void Place(CWidget& widget, float x, float y)
    {
        widget.SetPositionXY(x, y);
        m_root->AddChild(CWidgetPtr(&widget));
    }

    void Move(int x, int y) { manager.OnMouseMove({x, y}, 0); }
    void Press(int x, int y) { manager.OnMouseDown({x, y}, kButtonLeft, 0); }
    void Release(int x, int y) { manager.OnMouseUp({x, y}, kButtonLeft, 0); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    // Game time moves on by ms and the tree gets its frame update.
    void Frame(uint32_t ms)
    {
        time.Step(ms);
        manager.Update();
    }
    CImage DrawRoot() { return DrawTree(*m_root); }

    zj::test::CScopedTimeManager time;
    CRecordingAudio audio;
    CRecordingGuiHost host;
    CScopedGuiHost hostScope{host};
    CEventLog events;
    CWidgetManagerBase manager;
    zj::misc::CRefPtr<CEventWindow> m_root;
};

} // namespace zj::gui::test
