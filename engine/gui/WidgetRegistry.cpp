/*
 * Maps type names to creator functions, so that widgets can be made from a name alone.
 * Registration stores a creator and builds no widget; CreateWidget looks the name up and runs the
 * creator, giving a new object on each call. Registering, testing and creating all go through
 * WidgetRegistry, which owns the one map and also keeps a separate marker object alive.
 * RegisterWidgetTypes has to run before the engine's own names can be created.
 */
#include "engine/gui/WidgetRegistry.h"

#include "engine/gui/ButtonWidget.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/ClipButtonWidget.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/EditWidget.h"
#include "engine/gui/FlashWidget.h"
#include "engine/gui/ImageBoxWidget.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/ProgressBarWidget.h"
#include "engine/gui/RenderControlWidget.h"
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/SliderWidget.h"
#include "engine/gui/TabWidget.h"
#include "engine/gui/TableWidget.h"
#include "engine/gui/ViewWidget.h"
#include "engine/gui/Widget.h"

#include <memory>

namespace zj::gui {

namespace {

// Made on first use and freed at application shutdown; it carries nothing.
struct CRegistryMarker {};

// The holder is a local static, so it exists from the first call on, whichever function makes it.
// It starts out null, and WidgetRegistry fills it.
std::unique_ptr<CRegistryMarker>& Marker()
{
    static std::unique_ptr<CRegistryMarker> marker;
    return marker;
}

// The map stores CAssetKey while callers pass the more general CKeyString, so each name is copied
// into a key before it is stored or looked up.
zj::res::CAssetKey KeyOf(const zj::core::CKeyString& name)
{
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, name);
    return key;
}

} // namespace

// The marker is checked on every call, not just the first, so using the registry after
// ReleaseWidgetRegistryMarker makes a new marker.
CWidgetRegistryMap& WidgetRegistry()
{
    static CWidgetRegistryMap registry;
    if (!Marker())
        Marker() = std::make_unique<CRegistryMarker>();
    return registry;
}

// Assigning through operator[] means that a second registration of a name replaces the first
// creator.
void RegisterWidgetType(const zj::core::CKeyString& name, CWidgetCreator creator)
{
    WidgetRegistry()[KeyOf(name)] = std::move(creator);
}

bool IsWidgetTypeRegistered(const zj::core::CKeyString& name)
{
    return WidgetRegistry().count(KeyOf(name)) != 0;
}

CWidget* CreateWidget(const zj::core::CKeyString& name)
{
    CWidgetRegistryMap& registry = WidgetRegistry();
    const auto found = registry.find(KeyOf(name));
    // The lookup uses find, so asking for an unknown name adds no entry. An empty creator also
    // gives null here, because calling an empty std::function would throw.
    return found == registry.end() || !found->second ? nullptr : found->second();
}

// Each creator passes neutral arguments such as empty keys, empty images, null pointers and zeros,
// so a new widget carries no content from here. Running this again puts the engine's creators back
// over any that were registered under the same names, so a game that replaces one must register it
// afterwards.
void RegisterWidgetTypes()
{
    RegisterWidgetType(zj::res::CAssetKey("label_widget"), [] { return new CLabelWidget(); });
    RegisterWidgetType(zj::res::CAssetKey("image_widget"),
        [] { return new CImageWidget(zj::res::EmptyKey(), zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("button_widget"),
        [] { return new CButtonWidget(zj::graphics::CImage(), nullptr, zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("checkbox_widget"), [] {
        return new CCheckboxWidget(zj::graphics::CImage(), zj::graphics::CImage(), nullptr, u"",
            zj::res::EmptyKey(), 0, 0);
    });
    RegisterWidgetType(zj::res::CAssetKey("scroll_widget"), [] {
        const zj::graphics::CImage none;
        return new CScrollWidget(none, none, none, none, true, zj::res::EmptyKey(), 0, 0);
    });
    RegisterWidgetType(zj::res::CAssetKey("list_widget"),
        [] { return new CListWidget(zj::graphics::CImage(), nullptr, nullptr, zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("combobox_widget"),
        [] { return new CComboBoxWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("edit_widget"), [] {
        const zj::graphics::CImage none;
        return new CEditWidget(none, none, u"", nullptr, {0, 0, 0, 0}, zj::res::EmptyKey(), 0, 0);
    });
    RegisterWidgetType(zj::res::CAssetKey("slider_widget"), [] {
        return new CSliderWidget(zj::graphics::CImage(), zj::graphics::CImage(), zj::res::EmptyKey(), 0, 0);
    });
    RegisterWidgetType(zj::res::CAssetKey("tab_widget"), [] { return new CTabWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("table_widget"), [] { return new CTableWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("image_box_widget"),
        [] { return new CImageBoxWidget(zj::res::EmptyKey(), zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("progress_bar_widget"),
        [] { return new CProgressBarWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("clip_widget"), [] { return new CClipWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("drag_box_widget"),
        [] { return new CDragBoxWidget(zj::res::EmptyKey(), 0, 0); });
    // This name makes a plain CWidget, the type that every creator's result is converted to.
    RegisterWidgetType(zj::res::CAssetKey("box_widget"),
        [] { return new CWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("render_control_widget"),
        [] { return new CRenderControlWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("clip_button_widget"),
        [] { return new CClipButtonWidget(zj::res::EmptyKey()); });
    RegisterWidgetType(zj::res::CAssetKey("view_widget"), [] { return new CViewWidget(zj::res::EmptyKey(), 0, 0); });
    RegisterWidgetType(zj::res::CAssetKey("flash_widget"), [] {
        return new CFlashWidget(u"", 0, 0, zj::res::EmptyKey(), zj::res::EmptyKey(), 0, 0);
    });
}

// Calling this twice, or before the registry was ever used, does nothing, as resetting a null
// unique_ptr has no effect.
void ReleaseWidgetRegistryMarker()
{
    Marker().reset();
}

} // namespace zj::gui
