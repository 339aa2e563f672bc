#pragma once

// An item for the container tests: a fixed size, a count of its own updates, the pans it
// was offered (taken or not, as asked) and an optional solid colour over its rectangle.
#include "engine/core/Color.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game::ui::test {

class CRecordingItem : public zj::gui::CWidget {
public:
    CRecordingItem(float width, float height, const std::string& name = "", uint32_t eventMask = 0)
        : zj::gui::CWidget(zj::res::MakeKey(name), 0, eventMask)
    {
        SetSize(width, height);
    }

    void Update() override { ++updates; }
    bool OnPan(const platform::POINT& /*point*/, float /*velocity*/, int32_t state, int pass) override
    {
        pans.emplace_back(state, pass);
        return takesPans;
    }
    void Render(zj::graphics::CRenderer& renderer) override
    {
        if (argb != 0) {
            const zj::misc::CVector2 size = GetSize();
            const zj::misc::CVector2 corners[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
            renderer.FillQuad(corners, zj::graphics::CColor(argb));
        }
        zj::gui::CWidget::Render(renderer);
    }

    int updates = 0;
    bool takesPans = false;
    // (state, pass) of every pan offered.
    std::vector<std::pair<int32_t, int>> pans;
    uint32_t argb = 0;
};

using CRecordingItemPtr = zj::misc::CRefPtr<CRecordingItem>;

inline CRecordingItemPtr MakeItem(float width, float height, const std::string& name = "", uint32_t eventMask = 0)
{
    return CRecordingItemPtr(new CRecordingItem(width, height, name, eventMask));
}

// count items of width x height added in turn to a container with AddItem.
template <class TContainer>
std::vector<CRecordingItemPtr> AddItems(TContainer& container, int count, float width, float height)
{
    std::vector<CRecordingItemPtr> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(MakeItem(width, height));
        container.AddItem(items.back());
    }
    return items;
}

} // namespace game::ui::test
