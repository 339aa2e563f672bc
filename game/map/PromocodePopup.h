#pragma once

// The promo code popup: the player types a code of lower-case Latin letters and digits,
// "ok" hands it to the profile's promo code section, and the popup polls the code's state
// each frame until the answer is there: accepted (it closes a second later) or refused.
#include "engine/core/RefCountedObj.h"
#include "game/ui/Edit.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <string>

namespace game {

class CPromocodePopup : public ui::CWindow {
public:
    enum State : int32_t {
        kInput = 0,
        kWaiting = 1,
        kValid = 2,
        kInvalid = 3,
    };

    // The window "promocode_popup" without owner, the focus and the text entry on its
    // "code" edit.
    CPromocodePopup();

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The game window's handling, then Enter and Esc take the focus off the edit.
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override;
    // A press on the edit asks for the text entry again.
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Update() override;

    // Shows the row of that state; other values change nothing.
    void SetState(int32_t state);
    // The platform's text entry on or off, when the application has an integration.
    void TextInputHook(bool on);

    bool IsWaiting() const { return m_waiting; }
    int32_t GetCloseTime() const { return m_closeTime; }
    ui::CEdit* GetCodeEdit() const { return m_code.get(); }

private:
    // The promo code section's state of the typed code; refused without a section.
    int32_t CodeStatus();
    std::u16string CodeText() const;

    zj::misc::CRefPtr<ui::CEdit> m_code;
    bool m_waiting = false;
    int32_t m_closeTime = -1;
    // The edit's rectangle in window coordinates, taken at construction.
    int32_t m_rectX = 0;
    int32_t m_rectY = 0;
    int32_t m_rectWidth = 0;
    int32_t m_rectHeight = 0;
};

} // namespace game
