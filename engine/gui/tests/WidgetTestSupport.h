#pragma once

// Widget types for the widget tests: a fixed content size, a recording Update and
// notifications, and a solid colour drawn over the widget's rectangle.
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zj::gui::test {

using zj::res::MakeKey;

class CTestWidget : public CWidget {
public:
    explicit CTestWidget(std::string name, int32_t layer = 0, std::vector<std::string>* log = nullptr)
        : CWidget(MakeKey(name), layer, 0), m_log(log)
    {
    }

    CVector2 GetContentSize() override { return content; }
    void Update() override { Record(Text() + " update"); }
    void OnHiddenChanged(bool hidden) override { Record(Text() + (hidden ? " hidden" : " shown")); }
    void OnDisabledChanged(bool disabled) override { Record(Text() + (disabled ? " disabled" : " enabled")); }
    void BindParts(CBaseWidget* source) override
    {
        Record(Text() + " bound to " + std::string(zj::res::KeyText(source->GetName())));
    }
    void Render(zj::graphics::CRenderer& renderer) override
    {
        if (fill) {
            // White, so that the renderer's current colour alone tints it.
            const CVector2 corners[4] = {{0, 0}, {drawn.x, 0}, {drawn.x, drawn.y}, {0, drawn.y}};
            renderer.FillQuad(corners, zj::graphics::CColor(0xFFFFFFFFu));
        }
        CWidget::Render(renderer);
    }
    CBaseWidget* Clone() override { return nullClone ? nullptr : new CTestWidget(*this); }

    std::string Text() const { return std::string(zj::res::KeyText(GetName())); }

    CVector2 content{0, 0};
    // With fill, Render covers (0, 0) to drawn: the stored size, which a removed widget
    // no longer reports.
    bool fill = false;
    CVector2 drawn{0, 0};
    bool nullClone = false;

private:
    void Record(const std::string& line)
    {
        if (m_log)
            m_log->push_back(line);
    }

    std::vector<std::string>* m_log;
};

using CTestWidgetPtr = zj::misc::CRefPtr<CTestWidget>;

inline CTestWidgetPtr Make(std::string name, int32_t layer = 0, std::vector<std::string>* log = nullptr)
{
    return CTestWidgetPtr(new CTestWidget(std::move(name), layer, log));
}

// The templates of a layout that uses none.
inline const zj::core::CSettingsGroup& NoTemplates() { return zj::core::CSettingsGroup::GetEmptyGroup(); }

// The names of the widget's children, front to back.
inline std::vector<std::string> ChildNames(const CBaseWidget& widget)
{
    std::vector<std::string> names;
    for (const CWidgetPtr& child : widget.GetChildIterator())
        names.emplace_back(zj::res::KeyText(child->GetName()));
    return names;
}

// The document element of an XML text.
class CLayout {
public:
    explicit CLayout(const std::string& body)
    {
        const std::string xml = "<?xml version=\"1.0\"?>" + body;
        EXPECT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(m_group, xml.data(), xml.size())) << xml;
    }
    const zj::core::CSettingsGroup& Node() const { return *m_group.GetFirstChildOrEmpty(); }

private:
    zj::core::CSettingsGroup m_group;
};

} // namespace zj::gui::test
