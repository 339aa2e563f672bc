#include "engine/gui/WidgetManager.h"

#include "engine/core/VirtualKeys.h"
#include "engine/gui/GuiHost.h"
#include "platform/window/WinUser.h"

namespace zj::gui {

using namespace platform;

void CWidgetManagerBase::Clear()
{
    m_root = nullptr;
    m_pendingRoot = nullptr;
}

void CWidgetManagerBase::Update()
{
    if (m_pendingRoot) {
        if (m_root)
            m_root->Hide();
        m_root = m_pendingRoot; // the new reference is taken before the old one goes
        m_pendingRoot = nullptr;
        m_root->Show();
    }
    if (!m_root)
        return;
    if ((m_root->GetFlags() & CBaseWindow::kRemoved) != 0) {
        m_root = nullptr;
        return;
    }
    if ((m_root->GetFlags() & CBaseWindow::kDisabled) == 0)
        m_root->UpdateTree();
}

void CWidgetManagerBase::Render(zj::graphics::CRenderer& renderer)
{
    if (CBaseWindow* root = ActiveRoot())
        root->Render(renderer);
}

void CWidgetManagerBase::SetScreenTransform(const zj::graphics::CRectF& visible, const zj::misc::CVector2& scale)
{
    m_screenRect = visible;
    m_screenScale = scale;
}

CBaseWindow* CWidgetManagerBase::ActiveRoot() const
{
    if (!m_root || (m_root->GetFlags() & (CBaseWindow::kDisabled | CBaseWindow::kRemoved)) != 0)
        return nullptr;
    return m_root.get();
}

bool CWidgetManagerBase::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data)
{
    CBaseWindow* root = ActiveRoot();
    return root != nullptr && root->OnKeyDown(key, modifiers, data, 0);
}

bool CWidgetManagerBase::OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data)
{
    CBaseWindow* root = ActiveRoot();
    return root != nullptr && root->OnKeyUp(key, modifiers, data, 0);
}

bool CWidgetManagerBase::OnChar(uint32_t character, uint32_t modifiers, int64_t data)
{
    CBaseWindow* root = ActiveRoot();
    return root != nullptr && root->OnChar(character, modifiers, data, 0);
}

uint32_t CWidgetManager::GetModifierKeys() const
{
    uint32_t modifiers = 0;
    if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0)
        modifiers |= kModifierShift;
    if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0)
        modifiers |= kModifierControl;
    if ((GetAsyncKeyState(VK_MENU) & 0x8000) != 0)
        modifiers |= kModifierAlt;
    return modifiers;
}

void CWidgetManager::ReleaseMouseCapture()
{
    m_captureCount = 0;
    ReleaseCapture();
}

void CWidgetManager::UpdateMouseCapture(bool pressed)
{
    m_captureCount += pressed ? 1 : -1;
    if (m_captureCount == 1) {
        IGuiHost* host = GetGuiHost();
        if (host != nullptr)
            SetCapture(host->GetMainWindow());
    } else if (m_captureCount == 0) {
        ReleaseCapture();
    }
}

void CWidgetManager::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(zj::core::TranslateVirtualKey(static_cast<uint32_t>(wParam)), GetModifierKeys(), lParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(zj::core::TranslateVirtualKey(static_cast<uint32_t>(wParam)), GetModifierKeys(), lParam);
        break;
    case WM_CHAR:
        OnChar(static_cast<uint32_t>(wParam), GetModifierKeys(), lParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
        UpdateMouseCapture(true);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        UpdateMouseCapture(false);
        break;
    default:
        break; // pointer delivery to the widget tree comes with the widgets
    }
}

} // namespace zj::gui
