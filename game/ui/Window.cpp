/*
 * Drives a game window from loading to removal. Show and Close set an animation state, and Update
 * advances the tween and turns the state into the hidden and removed flags, so a closed window
 * goes away only while Update keeps running. Windows are linked through their owners; walks along
 * that chain decide whose music plays and who holds the shared HUD, which is taken when a show
 * ends and given back when a hide starts. Close callbacks run in the destructor, which lets OnBack
 * unwind a stack of windows.
 */
#include "game/ui/Window.h"

#include "engine/app/Application.h"
#include "engine/core/Matrix3.h"
#include "engine/core/TextConversion.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "game/app/ApplicationLink.h"
#include "game/app/TestResolutions.h"
#include "game/app/Tweener.h"
#include "game/ui/BlackOut.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <cstring>
#include <string_view>

namespace game::ui {

namespace {

using zj::gui::CBaseWidget;
using zj::gui::FindWidgetAttribute;
using zj::gui::ReadAttributeBool;
using zj::gui::ReadAttributeFloat;
using zj::res::MakeKey;

constexpr int32_t kAnimationMs = 500;
constexpr int32_t kDimMs = 300;
constexpr uint32_t kKeyBack = 10031;
constexpr uint32_t kKeyEscape = 10014;
constexpr uint32_t kKeyN = 78;

// Present only: the flag becomes true exactly for "true".
void ReadPresentFlag(const zj::core::CSettingsGroup& node, const char* name, bool& out)
{
    bool value = false;
    if (ReadAttributeBool(node, name, value))
        out = value;
}

// The debug trace's mark of a window that has grown in and takes input from now on.
void TraceShown(const CWindow& window)
{
    const std::string_view name = zj::res::KeyText(window.GetName());
    DebugPrint("CWindow::Shown %.*s", static_cast<int>(name.size()), name.data());
}

} // namespace

CWindow::CWindow(const zj::core::CKeyString& asset, CWindow* owner)
{
    // The child list keeps the dimming layer alive. m_blackout is a plain pointer that Update and
    // OnBack use without a null check, so the layer must stay in the window.
    zj::misc::CRefPtr<CBlackOut> blackout(new CBlackOut(MakeKey("blackout_widget"), 0));
    blackout->SetNameFromLayout(false);
    blackout->AddFlags(kHidden);
    AddChild(blackout);
    m_blackout = blackout.get();
    if (asset.GetLength() != 0)
        m_layoutLoaded = LoadFromAsset(asset);
    SetName(asset);
    // The owner's HUD replaces one that Load may have found. ShowModal gets this object while it
    // is still being built, so a derived class's overrides do not run for calls made from here.
    if (owner) {
        m_playerHud = owner->m_playerHud;
        owner->ShowModal(zj::gui::CWindowPtr(this));
    }
}

CWindow::~CWindow()
{
    // Dropped before any callback runs, so that those holding a weak copy see this window as gone.
    // The derived part is already destroyed at this point, and callbacks get a plain CWindow.
    m_alive.reset();
    m_closing = true;
    m_destroying = true;
    // Callbacks added from a callback are ignored: the flag above refuses them.
    while (!m_closeCallbacks.empty()) {
        const CCloseCallback callback = std::move(m_closeCallbacks.front());
        m_closeCallbacks.erase(m_closeCallbacks.begin());
        if (callback)
            callback(this);
    }
    CloseModal();
}

CWindow* CWindow::OwnerGameWindow() const
{
    return dynamic_cast<CWindow*>(GetOwner());
}

CWindow* CWindow::GetOwnerWindow()
{
    return m_destroying ? nullptr : OwnerGameWindow();
}

// Neither this nor the three finders below check the class; callers cast the result, as GetTitle
// does. The pointer holds no reference, so it is good only while something else keeps the widget
// alive.
zj::gui::CBaseWidget* CWindow::FindTypedChild(const zj::core::CKeyString& name, bool recursive)
{
    return FindChild(name, recursive).get();
}

zj::gui::CBaseWidget* CWindow::FindLabel(const zj::core::CKeyString& name, bool recursive)
{
    return FindChild(name, recursive).get();
}

zj::gui::CBaseWidget* CWindow::FindTypedChild2(const zj::core::CKeyString& name, bool recursive)
{
    return FindChild(name, recursive).get();
}

zj::gui::CBaseWidget* CWindow::FindTypedChild3(const zj::core::CKeyString& name, bool recursive)
{
    return FindChild(name, recursive).get();
}

std::string CWindow::GetProperty(const std::string& name) const
{
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : std::string();
}

void CWindow::SetMusic(const zj::core::CKeyString& soundId)
{
    const bool wasPlaying = m_music.IsPlaying();
    m_music.Stop(0);
    m_music = SoundPlayer(soundId);
    if (wasPlaying)
        m_music.PlayLooped();
}

void CWindow::AddCloseCallback(const CCloseCallback& callback)
{
    if (!m_destroying)
        m_closeCallbacks.push_back(callback);
}

void CWindow::OnBack()
{
    // The child closes first, and its destructor brings control back here. With A owning B and B
    // owning C, a call on A reaches C, which closes; the end of C calls OnBack on B, and the end
    // of B calls it on A. A modal of another class is not asked, and this window closes directly.
    if (auto* child = dynamic_cast<CWindow*>(GetModalWindow().get())) {
        // The child may outlive this window when another holder keeps it.
        std::weak_ptr<int> alive = m_alive;
        child->AddCloseCallback([this, alive](const CWindow*) {
            if (alive.expired())
                return;
            m_blackout->FadeTo(false, 0);
            OnBack();
        });
        child->OnBack();
        return;
    }
    Close(m_animateShow);
}

std::u16string CWindow::GetTitle()
{
    if (auto* label = dynamic_cast<CLabel*>(FindLabel(MakeKey("title_label"), true)))
        return label->GetText();
    return std::u16string();
}

void CWindow::SetTitle(const std::u16string& title)
{
    if (auto* label = dynamic_cast<CLabel*>(FindLabel(MakeKey("title_label"), true))) {
        label->SetText(title);
        label->UpdateAutoScale();
    }
}

void CWindow::Close(bool animated)
{
    // Once m_closing is set, further calls do nothing and Update flags the window kRemoved when
    // the state is back to kIdle.
    if (m_closing)
        return;
    PlayShowHideAnimation(false, animated);
    m_closing = true;
}

bool CWindow::OnBackKey()
{
    if (m_animationState != kIdle)
        return false;
    OnBack();
    return true;
}

void CWindow::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CWindow::Load(node, templates);

