#include "game/ui/Window.h"

namespace game::ui {

namespace {
constexpr uint32_t kHiddenFlag = 1;
constexpr uint32_t kRemovedFlag = 8;
} // namespace

CWindow::CWindow(const zj::core::CKeyString& layoutName)
{
    m_layoutLoaded = LoadFromAsset(layoutName);
    SetName(layoutName);
}

CWindow::~CWindow()
{
    m_closing = true;
}

void CWindow::Close()
{
    m_closing = true;
    zj::gui::CBaseWindow* owner = GetOwner();
    if (owner && owner->GetModalWindow().get() == this)
        owner->CloseModal();
    else
        AddFlags(kRemovedFlag);
}

void CWindow::OnBack()
{
    if (auto* child = dynamic_cast<CWindow*>(GetModalWindow().get()))
        child->OnBack();
    else
        Close();
}

void CWindow::PlayShowHideAnimation(bool show)
{
    if (show)
        SetFlags(GetFlags() & ~kHiddenFlag);
    else
        Close();
}

} // namespace game::ui
