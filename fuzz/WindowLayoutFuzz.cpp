// A window node and its templates (the document's first and second elements) loaded into
// an engine window, resized, shown a tooltip, dragged, updated and copied.
#include "engine/gui/WidgetRegistry.h"
#include "fuzz/WindowDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (zj::gui::RegisterWidgetTypes(), true);
    (void)registered;
    const zj::fuzz::CWindowDocument loaded(data, size);
    const zj::misc::CRefPtr<zj::gui::CWindow>& window = loaded.Window();
    window->SetSize(641, 479);
    window->ShowToolTip({320, 200}, u"tip");
    window->OnMouseDown({1, 1}, 0, 0, 0);
    window->OnMouseMove({900, -900}, 0, 0);
    window->UpdateTree();
    window->Show();
    window->Hide();
    zj::gui::CWindowPtr copy = window->CloneWindow();
    copy->UpdateTree();
    return 0;
}