    if (const zj::core::CSettingsGroup* properties = node.GetChild(MakeKey("properties"), false)) {
        for (size_t i = 0; i < properties->GetAttributeCount(); ++i) {
            const zj::core::CKeyString& key = properties->GetAttributeKey(i);
            m_properties[std::string(zj::res::KeyText(key))] = properties->GetAttribute(key);
        }
    }

    const std::string* music = FindWidgetAttribute(node, "music");
    m_music = SoundPlayer(MakeKey(music ? *music : std::string()));
    const std::string* showSound = FindWidgetAttribute(node, "sound_show");
    m_showSound = SoundPlayer(MakeKey(showSound ? *showSound : std::string()));

    ReadPresentFlag(node, "fullscreen", m_fullscreen);
    ReadPresentFlag(node, "autocenter", m_autoCenter);
    ReadPresentFlag(node, "animateshow", m_animateShow);

    // A full-screen window ignores minwidth and minheight; for others they count only when both
    // are given. The box gets its size before the layout pass below, so that the pass can use it.
    if (m_fullscreen) {
        SetPositionXY(0, 0);
        const zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
        if (const CLayoutBoxPtr box = GetLayoutBox(); box && renderer)
            box->SetMinSize(static_cast<float>(renderer->GetSourceWidth()),
                static_cast<float>(renderer->GetSourceHeight()));
    } else if (FindWidgetAttribute(node, "minwidth") && FindWidgetAttribute(node, "minheight")) {
        float width = 0;
        float height = 0;
        ReadAttributeFloat(node, "minwidth", width);
        ReadAttributeFloat(node, "minheight", height);
        if (const CLayoutBoxPtr box = GetLayoutBox())
            box->SetMinSize(width, height);
    }

    ReadAttributeFloat(node, "top_offset", m_topOffset);
    ReadAttributeFloat(node, "hud_offset", m_hudOffset);

