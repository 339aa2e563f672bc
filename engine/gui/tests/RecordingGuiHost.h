#pragma once

// The application's side of the GUI for the manager and cursor tests: a pointer on a
// screen whose client area starts at a chosen origin, a settable message time and
// activity, and a record of the cursor and gesture calls.
#include "engine/gui/BaseWindow.h"
#include "engine/gui/GuiHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui::test {

class CRecordingGuiHost final : public IGuiHost {
public:
    struct CShape {
        uint16_t id;
        std::u16string name;
    };

    platform::HWND GetMainWindow() override { return window; }
    uint32_t GetLastMessageTime() override { return messageTime; }
    bool IsApplicationActive() override { return active; }
    void SetCursorShape(uint16_t cursorId, const CCursorName& name, bool showNow) override
    {
        EXPECT_TRUE(showNow);
        shapes.push_back({cursorId, std::u16string(name.GetWideText(), name.GetLength())});
    }
    void ShowSystemCursor(bool show) override { systemCursor.push_back(show); }
    void GetCursorPos(platform::POINT& point) override { point = cursor; }
    void ScreenToClient(platform::POINT& point) override
    {
        point.x -= clientOrigin.x;
        point.y -= clientOrigin.y;
    }
    CWindowPtr GetTopmostWindow() override { return nullptr; }
    void SetPlatformGesture(int32_t type) override { gestures.push_back(type); }

    // The ids of the cursor shapes asked for, in order.
    std::vector<uint16_t> ShapeIds() const
    {
        std::vector<uint16_t> ids;
        for (const CShape& shape : shapes)
            ids.push_back(shape.id);
        return ids;
    }

    platform::HWND window = nullptr;
    uint32_t messageTime = 0;
    bool active = true;
    platform::POINT cursor{0, 0}; // screen coordinates
    platform::POINT clientOrigin{0, 0};
    std::vector<CShape> shapes;
    std::vector<bool> systemCursor;
    std::vector<int32_t> gestures;
};

// Registers the host for its scope.
class CScopedGuiHost {
public:
    explicit CScopedGuiHost(IGuiHost* host) : m_previous(GetGuiHost()) { SetGuiHost(host); }
    ~CScopedGuiHost() { SetGuiHost(m_previous); }
    CScopedGuiHost(const CScopedGuiHost&) = delete;
    CScopedGuiHost& operator=(const CScopedGuiHost&) = delete;

private:
    IGuiHost* m_previous;
};

} // namespace zj::gui::test
