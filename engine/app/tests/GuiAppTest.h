#pragma once

// A real application on the scripted window back end whose root is a window applied from
// a "Gui" asset of the live content: the test font, the images the test names, and the
// asset's layout and templates files, all written to the program folder. The window
// writes every event that reaches it; queued mouse messages and presented frames drive
// and read it.
#include "AppTestSupport.h"

#include "engine/graphics/tests/TextContentTest.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace apptest {

struct CGuiImage {
    std::string id;
    int width;
    int height;
    std::function<uint32_t(int, int)> colour;
};

class CGuiAppTest : public CAppTest {
protected:
    // The asset "<asset>" of the layout (the inside of its <GUI> element) and templates, in
    // a window of width x height whose pixels are logical units.
    void Show(int width, int height, const std::string& asset, const std::string& layout,
        const std::string& templates, const std::vector<CGuiImage>& images)
    {
        m_width = width;
        WriteContent(asset, layout, templates, images);
        Create();
        app->GetRenderer().SetSourceSize(width, height);
        app->ChangeScreenMode(false, true, width, height);
        ASSERT_NE(Window(), nullptr);
        Drain();
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey(asset)), zj::core::kResultOk);
        window = new zj::gui::test::CEventWindowOf<zj::gui::CWindow>(&events);
        ASSERT_TRUE(window->LoadFromAsset(zj::res::MakeKey("main")));
        app->SetRootWindow(zj::gui::CWindowPtr(window.get()));
        app->UpdateFrame();
        events.lines.clear();
    }

    void TearDown() override
    {
        if (app)
            app->SetRootWindow(nullptr);
        window = nullptr;
        CAppTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(ProgramFolder() / "assets", ignored);
        std::filesystem::remove_all(ProgramFolder() / "project", ignored);
    }

    // Each message is dispatched before the next is queued: moves still waiting in the
    // queue would be merged into one.
    void Post(platform::UINT message, platform::WPARAM wParam, int x, int y)
    {
        backend.QueueMessage(
            platform::MSG{Window(), message, wParam, platform::MAKELPARAM(x, y), 0, platform::POINT{x, y}});
        Drain();
    }

    // The pixel at (x, y) of the last presented frame.
    uint32_t Presented(int x, int y) const
    {
        const platform::CHeadlessWindowBridge& frame = backend.GetPresented();
        EXPECT_EQ(frame.GetLastFrameWidth(), static_cast<platform::UINT>(m_width));
        return frame.GetLastFrame()[static_cast<size_t>(y) * m_width + x];
    }
    // One frame updated, rendered and presented.
    void Frame()
    {
        app->UpdateFrame();
        app->RenderFrame();
    }

    zj::gui::test::CEventLog events;
    zj::misc::CRefPtr<zj::gui::test::CEventWindowOf<zj::gui::CWindow>> window;

private:
    static void WriteContent(const std::string& asset, const std::string& layout, const std::string& templates,
        const std::vector<CGuiImage>& images)
    {
        namespace content = zj::graphics::test;
        const std::string folder = ProgramFolder().string();
        std::vector<std::string> ids;
        content::WriteTestFont(folder, ids);
        for (const CGuiImage& image : images) {
            content::WriteImageAsset(folder, image.id, image.width, image.height, image.colour);
            ids.push_back(image.id);
        }
        content::WriteAssetFile(folder, "Gui", asset,
            "file=\"" + asset + ".layout.xml\" templates_file=\"" + asset + ".tpl.xml\">");
        content::WriteContentFile(folder, std::string(content::kCollection) + asset + ".layout.xml",
            content::XmlDocument("<GUI>" + layout + "</GUI>"));
        content::WriteContentFile(
            folder, std::string(content::kCollection) + asset + ".tpl.xml", content::XmlDocument(templates));
        ids.push_back(asset);
        content::WriteLiveCollection(folder, ids);
    }

    int m_width = 0;
};

} // namespace apptest