    // Whether a value was given is kept apart from the value, because TakePlayerHud fills a
    // missing one from the owner and the default of true looks the same as a given true.
    m_hudAvailableGiven = FindWidgetAttribute(node, "hud_available") != nullptr;
    ReadPresentFlag(node, "hud_available", m_hudAvailable);
    m_hudEnabledGiven = FindWidgetAttribute(node, "hud_enabled") != nullptr;
    ReadPresentFlag(node, "hud_enabled", m_hudEnabled);

    UpdateLayout(true);
    ArrangeLayout(true);

    if (!m_playerHud) {
        if (zj::misc::CRefPtr<CBaseWidget> hud = FindChild(MakeKey("player_hud"), true)) {
            m_playerHud = hud;
            DebugPrint("CMapWindow::CMapWindow %s", "HUD is getted.");
        }
    }
}

void CWindow::Show()
{
    zj::gui::CWindow::Show();
    SetMusicActive(true);
    if (CWindow* hudOwner = FindHudOwner())
        m_playerHud = hudOwner->m_playerHud;
    if (m_autoCenter)
        CenterInOwner();
    if (!(GetFlags() & kHidden))
        PlayShowHideAnimation(true, m_animateShow);
}

bool CWindow::Hide()
{
    // A window hidden without Close (replaced, or closed by its owner's destruction) gives
    // the HUD back too, so that it does not go with this window.
    if (m_playerHud && m_playerHud->GetParent() == this)
        ReturnPlayerHud();
    SetMusicActive(false);
    return zj::gui::CWindow::Hide();
}

// The HUD is given back before the shrink starts and taken only after the growth ends, so it is
// not scaled with the animation. Without animation only a pending state is set, and the next
// Update changes the flags.
void CWindow::PlayShowHideAnimation(bool show, bool animated)
{
    if (show) {
        if (animated) {
            StartAnimation(true);
        } else {
            m_animationState = kShownPending;
            m_animationScale = 1;
        }
        m_showSound.Play(1);
        return;
    }
    ReturnPlayerHud();
    if (animated) {
        StartAnimation(false);
    } else {
        m_animationState = kHiddenPending;
        m_animationScale = 1;
    }
}

// Grows from 0.5 to 1 or shrinks from 1 to 0.5 over 500 ms. The tween writes straight into
// m_animationScale and its end callback uses this window, so the tweener must not run after the
// window is gone. A new animation replaces m_tweener, so a Close in mid-growth drops the rest of
// the show, its HUD hand-over included.
void CWindow::StartAnimation(bool show)
{
    m_animationState = show ? kShowing : kHiding;
    m_animationScale = show ? 0.5f : 1.0f;
    const float target = show ? 1.0f : 0.5f;
    fx::tween::TweenerParam tween(static_cast<float>(kAnimationMs), fx::tween::kEasingElastic,
        show ? fx::tween::kEaseOut : fx::tween::kEaseIn, 0);
    tween.properties.push_back(fx::tween::TweenProperty{&m_animationScale, target, m_animationScale});
    tween.propertyCount = 1;
    tween.onComplete = [this, show, target](const fx::tween::TweenerParam&) {
        m_animationState = kIdle;
        m_animationScale = target;
        if (show) {
            TakePlayerHud();
            TraceShown(*this);
        } else
            AddFlags(kHidden);
    };
    m_tweener = std::make_shared<fx::tween::Tweener>();
    m_tweener->AddTween(tween);
}

void CWindow::Update()
{
    // The local copy keeps the tweener alive if a callback replaces m_tweener. Running it before
    // the switch means that an animated hide ending now is already idle below, and a closing
    // window gets kRemoved in this same Update.
    if (const std::shared_ptr<fx::tween::Tweener> tweener = m_tweener)
        tweener->Update(zj::core::GetTimeManager().GetTime());

    switch (m_animationState) {
    case kIdle:
        if (m_closing)
            AddFlags(kRemoved);
        break;
    case kShowing:
        if (GetFlags() & kHidden)
            SetFlags(GetFlags() & ~kHidden);
        break;
    case kShownPending:
        if (GetFlags() & kHidden)
            SetFlags(GetFlags() & ~kHidden);
        m_animationScale = 1;
        m_animationState = kIdle;
        TakePlayerHud();
        TraceShown(*this);
        break;
    // Without animation a close takes two passes: this one hides the window and goes idle, and the
    // next flags it kRemoved.
    case kHiddenPending:
        if (!(GetFlags() & kHidden))
            AddFlags(kHidden);
        m_animationState = kIdle;
        break;
    default:
        break;
    }

    const zj::gui::CWindowPtr modal = GetModalWindow();
    // A modal child of another class always dims this window; a game window decides through its
    // own m_dimOwner.
    const auto* gameModal = dynamic_cast<const CWindow*>(modal.get());
    const bool dim = modal && (!gameModal || gameModal->m_dimOwner);
    m_blackout->FadeTo(dim, kDimMs);

    zj::gui::CWindow::Update();

    if (!(GetFlags() & kHidden)) {
        if (!m_showSoundPlayed) {
            m_showSoundPlayed = true;
            m_showSound.Play(1);
        }
    } else {
        m_showSoundPlayed = false;
    }
}

