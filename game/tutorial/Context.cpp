/*
 * Carries out what tutorial commands ask of the bound place, which is either a level or a map,
 * never both. Names from scripts are looked up as widgets first and as scene objects second. A
 * wait starts in BeginModal, which hooks the presses; a tap judged by FilterTap, an awaited event
 * or a catch then ends it through EndModal, which clears the arrow, notification, target and pulse
 * before the stored callbacks run. Update has to be called regularly, since it drives the delayed
 * callbacks and the pulse.
 */
#include "game/tutorial/Context.h"

#include "engine/app/Application.h"
#include "engine/core/BaseAudioManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Window.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"
#include "game/tutorial/NameTables.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/Window.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <array>

namespace game::tutorial {

namespace {

using zj::gui::CBaseWidget;

// Hidden and disabled go along with removed, so a dropped arrow neither shows nor takes input
// while its window still holds it.
constexpr uint32_t kArrowGoneFlags = CBaseWidget::kHidden | CBaseWidget::kDisabled | CBaseWidget::kRemoved;
// A round of the pulse: up to twice the size and back, 500 ms each way.
constexpr uint32_t kPulseHalfMs = 500;
constexpr int kLazyBearsDelayMs = 3000;
// These are the kinds the level gives its bottom buttons. FillControls tells buttons apart by
// them, and AddBoosters and AddBoosterPets pass them back to the level.
constexpr int kBoosterKind = 3;
constexpr int kAnimalKind = 2;
constexpr float kArrowMaxSpan = 250.0f;

// Inserts after every entry that is not later, so equal entries keep their queue order.
template <typename K>
void InsertSorted(std::list<std::pair<K, CContext::Callback>>& list, K key, const CContext::Callback& callback)
{
    auto at = std::find_if(list.begin(), list.end(), [key](const auto& entry) { return key < entry.first; });
    list.emplace(at, key, callback);
}

// Takes the leading entries that are due out of the list before any is called, so a
// callback that queues another can neither lose it nor run again in this update.
template <typename K, typename Due>
std::list<std::pair<K, CContext::Callback>> TakeDue(std::list<std::pair<K, CContext::Callback>>& list, Due due)
{
    // The search stops at the first entry that is not due, which is right only while the list
    // stays sorted by key.
    auto end = std::find_if_not(list.begin(), list.end(), [&](const auto& entry) { return due(entry.first); });
    std::list<std::pair<K, CContext::Callback>> taken;
    taken.splice(taken.end(), list, list.begin(), end);
    return taken;
}

// Empty when there is no application or no window, so callers check it before use.
zj::gui::CWindowPtr TopmostWindow()
{
    zj::core::CApplication* application = zj::core::GetApplication();
    return application ? application->GetTopmostWindow() : zj::gui::CWindowPtr();
}

// The design size of the screen.
CVector2 ScreenSize()
{
    const zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    if (!renderer)
        return {0, 0};
    return {static_cast<float>(renderer->GetSourceWidth()), static_cast<float>(renderer->GetSourceHeight())};
}

// Adds the widget in front of the topmost window's children.
void AddOnTop(zj::gui::CWidget& widget, const zj::gui::CWindowPtr& topmost)
{
    widget.SetLayer(-1);
    topmost->AddChild(zj::gui::CWidgetPtr(&widget));
}

// Drops only the context's own reference; the window that has the widget as a child keeps its own
// and finds the flags on it. A null pointer is fine.
template <class T>
void FlagAndForget(zj::misc::CRefPtr<T>& widget, uint32_t flags)
{
    if (widget)
        widget->AddFlags(flags);
    widget.reset();
}

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

// x grows by half of what is cut from the span, so the span keeps its centre.
void ClampSpan(float& start, float& span)
{
    // A span of 400 starting at 100 becomes 250 starting at 175; the centre is 300 both times.
    if (span > kArrowMaxSpan) {
        start += span / 2 - kArrowMaxSpan / 2;
        span = kArrowMaxSpan;
    }
}

// On an unknown name panel is left as it was, so callers must look at the result first.
bool PanelByName(const std::string& name, ITutorialLevel::Panel& panel)
{
    if (name == "pets")
        panel = ITutorialLevel::Panel::Pets;
    else if (name == "boosters")
        panel = ITutorialLevel::Panel::Boosters;
    else
        return false;
    return true;
}

} // namespace

// One of object and widget is meant to be given; if both are, the widget decides every query. The
// context is only borrowed and must outlive the target.
CWaitTarget::CWaitTarget(qe::CSceneObject* object, zj::gui::CBaseWidget* widget, CContext* context)
    : m_object(object), m_widget(widget), m_context(context)
{
}

// A widget is gone once it carries the removed flag, an object once its handle reads empty.
bool CWaitTarget::IsGone() const
{
    if (m_widget)
        return (m_widget->GetFlags() & CBaseWidget::kRemoved) != 0;
    return !m_object;
}

zj::graphics::CRectF CWaitTarget::GetRect() const
{
    if (m_widget) {
        const CVector2 position = m_widget->GetScreenPosition(true);
        const CVector2 size = m_widget->GetSize();
        return {position.x, position.y, size.x, size.y};
    }
    ITutorialLevel* level = m_context->GetLevel();
    qe::CSceneObject* object = m_object.Get();
    if (!object || !level)
        return {0, 0, 0, 0};
    // An object's position is its centre while a widget's is its top left corner, hence the shift
    // by half the size: a centre of (200, 100) with size 40 by 20 gives a rectangle at (180, 90).
    const CVector2 centre = level->ConvertPoint(object->GetPosition());
    const CVector2 size = object->GetSize();
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

bool CWaitTarget::HitTest(const platform::POINT& screen) const
{
    if (m_widget) {
        const CVector2 position = m_widget->GetScreenPosition(true);
        // The widget tests points in its own coordinates: for a widget at (100, 40), the screen
        // point (130, 50) becomes (30, 10).
        const platform::POINT local{screen.x - static_cast<platform::LONG>(position.x),
            screen.y - static_cast<platform::LONG>(position.y)};
        return m_widget->HitTest(local);
    }
    ITutorialLevel* level = m_context->GetLevel();
    if (qe::CSceneObject* object = m_object.Get())
        return level && object->HitTest(level->ConvertPointBackInt(screen));
    // With the object gone every point counts as a hit. FilterTap asks IsGone first and so does
    // not rely on this.
    return true;
}

// The value of m_lifetime means nothing. It dies with the context, and the weak pointers made in
// Guarded notice that.
CContext::CContext() : m_lifetime(std::make_shared<const char>(0)) {}

CContext::~CContext()
{
    // Only a context with a wait in progress gives the place back, which also takes out the hook
    // that points to this object. The waiting callbacks are then dropped, not called.
    ClearWait(m_modal);
    m_waitCallbacks.clear();
    m_actions.Clear();
    m_timed.clear();
    m_counted.clear();
    m_controls.clear();
}

void CContext::BindLevel(CGameScene* scene) { BindLevelPort(MakeLevelPort(scene)); }

void CContext::BindLevelPort(std::unique_ptr<ITutorialLevel> level)
{
    m_map.reset();
    // The new level has to be in place before FillControls, which reads its window, panels and
    // buttons.
    m_level = std::move(level);
    FillControls();
    m_clock = 0.0f;
}

void CContext::BindMap(CMapWindow* map) { BindMapPort(MakeMapPort(map)); }

void CContext::BindMapPort(std::unique_ptr<ITutorialMap> map)
{
    m_level.reset();
    // The controls belong to the level just dropped, so none of them may stay behind.
    m_controls.clear();
    m_map = std::move(map);
}

// Takes a snapshot of the level's widgets under the names scripts use. A button added to the level
// later is not in it until this runs again.
void CContext::FillControls()
{
    m_controls.clear();
    if (!m_level)
        return;
    if (CBaseWidget* window = m_level->GetGameWindow()) {
        // Script names against paths in the game window. A path that finds nothing gets no entry,
        // so FindWidget goes on to search the topmost window for that name.
        static const std::array<std::pair<const char*, const char*>, 5> kHud = {{{"pause", "/pause_block"},
            {"money", "/money"}, {"goals", "/goals"}, {"boosters", "/boosters_button"}, {"pets", "/pets_button"}}};
        for (const auto& [name, path] : kHud) {
            if (CBaseWidget* found = First(FindGameWidgets(path, window)))
                m_controls[name] = found;
        }
    }
    CBaseWidget* pets = m_level->GetPetsPanel();
    // Entered even when null, so FindWidget then answers null for this name and searches no
    // further.
    m_controls["pets_panel"] = pets;
    if (pets) {
        if (CBaseWidget* button = First(FindButtons("/button", pets)))
            m_controls["buy_chicken"] = button;
    }
    // The order matters: booster id n takes entry n - 1, so id 3 is "use_candy". A new name also
    // needs the id range checked below to be widened.
    static const std::array<const char*, 6> kBoosters = {
        "use_battery", "use_jerrycan", "use_candy", "use_tambourine", "use_hammer", "use_immunity"};
    for (const BottomButtonInfo& button : m_level->GetBottomButtons()) {
        if (!button.widget)
            continue;
        if (button.kind == kBoosterKind && button.boosterId >= 1 && button.boosterId <= 6)
            m_controls[kBoosters[static_cast<size_t>(button.boosterId - 1)]] = button.widget;
        else if (button.kind == kAnimalKind && (button.petId == 5 || button.petId == 6))
            m_controls[button.petId == 5 ? "use_cat" : "use_dog"] = button.widget;
    }
}

void CContext::CallAfterTime(float seconds, const Callback& callback)
{
    // The list holds absolute times: 0.5 seconds asked for at clock 12 is stored as 12.5. A
    // callback queued with 0 by another timed callback waits for the next Update, because the due
    // ones have already been taken out.
    InsertSorted(m_timed, m_clock + seconds, callback);
}

// The count is in calls of Update and is lowered before it is tested, so 0 and 1 both run in the
// next one.
void CContext::CallAfterFrames(int count, const Callback& callback) { InsertSorted(m_counted, count, callback); }

void CContext::Update(float seconds)
{
    m_clock += seconds;
    // The counted entries of this update are those queued before it.
    std::list<std::pair<int, Callback>> counted;
    // The swap leaves m_counted empty, so whatever the timed callbacks queue lands there and is
    // not counted down in this same update.
    counted.swap(m_counted);
    RunDueTimed();
    // Every key drops by one, so the list stays sorted, as TakeDue and the merge need.
    for (auto& entry : counted)
        --entry.first;
    auto due = TakeDue(counted, [](int count) { return count <= 0; });
    // Entries queued so far in this update come after the older ones of equal count.
    counted.merge(m_counted, [](const auto& a, const auto& b) { return a.first < b.first; });
    // The list is whole again before any due callback runs, so a callback that queues another
    // inserts into the full, sorted list.
    m_counted.swap(counted);
    for (auto& entry : due)
        entry.second();
    // Comes before the actions' update, so a round begun here already advances in this call.
    RestartFinishedPulse();
    m_actions.Update();
}

void CContext::RunDueTimed()
{
    const float clock = m_clock;
    auto due = TakeDue(m_timed, [clock](float time) { return time <= clock; });
    for (auto& entry : due)
        entry.second();
}

// The level's controls come first and hide a widget of the same name in the topmost window. The
// shop is asked only on a map, and the topmost window is the last resort for both places.
zj::gui::CBaseWidget* CContext::FindWidget(const std::string& name)
{
    if (m_level) {
        if (auto control = m_controls.find(name); control != m_controls.end())
            return control->second.get();
        if (name == "completed goal") {
            if (CBaseWidget* goal = m_level->GetCompletedGoalWidget())
                return goal;
        }
    }
    if (m_map) {
        if (CBaseWidget* shop = m_map->FindShopWidget(name))
            return shop;
    }
    const zj::gui::CWindowPtr topmost = TopmostWindow();
    return topmost ? First(FindWidgetsByPath("/" + name, topmost.get())) : nullptr;
}

// The name tables are read as giving 0 for a name they do not know. A known name with nothing of
// its kind on the field falls through to the next kind, and null comes back at the end.
qe::CSceneObject* CContext::FindSceneObject(const std::string& name)
{
    if (!m_level)
        return nullptr;
    if (const int product = ProductIdFromName(name)) {
        if (qe::CSceneObject* found = m_level->FindLyingProduct(product))
            return found;
    }
    if (const int animal = AnimalIdFromName(name)) {
        if (qe::CSceneObject* found = m_level->FindAnimal(animal))
            return found;
    }
    if (const int type = HouseIdFromName(name)) {
        if (qe::CSceneObject* found = m_level->GetBuilding(type))
            return found;
    }
    return name == "car_progress" ? m_level->GetCarProgressBar() : nullptr;
}

// The two ways of acting must mean the same thing: Show passes ShowWidget for widgets and, with
// set false, clears the hidden flag on objects. The object is looked up only when no widget has
// the name.
void CContext::ApplyToNamed(const std::string& name, void (*widgetStep)(zj::gui::CBaseWidget*), uint32_t objectFlag,
    bool set)
{
    if (CBaseWidget* widget = FindWidget(name)) {
        widgetStep(widget);
    } else if (qe::CSceneObject* object = FindSceneObject(name)) {
        if (set)
            object->AddFlags(objectFlag);
        else
            object->ClearFlags(objectFlag);
    } else {
        ReportNotFound(name);
    }
}

void CContext::Show(const std::string& name) { ApplyToNamed(name, &ShowWidget, qe::CSceneObject::kFlagHidden, false); }
void CContext::Hide(const std::string& name) { ApplyToNamed(name, &HideWidget, qe::CSceneObject::kFlagHidden, true); }
void CContext::Lock(const std::string& name) { ApplyToNamed(name, &DisableWidget, qe::CSceneObject::kFlagNoTouch, true); }

void CContext::Unlock(const std::string& name)
{
    ApplyToNamed(name, &EnableWidget, qe::CSceneObject::kFlagNoTouch, false);
}

void CContext::ReportNotFound(const std::string& name)
{
    DebugPrint("Tutorial: Widget/SceneObject '%s' not found", name.c_str());
}

void CContext::InstallHook()
{
    // The windows call a copy of the hook, so EndModal may replace it from inside.
    auto filter = [this](const platform::POINT& point) { return FilterTap(point); };
    if (m_level)
        m_level->SetPressHook(filter);
    else if (m_map)
        m_map->SetPressHook(filter);
}

void CContext::BeginModal(const Callback& callback)
{
    // A second call during a wait changes nothing in the place and only adds its callback, so one
    // EndModal answers them all.
    if (!m_modal) {
        InstallHook();
        if (m_level) {
            m_level->SetInputLocked(true);
            m_level->SetFrozen(true);
        }
        m_modal = true;
        // Lazy enemies leave the player in peace during the wait: ferrets are off until ClearWait
        // turns them on again, while bears get a single cooldown of 3000 ms.
        if (m_lazyEnemies && m_level) {
            m_level->SetFerretsDisabled(true);
            m_level->SetBearsAttackCooldown(kLazyBearsDelayMs);
        }
    }
    if (callback)
        m_waitCallbacks.push_back(callback);
}

void CContext::EndModal()
{
    // The wait is taken out whole before any callback runs: a callback may begin the next
    // wait, or drop this context, and nothing of this one is touched after the first call.
    std::vector<Callback> callbacks;
    callbacks.swap(m_waitCallbacks);
    // After this m_modal is false and the hook is out, so a callback that begins a new wait sets
    // up the hook and the locks afresh.
    ClearWait(true);
    for (const Callback& callback : callbacks)
        callback();
}

// With releasePlace false only the context's own state is cleared and the place's hook and locks
// are left alone, which suits a context that has no wait running.
void CContext::ClearWait(bool releasePlace)
{
    if (releasePlace) {
        if (m_level) {
            m_level->SetPressHook(nullptr);
            m_level->SetInputLocked(false);
        } else if (m_map) {
            m_map->SetPressHook(nullptr);
        }
    }
    FlagAndForget(m_notification, CBaseWidget::kRemoved);
    m_waitTarget.reset();
    m_tapArea = false;
    m_modal = false;
    m_untilEvent.clear();
    m_untilSubscription.reset();
    m_catchMode = false;
    // A catch wait that ended otherwise must not end a later wait on a late catch.
    m_catchSubscription.reset();
    FlagAndForget(m_arrow, kArrowGoneFlags);
    if (releasePlace && m_level) {
        m_level->SetFrozen(false);
        if (m_lazyEnemies)
            m_level->SetFerretsDisabled(false);
    }
    // Also gives a pulsing target its saved size back.
    StopPulse();
}

// True holds the press back, false lets it through to the place. While a target is there, a press
// beside it is held back and a press on it goes through.
bool CContext::FilterTap(const platform::POINT& point)
{
    if (m_waitTarget && !m_waitTarget->IsGone()) {
        if (!m_waitTarget->HitTest(point))
            return true;
        // When an event or a catch is to end the wait, the press still reaches the target but does
        // not end anything itself.
        if (!m_untilEvent.empty() || m_catchMode)
            return false;
        EndModal();
        return false;
    }
    // Also reached when the target has vanished during the wait: with no tap area, any tap then
    // ends it, so the player is not left stuck.
    if (!m_tapArea || !m_level) {
        EndModal();
        return true;
    }
    // With a tap area, presses off the grass are held back and the wait goes on; one on the grass
    // ends it and still goes through.
    if (!m_level->IsInGrassArea(m_level->ConvertPointBackInt(point)))
        return true;
    EndModal();
    return false;
}

// At most one of the two comes back set: the object is searched for only when no widget has the
// name.
qe::CSceneObject* CContext::FindTargetObject(const std::string& name, zj::gui::CBaseWidget*& widget)
{
    widget = FindWidget(name);
    return widget ? nullptr : FindSceneObject(name);
}

void CContext::ShowArrow(const ArrowDescription& arrow)
{
    CBaseWidget* widget = nullptr;
    qe::CSceneObject* object = FindTargetObject(arrow.target, widget);
    if (!widget && !object) {
        ReportNotFound(arrow.target);
        return;
    }
    // The target is built only to work out the rectangle; no wait begins and the input stays free.
    PlaceArrow(CWaitTarget(object, widget, this).GetRect(), arrow);
}

void CContext::PlaceArrow(const zj::graphics::CRectF& rect, const ArrowDescription& arrow)
{
    float x = rect.x;
    float y = rect.y;
    float w = rect.width;
    float h = rect.height;
    ClampSpan(x, w);
    ClampSpan(y, h);
    const zj::gui::CWindowPtr topmost = TopmostWindow();
    const std::string asset = arrow.asset.empty() ? "tutorial_arrow_ef" : arrow.asset;
    zj::misc::CRefPtr<game::ui::CImage> image(
        new game::ui::CImage(zj::res::EmptyKey(), zj::res::EmptyKey(), 0, 0));
    // Loading comes before the old arrow is dropped, so an asset that fails to load leaves the
    // arrow already shown in place.
    if (!topmost || !image->LoadFromAsset(zj::res::MakeKey(asset))) {
        ReportNotFound(asset);
        return;
    }
    // Only one arrow stays: the one it replaces goes.
    FlagAndForget(m_arrow, kArrowGoneFlags);
    m_arrow = image;
    // Without flipping, the arrow starts at the target's top left corner and only the offsets move
    // it.
    CVector2 position{x, y};
    if (arrow.allowFlip) {
        const CVector2 screen = ScreenSize();
        const CVector2 own = image->GetSize();
        // Unflipped, the arrow stands to the right of the target and above it. On a screen 1000
        // wide, a target at x 300 and 100 wide is between 250 and 500, so an arrow 60 wide goes to
        // its left, at 240; a target at x 100 keeps it on the right, at 200.
        const bool flipH = (screen.x / 4 < x && x < screen.x / 2) || x + w > 3 * screen.x / 4;
        const bool flipV = y < screen.y / 4 || (screen.y / 2 < y + h && y + h < 3 * screen.y / 4);
        position.x = flipH ? x - own.x : x + w;
        position.y = flipV ? y + h : y - own.y;
        image->SetFlipH(flipH);
        image->SetFlipV(flipV);
    }
    // The rectangle is in screen coordinates, but a child is placed relative to its window, so the
    // window's own position is taken off.
    const CVector2 origin = topmost->GetScreenPosition(true);
    image->SetPositionXY(position.x + arrow.offsetX - origin.x, position.y + arrow.offsetY - origin.y);
    AddOnTop(*image, topmost);
}

void CContext::ShowArrowLock(const ArrowDescription& arrow, const Callback& callback)
{
    CBaseWidget* widget = nullptr;
    qe::CSceneObject* object = FindTargetObject(arrow.target, widget);
    if (widget || object) {
        m_waitTarget = std::make_shared<CWaitTarget>(object, widget, this);
        // Only scene objects pulse; for a widget scaleTarget has no effect.
        if (object && arrow.scaleTarget)
            StartPulse(object);
        PlaceArrow(m_waitTarget->GetRect(), arrow);
    } else {
        ReportNotFound(arrow.target);
        // The wait begins even without a target. A leftover one must not filter the taps, and with
        // none and no tap area any tap ends the wait.
        m_waitTarget.reset();
    }
    BeginModal(callback);
    // From here on a tap on the target no longer ends the wait; the event does, and the old
    // subscription is dropped so that an earlier event cannot.
    m_untilEvent = arrow.until;
    m_untilSubscription.reset();
    if (!m_untilEvent.empty())
        m_untilSubscription = Subscribe(m_untilEvent, [this](const EventObject&) { EndModal(); }, true);
}

void CContext::StartPulse(qe::CSceneObject* object)
{
    // Must come before the size is read: if the same object is already pulsing, its current size
    // is a swollen one, and StopPulse puts the real one back.
    StopPulse();
    m_pulsing = qe::CObjectHandle(object);
    m_pulsingSize = object->GetSize();
    StartPulseRound(0);
}

void CContext::StartPulseRound(uint32_t time)
{
    qe::CSceneObject* object = m_pulsing.Get();
    if (!object)
        return;
    // Each round scales from the saved size, so rounds never drift.
    m_actions.Clear();
    object->SetSize(m_pulsingSize.x, m_pulsingSize.y);
    m_pulse = new qe::actions::CSequenceAction(new qe::actions::CScaleAction(object, 2.0f, kPulseHalfMs),
        new qe::actions::CScaleAction(object, 2.0f, 1.0f, kPulseHalfMs));
    m_actions.Add(m_pulse.get(), nullptr, nullptr);
    m_pulse->Start(time);
    // Read back from the sequence, not taken from time, because StartPulse passes 0 for its first
    // round.
    m_pulseRoundStart = m_pulse->GetStartTime();
}

void CContext::RestartFinishedPulse()
{
    if (!m_pulse)
        return;
    // Rounds follow the clock, not the sequence's own finish, which trails by an update;
    // a late update begins the round where it should have begun.
    constexpr uint32_t kRound = 2 * kPulseHalfMs;
    const uint32_t elapsed = m_pulse->GetClockTime() - m_pulseRoundStart;
    // Whole rounds that were missed are skipped: with a start at 5000 and the clock at 7300, 2300
    // ms have gone by and the new round starts at 7000.
    if (elapsed > kRound)
        StartPulseRound(m_pulseRoundStart + elapsed / kRound * kRound);
}

void CContext::StopPulse()
{
    // The actions go first, so none of them can change the size again after it is restored. The
    // handle reads empty if the object is gone, and then there is nothing to restore.
    m_actions.Clear();
    m_pulse.reset();
    if (qe::CSceneObject* object = m_pulsing.Get())
        object->SetSize(m_pulsingSize.x, m_pulsingSize.y);
    m_pulsing.Reset();
}

void CContext::WaitForCatch(int enemyId, const Callback& callback)
{
    // With no level no catch can come, so the callback runs at once and the script goes on.
    if (!m_level) {
        if (callback)
            callback();
        return;
    }
    m_catchSubscription = Subscribe("enemy catched", [this](const EventObject&) {
        m_catchSubscription.reset();
        EndModal();
    }, true);
    if (qe::CSceneObject* enemy = m_level->FindEnemy(enemyId)) {
        m_waitTarget = std::make_shared<CWaitTarget>(enemy, nullptr, this);
        // Lets presses on the enemy through without ending the wait. It stays off when the enemy
        // is not found, and then a tap ends the wait as well.
        m_catchMode = true;
        m_level->ShowEnemyArrow(enemy);
    }
    BeginModal(callback);
}

void CContext::ShowNotification(const std::string& title, const std::string& text, const std::string& hint, bool top,
    const Callback& callback)
{
    const char* asset = top ? "top_notification_widget" : "bottom_notification_widget";
    zj::misc::CRefPtr<game::ui::CWidget> widget(new game::ui::CWidget(zj::res::EmptyKey(), 0, 0));
    const zj::gui::CWindowPtr topmost = TopmostWindow();
    if (topmost && widget->LoadFromAsset(zj::res::MakeKey(asset))) {
        // Only one notification stays: the one it replaces goes.
        FlagAndForget(m_notification, CBaseWidget::kRemoved);
        m_notification = widget;
        const CVector2 screen = ScreenSize();
        // The width is set before the layout is worked out, so the children are arranged for the
        // full screen width.
        widget->SetSize(screen.x, widget->GetSize().y);
        widget->UpdateLayout(true);
        if (game::ui::CImage* back = First(FindImages("back", widget.get())))
            back->SetSize(screen.x, back->GetSize().y);
        // Texts go to labels as they are, never through a format.
        widget->SetChildTextUtf8("title", title, true);
        widget->SetChildTextUtf8("text", text, true);
        widget->SetChildTextUtf8("hint", hint, true);
        // Arranged again because the texts may have changed the sizes. The bottom notification
        // needs the final height: 120 on a screen 600 high puts it at y 480.
        widget->ArrangeLayout(true);
        widget->SetPositionXY(0, top ? 0 : screen.y - widget->GetSize().y);
        AddOnTop(*widget, topmost);
    } else {
        ReportNotFound(asset);
    }
    // Begins even if the widget could not be loaded, so the callback still comes with the player's
    // tap.
    BeginModal(callback);
    const CConfigManager* config = CConfigManager::GetInstance();
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (config && audio) {
        constexpr int32_t kKeep = zj::sound::CBaseAudioManager::kKeepTypeValue;
        audio->Play(zj::res::MakeKey(config->GetSoundSettings()["show_tutorial_sound"].AsString()), kKeep, kKeep,
            kKeep, kKeep, kKeep);
    }
}

// Wraps a callback so that it does nothing once the context is gone, without keeping the context
// alive. A null callback stays null, so the receiver can still test for it.
CContext::Callback CContext::Guarded(const Callback& callback) const
{
    if (!callback)
        return callback;
    return [alive = std::weak_ptr<const char>(m_lifetime), callback] {
        if (!alive.expired())
            callback();
    };
}

void CContext::AddBoosters(int boosterId, int count)
{
    // The free boosters are granted only when the level reports that the button's count was
    // changed.
    if (m_level && m_level->AddToButtonCount(kBoosterKind, boosterId, count))
        m_level->GrantFreeBoosters(boosterId, count);
}

void CContext::AddBoosterPets(int boosterPetId, int count)
{
    // Two kinds of id are in play: the button is found by the pet id converted from boosterPetId,
    // while the grant takes boosterPetId itself.
    if (m_level && m_level->AddToButtonCount(kAnimalKind, BoosterPetIdToPetId(boosterPetId), count))
        m_level->GrantFreeAnimals(boosterPetId, count);
}

void CContext::SetPanelCanClose(const std::string& panel, bool canClose)
{
    ITutorialLevel::Panel which{};
    if (m_level && PanelByName(panel, which))
        m_level->SetPanelClosable(which, canClose);
}

void CContext::ClosePanel(const std::string& panel)
{
    ITutorialLevel::Panel which{};
    if (m_level && PanelByName(panel, which))
        m_level->ClosePanel(which);
}

void CContext::CancelTutorial(const std::string& id)
{
    if (m_level)
        m_level->CancelQueuedTutorials(id);
}

qe::CSceneObject* CContext::CreateHouse(int type, int place, int level, int maxLevel)
{
    // Null comes back without a level, so the caller has to check before using the house.
    return m_level ? m_level->BuyBuilding(type, place, level, maxLevel) : nullptr;
}

qe::CSceneObject* CContext::CreatePet(int animalId) { return m_level ? m_level->CreatePet(animalId) : nullptr; }

void CContext::LockHouse(int type, bool lock)
{
    if (m_level)
        m_level->LockBuilding(type, lock);
}

void CContext::ProducePets()
{
    if (m_level)
        m_level->ApplyBoosterEffect(3);
}

void CContext::SetCarTravelTime(int seconds)
{
    if (m_level)
        m_level->SetCarRemainingTripTime(seconds);
}

void CContext::SetDropCrystals(bool on)
{
    if (m_level)
        m_level->SetRandomDropsEnabled(on);
}

void CContext::SetEnemyCanEscape(bool on)
{
    if (m_level)
        m_level->SetEnemiesCanEscape(on);
}

void CContext::SetHouseTimeRemains(int type, float seconds)
{
    if (m_level)
        m_level->SetHouseTimeRemaining(type, seconds);
}

void CContext::SetPetHunger(int animalId, float fraction)
{
    if (m_level)
        m_level->SetPetHunger(animalId, fraction);
}

void CContext::SetTimeRemains(int seconds)
{
    if (m_level)
        m_level->SetTimeLimit(seconds);
}

void CContext::PlayEffect(const std::string& clip, const Callback& callback)
{
    // The clip may end after the context has gone, hence the guard. Without a level the callback
    // runs right here, while the context certainly exists, and needs none.
    if (m_level)
        m_level->PlayClip(clip, Guarded(callback));
    else if (callback)
        callback();
}

// The callback waits for the window to close, not to open, and is attached before the window is
// queued so that no close can be missed.
void CContext::ShowWindow(game::ui::CWindow* window, const Callback& callback, bool noCountdown)
{
    if (!window)
        return;
    if (callback) {
        // The window may close after the tutorial is gone.
        window->AddCloseCallback([guarded = Guarded(callback)](const game::ui::CWindow*) { guarded(); });
    }
    if (CWindowsManager* manager = GetWindowsManager())
        manager->EnqueueWindow(window);
    if (noCountdown && m_level)
        m_level->SetSkipCountdownOnce();
}

} // namespace game::tutorial
