/*
 * Runs one code entry as a small state machine: SetState picks a row of kStateRows and applies it
 * to the marks, the "ok" button and the edit. A press on "ok" sets m_waiting, and from then on
 * Update asks CodeStatus until it gets a final answer. An accepted code sets m_closeTime, which
 * later updates compare with the clock to close the window. Text entry is switched separately from
 * these states, by focus changes, button presses and the mouse.
 */
#include "game/map/PromocodePopup.h"

#include "engine/app/SystemIntegration.h"
#include "engine/core/TimeManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/profile/ClientPromocode.h"
#include "game/profile/Profile.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/WidgetPath.h"

#include <cstring>

namespace game {

namespace {

using zj::res::MakeKey;

constexpr const char16_t* kAllowedChars = u"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint32_t kKeyEnter = 10012;
constexpr uint32_t kKeyEscape = 10014;
constexpr int32_t kCloseDelayMs = 1000;

// The shown flags of "background_valid", "background_invalid", "valid", "invalid", "wait",
// and whether "ok" and the edit take input, per state.
struct SStateRow {
    bool backgroundValid;
    bool backgroundInvalid;
    bool valid;
    bool invalid;
    bool wait;
    bool input;
};
// Indexed directly by State, so the rows must keep the order of that enum. Row 3 (kInvalid), for
// instance, shows "background_invalid" and "invalid" and leaves input on, so a refused code can be
// edited and sent again.
constexpr SStateRow kStateRows[] = {
    {false, false, false, false, false, true},
    {false, false, false, false, true, false},
    {true, false, true, false, false, false},
    {false, true, false, true, false, true},
};
// Paired by index with the array shown in SetState: a name added here needs a value at the same
// place there, or the loop reads past the end of that array.
constexpr const char* kMarkNames[] = {"background_valid", "background_invalid", "valid", "invalid", "wait"};

bool IsEvent(const char* name, const char* expected)
{
    return name && std::strcmp(name, expected) == 0;
}

bool IsSender(zj::gui::CBaseWidget* sender, const char* expected)
{
    return sender && zj::res::KeyText(sender->GetName()) == expected;
}

} // namespace

CPromocodePopup::CPromocodePopup() : ui::CWindow(MakeKey("promocode_popup"))
{
    m_code = dynamic_cast<ui::CEdit*>(FindChild(MakeKey("code"), true).get());
    if (m_code)
        m_code->SetAllowedChars(kAllowedChars);
    SetState(kInput);
    // Without the edit the rectangle stays 0 by 0, and no point passes the test in OnMouseDown.
    if (m_code) {
        const zj::misc::CVector2 position = m_code->GetScreenPosition(false);
        const zj::misc::CVector2 size = m_code->GetSize();
        m_rectX = static_cast<int32_t>(position.x);
        m_rectY = static_cast<int32_t>(position.y);
        m_rectWidth = static_cast<int32_t>(size.x);
        m_rectHeight = static_cast<int32_t>(size.y);
    }
    SetFocusedWidget(m_code.get());
    TextInputHook(true);
}

void CPromocodePopup::SetState(int32_t state)
{
    if (state < kInput || state > kInvalid)
        return;
    const SStateRow& row = kStateRows[state];
    const bool shown[] = {row.backgroundValid, row.backgroundInvalid, row.valid, row.invalid, row.wait};
    for (size_t index = 0; index < std::size(kMarkNames); ++index) {
        zj::gui::CBaseWidget* mark = FindChild(MakeKey(kMarkNames[index]), true).get();
        shown[index] ? ShowWidget(mark) : HideWidget(mark);
    }
    if (auto* ok = dynamic_cast<ui::CButton*>(FindChild(MakeKey("ok"), true).get()))
        row.input ? ok->Enable() : ok->Disable();
    if (m_code)
        row.input ? EnableWidget(m_code.get()) : DisableWidget(m_code.get());
}

void CPromocodePopup::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (IsEvent(name, "lost_focus") && IsSender(sender, "code")) {
        TextInputHook(false);
    } else if (IsEvent(name, "pressed")) {
        TextInputHook(false);
        // m_waiting keeps a second press from starting over while an answer is pending. The status
        // returned below is dropped and the next Update asks again, so even an already known code
        // shows the waiting state first.
        if (IsSender(sender, "ok") && !m_waiting) {
            m_waiting = true;
            CodeStatus(); // sends the code, or finds its known state
            SetState(kWaiting);
        }
    } else if (IsEvent(name, "text_changed") && !m_waiting) {
        SetState(kInput);
    }
    ui::CWindow::OnEvent(name, sender);
}

bool CPromocodePopup::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass)
{
    const bool handled = ui::CWindow::OnKeyDown(key, modifiers, data, pass);
    if (key == kKeyEnter || key == kKeyEscape)
        SetFocusedWidget(nullptr);
    return handled;
}

bool CPromocodePopup::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // The right and bottom borders lie outside: a left edge of 100 with a width of 50 takes x from
    // 100 to 149.
    const bool inside = point.x >= m_rectX && point.x - m_rectX < m_rectWidth && point.y >= m_rectY &&
        point.y - m_rectY < m_rectHeight;
    if (pass == 0 && inside)
        TextInputHook(true);
    return ui::CWindow::OnMouseDown(point, button, modifiers, pass);
}

void CPromocodePopup::Update()
{
    ui::CWindow::Update();
    const int32_t now = zj::core::GetTimeManager().GetTime();
    if (m_waiting) {
        // Each poll passes the edit's current text; the waiting row disables the edit, so the
        // player cannot change the code between polls.
        const int32_t status = CodeStatus();
        if (status == profile::CClientPromocode::kRefused) {
            SetState(kInvalid);
            m_waiting = false;
        } else if (status == profile::CClientPromocode::kAccepted) {
            SetState(kValid);
            m_waiting = false;
            m_closeTime = now + kCloseDelayMs;
        }
        return;
    }
    // A close time of -1 means that no close is due. A code accepted at 52000 closes the window on
    // the first update at 53000 or later, and the reset before OnBack makes this happen once.
    if (m_closeTime > 0 && now >= m_closeTime) {
        m_closeTime = -1;
        OnBack();
    }
}

void CPromocodePopup::TextInputHook(bool on)
{
    CGameApplication* application = GetGameApplication();
    if (zj::core::CSystemIntegration* integration = application ? application->GetSystemIntegration() : nullptr)
        integration->ReservedHook2(on ? 1 : 0);
}

int32_t CPromocodePopup::CodeStatus()
{
    CProfile* profile = GetProfile();
    profile::CClientPromocode* promocodes = profile ? profile->GetPromocodeClient() : nullptr;
    // Refused rather than pending, so a popup without the section leaves the waiting state on its
    // next update.
    if (!promocodes)
        return profile::CClientPromocode::kRefused;
    return promocodes->ApplyPromoCode(CodeText());
}

std::u16string CPromocodePopup::CodeText() const
{
    return m_code ? m_code->GetText() : std::u16string();
}

} // namespace game
