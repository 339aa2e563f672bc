#pragma once

// The base of the game's screens and dialogs: the engine window built from a named GUI
// asset, with string properties for the code, window music and a show sound, an optional
// full-screen size, centring in the owner, a show that grows from half size and a hide that
// shrinks back, a close button, a title label, a dimming layer behind a modal child, the
// hand-over of the shared player HUD between stacked windows, the back key, and a developer
// key that cycles test resolutions. Times are the application clock in milliseconds.
#include "engine/gui/Window.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/SoundPlayer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::fx::tween {
class Tweener;
}

namespace game::ui {

class CBlackOut;

class CWindow : public zj::gui::CWindow {
public:
    using CCloseCallback = std::function<void(const CWindow*)>;

    enum AnimationState : int32_t {
        kIdle = 0,
        kShowing = 1,
        kShownPending = 2,
        kHiding = 3,
        kHiddenPending = 4,
    };

    // Loads the GUI asset of that name (when not empty) with this class's Load, takes the
    // name, and with an owner is shown modally by it at once.
    explicit CWindow(const zj::core::CKeyString& asset, CWindow* owner = nullptr);
    // Runs the close callbacks in the order they were added, then closes the modal child.
    ~CWindow() override;

    // "pressed" from a child "close_button" closes; nothing goes further up.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    void OnHiddenChanged(bool) override {}
    void OnDisabledChanged(bool) override {}
    // The routing first, then the back keys (10031, Esc 10014) and N on the root window.
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override;
    // Swallowed while the window animates.
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Scaled about the centre by the animation scale times the window scale, the modal
    // child with it.
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    // A game window is never cloned.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    void Show() override;
    bool Hide() override;

    // The first child of that name, whatever its class.
    virtual zj::gui::CBaseWidget* FindTypedChild(const zj::core::CKeyString& name, bool recursive);
    virtual zj::gui::CBaseWidget* FindLabel(const zj::core::CKeyString& name, bool recursive);
    virtual zj::gui::CBaseWidget* FindTypedChild2(const zj::core::CKeyString& name, bool recursive);
    virtual zj::gui::CBaseWidget* FindTypedChild3(const zj::core::CKeyString& name, bool recursive);
    virtual void CenterInOwner();
    virtual void PlayShowHideAnimation(bool show, bool animated);
    // Null while this window is being destroyed or when the owner is no game window.
    virtual CWindow* GetOwnerWindow();
    // Ignored while the window is being destroyed.
    virtual void AddCloseCallback(const CCloseCallback& callback);
    // Closes the deepest game window of the modal chain, then, as each goes, the one below
    // it, down to this one.
    virtual void OnBack();
    // The text of the label "title_label", or empty.
    virtual std::u16string GetTitle();
    virtual void SetTitle(const std::u16string& title);
    virtual float GetScale() { return m_windowScale; }
    virtual void SetScale(float scale) { m_windowScale = scale; }
    // Only the topmost window with music plays it.
    virtual void SetMusicActive(bool on);
    virtual void SetDimOwner(bool dim) { m_dimOwner = dim; }
    virtual void Reserved() {}
    // Once: the hide starts and the window is flagged removed when it is done.
    virtual void Close(bool animated);
    virtual void ReturnPlayerHud();
    virtual void TakePlayerHud();
    // False while the window animates; otherwise OnBack.
    virtual bool OnBackKey();

    // The "properties" entry, or "".
    std::string GetProperty(const std::string& name) const;
    bool IsClosing() const { return m_closing; }
    bool IsAnimating() const { return m_animationState != kIdle; }
    // A playing music goes on with the new id.
    void SetMusic(const zj::core::CKeyString& soundId);

    // The helpers of game/ui/WidgetPath.h at any depth below this window.
    void DisableChild(const std::string& name);
    void EnableChild(const std::string& name);
    void SetChildImage(const std::string& name, const zj::core::CKeyString& imageId);
    void SetChildText(const std::string& name, const std::u16string& text);
    void SetChildTextUtf8(const std::string& name, const std::string& text);
    void SetChildNumber(const std::string& name, int32_t value);

    bool GetDimOwner() const { return m_dimOwner; }
    // Whether the GUI asset was applied at construction.
    bool IsLayoutLoaded() const { return m_layoutLoaded; }
    CBlackOut* GetBlackOut() const { return m_blackout; }
    zj::gui::CBaseWidget* GetPlayerHud() const { return m_playerHud.get(); }
    int32_t GetAnimationState() const { return m_animationState; }
    float GetAnimationScale() const { return m_animationScale; }
    bool IsFullscreen() const { return m_fullscreen; }
    bool IsAutoCenter() const { return m_autoCenter; }
    bool IsAnimateShow() const { return m_animateShow; }
    float GetTopOffset() const { return m_topOffset; }
    float GetHudOffset() const { return m_hudOffset; }
    bool IsHudAvailable() const { return m_hudAvailable; }
    bool IsHudEnabled() const { return m_hudEnabled; }
    const SoundPlayer& GetMusic() const { return m_music; }
    const SoundPlayer& GetShowSound() const { return m_showSound; }

private:
    // The owner as a game window, also while this one is being destroyed.
    CWindow* OwnerGameWindow() const;
    // The nearest window down the owner chain that takes or holds the HUD, passing over
    // windows that are closing or being destroyed.
    CWindow* FindHudOwner() const;
    // The nearest window down the owner chain with music, passing over windows being
    // destroyed.
    CWindow* FindMusicOwner() const;
    bool HoldsHudAsChild(const CWindow& window) const;
    // Moves the HUD from one window to the other, keeping its place on the screen.
    void MoveHud(CWindow& from, CWindow& to);
    void StartAnimation(bool show);

    std::vector<CCloseCallback> m_closeCallbacks;
    SoundPlayer m_music{zj::res::EmptyKey()};
    SoundPlayer m_showSound{zj::res::EmptyKey()};
    bool m_autoCenter = false;
    bool m_animateShow = false;
    bool m_closing = false;
    bool m_destroying = false;
    bool m_showSoundPlayed = false;
    bool m_fullscreen = false;
    float m_windowScale = 1;
    float m_topOffset = 0;
    float m_hudOffset = 0;
    CBlackOut* m_blackout = nullptr;
    bool m_dimOwner = true;
    int32_t m_animationState = kIdle;
    float m_animationScale = 1;
    std::shared_ptr<fx::tween::Tweener> m_tweener;
    bool m_hudAvailable = true;
    bool m_hudAvailableGiven = false;
    bool m_hudEnabled = true;
    bool m_hudEnabledGiven = false;
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_playerHud;
    std::map<std::string, std::string> m_properties;
    bool m_layoutLoaded = false;
    // Dropped first in the destructor: callbacks that outlive the window see it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace game::ui