void CWindow::Render(zj::graphics::CRenderer& renderer)
{
    // For a size of 400 x 300 and a scale of 0.5, the fixed point is (200, 150) and (0, 0) lands
    // on (100, 75).
    const zj::misc::CVector2 size = GetSize();
    const float scale = m_animationScale * m_windowScale;
    zj::misc::CMatrix3 transform;
    zj::misc::CMatrix3::MakeScaleAboutPoint(transform, scale, scale, {size.x / 2, size.y / 2});
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    zj::gui::CWindow::Render(renderer);
    renderer.PopTransform();
}

void CWindow::CenterInOwner()
{
    CWindow* owner = GetOwnerWindow();
    if (!owner)
        return;
    const zj::misc::CVector2 ownerSize = owner->GetSize();
    const zj::misc::CVector2 size = GetSize();
    // With an owner of 1024 x 768, a window of 600 x 400 and a top offset of 20, x is 212 and y is
    // 184 + 20 = 204. Under a full-screen owner a HUD offset of 250 then lowers y to 250. A window
    // larger than its owner gets negative coordinates.
    const float x = (ownerSize.x - size.x) / 2;
    float y = (ownerSize.y - size.y) / 2 + m_topOffset;
    if (owner->m_fullscreen && m_hudOffset > y)
        y = m_hudOffset;
    SetPositionXY(x, y);
}

CWindow* CWindow::FindMusicOwner() const
{
    // Steps with OwnerGameWindow because GetOwnerWindow returns null on a window being destroyed,
    // which would cut the walk short.
    for (CWindow* window = OwnerGameWindow(); window; window = window->OwnerGameWindow()) {
        if (!window->m_destroying && window->m_music.HasSound())
            return window;
    }
    return nullptr;
}

void CWindow::SetMusicActive(bool on)
{
    // A window without music leaves the one below playing. Turning on stops only the nearest owner
    // with music; turning off hands play back to that owner, unless this window is being
    // destroyed.
    if (!m_music.HasSound())
        return;
    CWindow* below = FindMusicOwner();
    if (on) {
        if (below)
            below->m_music.Stop(0);
        m_music.PlayLooped();
        return;
    }
    m_music.Stop(0);
    if (below && !m_destroying)
        below->SetMusicActive(true);
}

CWindow* CWindow::FindHudOwner() const
{
    for (CWindow* window = OwnerGameWindow(); window; window = window->OwnerGameWindow()) {
        if (window->m_closing || window->m_destroying)
            continue;
        if (window->m_hudAvailable || window->m_playerHud)
            return window;
    }
    return nullptr;
}

bool CWindow::HoldsHudAsChild(const CWindow& window) const
{
    // Several windows can point at the same HUD, but its parent tells who holds it. A HUD nested
    // deeper in a layout has another parent and is not moved.
    return m_playerHud && m_playerHud->GetParent() == &window;
}

void CWindow::MoveHud(CWindow& from, CWindow& to)
{
    const zj::gui::CWidgetPtr hud(dynamic_cast<zj::gui::CWidget*>(m_playerHud.get()));
    if (!hud)
        return;
    const zj::misc::CVector2 fromScreen = from.GetScreenPosition(true);
    const zj::misc::CVector2 toScreen = to.GetScreenPosition(true);
    const zj::misc::CVector2 old = hud->GetPosition(false);
    from.RemoveChild(hud);
    from.PurgeRemovedChildren();
    // The purge takes the HUD off the old parent's list, and kRemoved must be cleared before it
    // joins the new one, or it would count as a removed child there. The local hud reference keeps
    // it alive in between.
    hud->SetFlags(hud->GetFlags() & ~kRemoved);
    to.AddChild(hud);
    // A HUD at (10, 20) in a window at (0, 0), moved to one at (200, 100), gets (-190, -80) and so
    // stays at (10, 20) on the screen.
    hud->SetPositionXY(old.x + fromScreen.x - toScreen.x, old.y + fromScreen.y - toScreen.y);
}

