#pragma once

// A stand-in for the application above the widgets: it answers with the values its
// fields hold and records every shell call, in order. CScopedGuiHost installs one as the
// process's host for its lifetime.
#include "engine/gui/BaseWindow.h"
#include "engine/gui/GuiHost.h"

#include <string>
#include <vector>

namespace zj::gui::test {

class CRecordingGuiHost : public IGuiHost {
public:
    platform::HWND GetMainWindow() override { return window; }
    uint32_t GetLastMessageTime() override { return messageTime; }
    bool IsApplicationActive() override { return active; }
    // A shown shape is recorded as its id, a shape kept for later as its negated id;
    // the cursor name beside it.
    void SetCursorShape(uint16_t cursorId, const CCursorName& name, bool showNow) override
    {
        shapes.push_back(showNow ? cursorId : -cursorId);
        shapeNames.emplace_back(name.GetWideText(), name.GetLength());
    }
    void ShowSystemCursor(bool show) override { calls.push_back(show ? "show cursor" : "hide cursor"); }
    void GetCursorPos(platform::POINT& point) override { point = cursor; }
    // Screen points are window points moved by the window's origin.
    void ScreenToClient(platform::POINT& point) override
    {
        point.x -= origin.x;
        point.y -= origin.y;
    }
    CWindowPtr GetTopmostWindow() override { return topmost; }
    void SetPlatformGesture(int32_t type) override { calls.push_back("gesture " + std::to_string(type)); }

    platform::HWND window = nullptr;
    uint32_t messageTime = 0;
    bool active = true;
    platform::POINT cursor{0, 0};
    platform::POINT origin{0, 0};
    CWindowPtr topmost;
    std::vector<int> shapes;
    std::vector<std::u16string> shapeNames;
    std::vector<std::string> calls;
};

class CScopedGuiHost {
public:
    explicit CScopedGuiHost(IGuiHost& host) : m_previous(GetGuiHost()) { SetGuiHost(&host); }
    ~CScopedGuiHost() { SetGuiHost(m_previous); }
    CScopedGuiHost(const CScopedGuiHost&) = delete;
    CScopedGuiHost& operator=(const CScopedGuiHost&) = delete;

private:
    IGuiHost* m_previous;
};

} // namespace zj::gui::test
