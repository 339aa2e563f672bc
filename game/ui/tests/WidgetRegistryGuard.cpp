#include "WidgetRegistryGuard.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Button.h"
#include "game/ui/Checkbox.h"
#include "game/ui/ClipSliderWidget.h"
#include "game/ui/ClippedWidget.h"
#include "game/ui/Edit.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/ListBoxWidget.h"
#include "game/ui/ScrollWidget.h"
#include "game/ui/Slider.h"
#include "game/ui/TableExtWidget.h"
#include "game/ui/Widget.h"

namespace game::ui::test {

namespace {

const char* const kRegistered[] = {"button", "checkbox", "clip_slider", "clipped_widget", "edit", "image", "label",
    "listbox_widget", "scroll_widget", "slider", "table_extwidget", "widget"};

} // namespace

CWidgetRegistryGuard::CWidgetRegistryGuard()
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const char* name : kRegistered) {
        const auto found = registry.find(zj::res::MakeKey(name));
        m_saved[name] = found != registry.end() ? std::optional(found->second) : std::nullopt;
    }
    const zj::core::CKeyString& empty = zj::core::CSettingsGroup::GetEmptyKey();
    registry[zj::res::MakeKey("button")] = [&empty] { return new CButton(empty, 0, 0); };
    registry[zj::res::MakeKey("checkbox")] = [&empty] { return new CCheckbox(empty, 0, 0); };
    registry[zj::res::MakeKey("clip_slider")] = [] { return new CClipSliderWidget(); };
    registry[zj::res::MakeKey("clipped_widget")] = [] { return new CClippedWidget(); };
    registry[zj::res::MakeKey("edit")] = [] { return new CEdit(); };
    registry[zj::res::MakeKey("image")] = [&empty] { return new CImage(empty, empty, 0, 0); };
    registry[zj::res::MakeKey("label")] = [] { return new CLabel(); };
    registry[zj::res::MakeKey("listbox_widget")] = [] { return new game::CListBoxWidget(); };
    registry[zj::res::MakeKey("scroll_widget")] = [] { return new game::CScrollWidget(); };
    registry[zj::res::MakeKey("slider")] = [] { return new CSlider(); };
    registry[zj::res::MakeKey("table_extwidget")] = [] { return new game::CTableExtWidget(); };
    registry[zj::res::MakeKey("widget")] = [&empty] { return new CWidget(empty, 0, 0); };
}

CWidgetRegistryGuard::~CWidgetRegistryGuard()
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const auto& [name, creator] : m_saved) {
        if (creator)
            registry[zj::res::MakeKey(name)] = *creator;
        else
            registry.erase(zj::res::MakeKey(name));
    }
}

} // namespace game::ui::test
