#pragma once

// A countdown shown in a label as mm:ss (hh:mm:ss with hours), counted down by the frame
// time and written only when the whole seconds change; at 0 its function runs on every
// update. The map and tournament windows update theirs every frame.
#include "engine/core/RefCountedObj.h"
#include "engine/gui/LabelWidget.h"

#include <functional>

namespace game::helpers {

class CCountdownLabel {
public:
    using Callback = std::function<void()>;

    // label may be null; it shows the starting time at once.
    CCountdownLabel(zj::misc::CRefPtr<zj::gui::CLabelWidget> label, unsigned int milliseconds, Callback onZero);

    // Nothing without an application. The on-zero function is called last, from a copy,
    // so it may destroy this countdown.
    void Update();

    unsigned int GetRemaining() const { return m_remaining; }

private:
    void Show(int seconds);

    zj::misc::CRefPtr<zj::gui::CLabelWidget> m_label;
    Callback m_onZero;
    unsigned int m_remaining;
    int m_shownSeconds;
};

} // namespace game::helpers
