#pragma once

// What the resource system calls while a load makes the user wait: the game shows and
// removes its activity window through it. Widgets belong to a higher layer, so they are
// only named here.
namespace zj::gui {
class CBaseWidget;
}

namespace zj::res {

class IGuiWaitingHandler {
public:
    virtual ~IGuiWaitingHandler() = default;
    // A wait begins.
    virtual void OnStart(zj::gui::CBaseWidget* widget) = 0;
    // The wait ends by showing widget in place of the activity window.
    virtual void ShowWidget(zj::gui::CBaseWidget* widget) = 0;
    // The wait ends.
    virtual void OnCancel(zj::gui::CBaseWidget* widget) = 0;
};

} // namespace zj::res