void CWindow::TakePlayerHud()
{
    CWindow* owner = FindHudOwner();
    if (!owner || !m_playerHud)
        return;
    if (!m_hudAvailableGiven) {
        if (CWindow* direct = GetOwnerWindow())
            m_hudAvailable = direct->m_hudAvailable;
    }
    auto* hud = dynamic_cast<zj::gui::CWidget*>(m_playerHud.get());
    if (m_hudAvailable) {
        if (HoldsHudAsChild(*owner))
            MoveHud(*owner, *this);
    } else if (hud && HoldsHudAsChild(*owner)) {
        owner->ReplaceChild(owner->m_blackout, hud);
    }
    if (m_hudEnabledGiven) {
        const uint32_t flags = m_playerHud->GetFlags();
        m_playerHud->SetFlags(m_hudEnabled ? flags & ~kDisabled : flags | kDisabled);
    } else {
        // Copied for windows opened above this one, whose ReturnPlayerHud reads it from their
        // owner. If B sets false and C above it gives nothing, C holds false too, and a window
        // over C hands the HUD back disabled.
        m_hudEnabled = owner->m_hudEnabled;
    }
}

void CWindow::ReturnPlayerHud()
{
    CWindow* owner = FindHudOwner();
    if (!owner || !m_playerHud)
        return;
    auto* hud = dynamic_cast<zj::gui::CWidget*>(m_playerHud.get());
    if (m_hudAvailable) {
        if (HoldsHudAsChild(*this))
            MoveHud(*this, *owner);
    } else if (hud && HoldsHudAsChild(*owner)) {
        owner->ReplaceChild(hud, owner->m_blackout);
    }
    const uint32_t flags = m_playerHud->GetFlags();
    m_playerHud->SetFlags(owner->m_hudEnabled ? flags & ~kDisabled : flags | kDisabled);
}

void CWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (name && std::strcmp(name, "pressed") == 0 && sender &&
        zj::res::KeyText(sender->GetName()) == "close_button")
        Close(m_animateShow);
}

bool CWindow::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass)
{
    if (zj::gui::CWindow::OnKeyDown(key, modifiers, data, pass))
        return true;
    // While the window animates OnBackKey refuses, and the key falls through to the end and is
    // reported as not handled.
    if ((key == kKeyBack || key == kKeyEscape) && OnBackKey())
        return true;
    if (key == kKeyN) {
        zj::core::CApplication* application = zj::core::GetApplication();
        if (application && application->GetRootWidget().get() == this) {
            TestResolutionList::GetInstance().SwitchToNext();
            UpdateLayout(true);
            ArrangeLayout(true);
            return true;
        }
    }
    return false;
}

bool CWindow::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // The base is not called, so the children miss the press too, and a button cannot be pressed
    // in mid-animation.
    if (m_animationState != kIdle)
        return true;
    return zj::gui::CWindow::OnMouseDown(point, button, modifiers, pass);
}

void CWindow::DisableChild(const std::string& name)
{
    // The name may be a whole path: "frame/items" is looked for as "/frame/items", and only the
    // first match changes. The same holds for EnableChild.
    DisableChildByPath(this, name, true);
}

void CWindow::EnableChild(const std::string& name)
{
    EnableChildByPath(this, name, true);
}

void CWindow::SetChildImage(const std::string& name, const zj::core::CKeyString& imageId)
{
    SetChildImageByPath(this, name, imageId, true);
}

void CWindow::SetChildText(const std::string& name, const std::u16string& text)
{
    SetChildTextByPath(this, name, text, true);
}

void CWindow::SetChildTextUtf8(const std::string& name, const std::string& text)
{
    SetChildTextByPath(this, name, zj::core::Utf8ToWide(text), true);
}

void CWindow::SetChildNumber(const std::string& name, int32_t value)
{
    SetChildNumberByPath(this, name, value, true);
}

} // namespace game::ui
