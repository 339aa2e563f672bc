#include "game/ui/UserAgreementWindow.h"

#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/Profile.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/ScrollWidget.h"

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace game {

namespace {

using zj::gui::CBaseWidget;
using zj::misc::CVector2;
using zj::res::MakeKey;

constexpr const char* kWindowName = "user_agreement_window";
// The seconds of the clock that pass between the second acceptance and the close.
constexpr int64_t kCloseDelaySeconds = 2;

// Whole seconds of the application clock, cut toward zero.
int32_t ClockSeconds()
{
    return zj::core::GetTimeManager().GetTime() / 1000;
}

// A layout from a package may lack a part the window needs: it is reported, and what
// needs it is skipped.
zj::misc::CRefPtr<CBaseWidget> FindRequired(CBaseWidget& window, const char* name)
{
    zj::misc::CRefPtr<CBaseWidget> found = window.FindChild(MakeKey(name), true);
    if (!found)
        zj::core::GetLog().Write("game", 3, "CUserAgreementWindow: required widget '%s' is missing", name);
    return found;
}

// Cut toward zero, as the pieces' rectangles are measured.
double Whole(float value)
{
    return std::trunc(static_cast<double>(value));
}

// Removed widgets measure 0 (GetSize), so they never count as a piece.
bool HasArea(const CBaseWidget& widget)
{
    const CVector2 size = widget.GetSize();
    return Whole(size.x) != 0 && Whole(size.y) != 0;
}

// The piece's place in the scroll widget's coordinates: its own position and those of
// the widgets between it and the scroll widget.
CVector2 PositionIn(const CBaseWidget& piece, const CBaseWidget& scroll)
{
    CVector2 position = piece.GetPosition(false);
    for (const CBaseWidget* parent = piece.GetParent(); parent && parent != &scroll; parent = parent->GetParent()) {
        const CVector2 offset = parent->GetPosition(false);
        position = {position.x + offset.x, position.y + offset.y};
    }
    return position;
}

// Each rectangle starts strictly before the other ends, on both axes; a rectangle that
// only touches the other's edge does not overlap it.
bool IsInside(const CBaseWidget& piece, CScrollWidget& scroll)
{
    const CVector2 at = PositionIn(piece, scroll);
    const CVector2 size = piece.GetSize();
    const double left = Whole(at.x);
    const double top = Whole(at.y);
    const double right = left + Whole(size.x);
    const double bottom = top + Whole(size.y);
    const zj::graphics::CRectF visible = scroll.GetVisibleRect();
    return left < visible.x + visible.width && visible.x < right && top < visible.y + visible.height &&
        visible.y < bottom;
}

// A coordinate moved by a float offset, rounded and held to the coordinate range; an
// offset that is no number leaves it.
platform::LONG Moved(platform::LONG coordinate, float offset)
{
    const double moved = std::round(static_cast<double>(coordinate) + static_cast<double>(offset));
    if (std::isnan(moved))
        return coordinate;
    if (moved <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (moved >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<platform::LONG>(moved);
}

std::optional<bool>& UserAgreementSetting()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

CUserAgreementWindow::CUserAgreementWindow(ui::CWindow* owner) : ui::CWindow(MakeKey(kWindowName), owner)
{
    m_left = FindPane("left_scroll", "left_container", "text_left");
    m_right = FindPane("right_scroll", "right_container", "text_right");
    UpdateTree();
}

CUserAgreementWindow::~CUserAgreementWindow() = default;

CUserAgreementWindow::CPane CUserAgreementWindow::FindPane(const char* scrollName, const char* containerName,
    const char* textsName)
{
    CPane pane;
    const zj::misc::CRefPtr<CBaseWidget> scroll = FindRequired(*this, scrollName);
    pane.scroll = dynamic_cast<CScrollWidget*>(scroll.get());
    if (scroll && !pane.scroll)
        zj::core::GetLog().Write("game", 3, "CUserAgreementWindow: widget '%s' is no scroll widget", scrollName);
    pane.container = FindRequired(*this, containerName);
    if (pane.scroll)
        pane.scroll->ArrangeChildren(1);
    if (const zj::misc::CRefPtr<CBaseWidget> holder = FindChild(MakeKey(textsName), true)) {
        for (const zj::gui::CWidgetPtr& child : holder->GetChildIterator()) {
            if (zj::res::KeyText(child->GetName()) == "text" && HasArea(*child))
                pane.texts.emplace_back(child.get());
        }
    }
    return pane;
}

void CUserAgreementWindow::OnEvent(const char* name, CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "agreement_1")
        m_firstAccepted = true;
    else if (pressed == "agreement_2")
        m_secondAccepted = true;
    else
        return;
    if (auto* button = dynamic_cast<ui::CButton*>(sender))
        button->Disable();
    if (auto* widget = dynamic_cast<ui::CWidget*>(sender))
        widget->SetBackground(MakeKey(widget->GetProperty("diasable_state")));
    CheckAccepted();
}

void CUserAgreementWindow::CheckAccepted()
{
    if (!m_firstAccepted || !m_secondAccepted)
        return;
    m_closeTime = ClockSeconds();
    m_closePending = true;
    if (CProfile* profile = GetProfile()) {
        profile->AcceptUserAgreement();
        profile->SetModified();
    }
}

void CUserAgreementWindow::Update()
{
    ui::CWindow::Update();
    if (m_closePending && int64_t{ClockSeconds()} - m_closeTime >= kCloseDelaySeconds) {
        m_closePending = false;
        m_closeTime = 0;
        OnBack();
    }
    Cull(m_left);
    Cull(m_right);
}

void CUserAgreementWindow::Cull(const CPane& pane)
{
    if (!pane.scroll || !pane.container)
        return;
    for (const zj::misc::CRefPtr<CBaseWidget>& piece : pane.texts) {
        const uint32_t flags = piece->GetFlags();
        piece->SetFlags(IsInside(*piece, *pane.scroll) ? flags & ~CBaseWidget::kHidden : flags | CBaseWidget::kHidden);
    }
}

bool CUserAgreementWindow::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    // The second pass, and a pan that a modal child took, are the engine's alone.
    if (pass != 0)
        return zj::gui::CBaseWindow::OnPan(point, velocity, state, pass);
    if (zj::gui::CBaseWindow::OnPan(point, velocity, state, pass))
        return true;
    Drag(m_left, point, state);
    Drag(m_right, point, state);
    return true;
}

void CUserAgreementWindow::Drag(const CPane& pane, const platform::POINT& point, int32_t state)
{
    if (!pane.scroll || !pane.container)
        return;
    const CVector2 container = pane.container->GetScreenPosition(true);
    const CVector2 window = GetScreenPosition(true);
    const platform::POINT local{Moved(point.x, window.x - container.x), Moved(point.y, window.y - container.y)};
    pane.scroll->OnDrag(local, state);
}

bool ShouldShowUserAgreement()
{
    std::optional<bool>& show = UserAgreementSetting();
    if (!show) {
        // Read through a const view: the writing lookup would add the missing members.
        const Value& config = GetProjectConfig("misc.config");
        const Value& settings = config["config"]["user_agreement_settings"];
        const std::string network = GetSocialNetworkName();
        const Value& entry = !network.empty() && settings.HasKey(network) ? settings[network] : settings["default"];
        show = entry["show_window"].AsBool();
    }
    return *show;
}

void ResetUserAgreementSetting()
{
    UserAgreementSetting().reset();
}

} // namespace game
