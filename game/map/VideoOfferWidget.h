#pragma once

// The panel that offers a reward for watching a video. This host has no promotion plug-in
// behind it, so the widget only holds the reward callback and takes every event from its
// children.
#include "game/ui/Widget.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

class CVideoOfferWidget : public ui::CWidget {
public:
    CVideoOfferWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    zj::gui::CBaseWidget* Clone() override { return new CVideoOfferWidget(*this); }
    // Every event stops here.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    // Run when a video was watched to its end; may be empty.
    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // The video's result: 0 (watched) runs the callback when one is set.
    void OnVideoResult(int result);

private:
    std::function<void()> m_callback;
};

// The video offers the path finds below root, each once, in tree order.
std::vector<CVideoOfferWidget*> FindVideoOfferWidgets(const std::string& path, zj::gui::CBaseWidget* root);

} // namespace game
