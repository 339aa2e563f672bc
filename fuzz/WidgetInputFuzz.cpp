// A window layout and its templates (the document before the first zero byte, as the
// window_layout target reads it) made the widget manager's root, then the bytes after it
// replayed as input through the scripted window back end and the manager's message
// entry: moves, presses and releases of the three buttons (double clicks among them),
// the wheel, keys with Shift, Ctrl and Alt, typed text, focus changes, the capture
// released and frame updates.
#include "engine/gui/CursorManager.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "fuzz/WindowDocument.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using platform::window::CWindowEvent;
using platform::window::EKey;
using platform::window::EMouseButton;
using platform::window::EWindowEventKind;

constexpr EKey kKeys[] = {EKey::A, EKey::C, EKey::V, EKey::X, EKey::Z, EKey::Y, EKey::Left, EKey::Right, EKey::Up,
    EKey::Down, EKey::Home, EKey::End, EKey::PageUp, EKey::PageDown, EKey::Delete, EKey::Backspace, EKey::Tab,
    EKey::Return, EKey::Escape, EKey::Space, EKey::F10, EKey::LeftShift, EKey::RightShift, EKey::LeftControl,
    EKey::RightControl, EKey::LeftAlt, EKey::RightAlt};

// Lone surrogates as a back end may split a pair across two reports.
const std::u16string kTexts[] = {u"a", u"Q", u"7", u" ", u"\u00e9", u"\u20ac", u"\u0105", u"\U0001F600",
    std::u16string(1, char16_t{0xD83D}), std::u16string(1, char16_t{0xDE00}), u"\uFFFF", u"\n", u"\t"};

// The input after the layout, read a byte at a time; zero once it runs out.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The back end, its main window and the clipboard, made once for every input.
struct CStage {
    CStage()
    {
        zj::gui::RegisterWidgetTypes();
        platform::window::SetWindowBackend(&backend);
        platform::WNDCLASSW windowClass{};
        windowClass.style = platform::CS_DBLCLKS;
        windowClass.lpfnWndProc = &platform::DefWindowProcW;
        windowClass.lpszClassName = u"FuzzMain";
        platform::RegisterClassW(&windowClass);
        window = platform::CreateWindowExW(
            0, u"FuzzMain", u"", platform::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        Drain(nullptr);
    }

    // Keys and buttons still down would carry over into the next input; the back end's
    // record of calls would grow with every input.
    void ReleaseEverything()
    {
        CWindowEvent event;
        event.kind = EWindowEventKind::KeyUp;
        for (EKey key : kKeys) {
            event.key = key;
            backend.QueueEvent(event);
        }
        event.kind = EWindowEventKind::ButtonUp;
        for (EMouseButton button : {EMouseButton::Left, EMouseButton::Right, EMouseButton::Middle}) {
            event.button = button;
            backend.QueueEvent(event);
        }
        Drain(nullptr);
        backend.ClearCalls();
    }

    // Hands every queued message to the manager.
    void Drain(zj::gui::CWidgetManager* manager)
    {
        platform::MSG message{};
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            if (manager != nullptr)
                manager->OnWindowMessage(message.message, message.wParam, message.lParam);
        }
    }

    platform::window::CScriptedWindowBackend backend;
    platform::HWND window = nullptr;
};

// The n-th widget of the tree in a depth-first walk, or null.
zj::gui::CBaseWidget* NthWidget(zj::gui::CBaseWidget& root, unsigned n)
{
    for (const zj::gui::CWidgetPtr& child : root.GetChildIterator()) {
        if (n == 0)
            return child.get();
        --n;
        if (zj::gui::CBaseWidget* found = NthWidget(*child, n))
            return found;
    }
    return nullptr;
}

void Replay(CStage& stage, zj::gui::CWidgetManager& manager, zj::gui::CWindow& window, CReader& input)
{
    uint32_t time = 1000;
    int x = 0;
    int y = 0;
    for (int step = 0; input.More() && step < 4096; ++step) {
        const uint8_t op = input.Byte();
        CWindowEvent event;
        time += 1 + (op >> 4) * 40; // close presses become double clicks
        event.time = time;
        switch (op % 11) {
        case 0:
        case 1:
            x = input.Byte() * 4 - 100;
            y = input.Byte() * 3 - 100;
            event.kind = EWindowEventKind::MouseMove;
            break;
        case 2:
        case 3:
            event.kind = op % 11 == 2 ? EWindowEventKind::ButtonDown : EWindowEventKind::ButtonUp;
            event.button = static_cast<EMouseButton>(input.Byte() % 3);
            break;
        case 4:
            event.kind = EWindowEventKind::Wheel;
            event.wheel = static_cast<int8_t>(input.Byte()) * 40;
            break;
        case 5:
        case 6:
            event.kind = op % 11 == 5 ? EWindowEventKind::KeyDown : EWindowEventKind::KeyUp;
            event.key = kKeys[input.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))];
            event.repeat = (op & 0x80) != 0;
            break;
        case 7:
            event.kind = EWindowEventKind::Text;
            event.text = kTexts[input.Byte() % (sizeof(kTexts) / sizeof(kTexts[0]))];
            break;
        case 8:
            window.SetFocusedWidget(NthWidget(window, input.Byte()));
            continue;
        case 9:
            manager.ReleaseMouseCapture();
            continue;
        default:
            manager.Update();
            continue;
        }
        event.x = x;
        event.y = y;
        stage.backend.QueueEvent(event);
        stage.Drain(&manager);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CStage stage;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t first = split != nullptr ? static_cast<size_t>(split - data) : size;

    const zj::fuzz::CWindowDocument loaded(data, first);
    const zj::misc::CRefPtr<zj::gui::CWindow>& window = loaded.Window();
    window->SetSize(640, 480);

    {
        zj::gui::CWidgetManager manager;
        manager.SetScreenTransform({0, 0, 800, 600}, {1.25f, 1.25f});
        manager.SetRootWindow(zj::gui::CWindowPtr(window.get()));
        manager.Update();
        CReader input(split != nullptr ? split + 1 : data + size, split != nullptr ? size - first - 1 : 0);
        Replay(stage, manager, *window, input);
        manager.ReleaseMouseCapture();
        manager.Clear();
    }
    stage.ReleaseEverything();
    zj::gui::CCursorManager::Destroy();
    return 0;
}
