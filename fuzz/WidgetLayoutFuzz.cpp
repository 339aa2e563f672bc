// Widget layouts loaded into a tree of plain containers, laid out, updated and
// deep-cloned; a "templates" element of the layout is the templates its widgets name.
#include "engine/core/SettingsGroup.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (zj::gui::RegisterWidgetTypes(), true);
    (void)registered;
    zj::core::CSettingsGroup document;
    zj::core::CSettingsGroup::LoadXmlFromMemory(document, data, size);
    const zj::core::CSettingsGroup& layout = *document.GetFirstChildOrEmpty();
    const zj::core::CSettingsGroup* templates = layout.FindChild(zj::res::MakeKey("templates"), false);
    zj::misc::CRefPtr<zj::gui::CWidget> root(new zj::gui::CWidget(zj::res::MakeKey("root"), 0, 0));
    root->Load(layout, templates ? *templates : zj::core::CSettingsGroup::GetEmptyGroup());
    root->UpdateLayout(true);
    root->SetSize(640, 480);
    root->UpdateTree();
    zj::misc::CRefPtr<zj::gui::CBaseWidget> copy = zj::gui::CBaseWidget::DeepClone(*root);
    if (copy)
        copy->UpdateLayout(true);
    return 0;
}
