// A GUI asset as it arrives from a package: the layout file and the templates file (the
// input split at its first zero byte) loaded by the GUI factory, which builds the
// prototypes of the registered classes the layout names; then its elements are looked up,
// applied to an engine window, asked for their dependencies and released.
#include "engine/gui/GuiFactory.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "engine/res/GuiAssetDesc.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (zj::gui::RegisterWidgetTypes(), true);
    (void)registered;
    static zj::res::CGuiFactory factory;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t first = split != nullptr ? static_cast<size_t>(split - data) : size;
    auto asset = std::make_unique<zj::res::CAssetData>();
    asset->blockCount = 2;
    asset->blocks[0] = zj::fuzz::BlockOf(data, first);
    asset->blocks[1] = split != nullptr ? zj::fuzz::BlockOf(split + 1, size - first - 1) : zj::fs::CDataBlock{};
    const zj::res::CAssetKey id = zj::res::MakeKey("fuzz");
    auto* desc = new zj::res::CGuiAssetDesc(zj::res::MakeKey("Gui"), id, nullptr);
    if (factory.OnNewResource(desc, std::move(asset)) != 0)
        return 0;
    const zj::res::CGuiRecord* record = factory.FindRecord(id);
    for (const auto& [elementId, element] : record->elements) {
        factory.FindGuiElement(id, zj::res::MakeKey("widget"), zj::res::KeyText(elementId), true);
        zj::misc::CRefPtr<zj::gui::CWindow> window(new zj::gui::CWindow);
        factory.ApplyWindowTemplate(elementId, window);
        window->UpdateTree();
    }
    zj::res::CAssetIdList dependencies;
    factory.GetDependencies(&dependencies, id);
    factory.ReleaseResource(id);
    return 0;
}
