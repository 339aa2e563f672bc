#include "SceneHostSupport.h"

#include "engine/app/tests/BackBufferReader.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Window.h"
#include "platform/window/WinUser.h"

namespace game {
namespace {

// A splash window that fills the design area in blue.
class CBlueWindow : public zj::gui::CWindow {
public:
    void Render(zj::graphics::CRenderer& renderer) override
    {
        const zj::misc::CVector2 corners[4] = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
        renderer.FillQuad(corners, zj::graphics::CColor(0xFF0000FFu));
    }
};

// The host from its initialisation on: the first scene it asks for is the splash.
class SceneEndToEndTest : public test::CSceneHostTest {
protected:
    void Start()
    {
        test::WriteTestPackage("splash", {"logo", "fade"});
        Create();
        GetGameHooks() = CGameHooks();
        ASSERT_TRUE(app->ChangeScreenMode(false, true, 200, 150));
        platform::MSG message{};
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessageW(&message);
        app->GetRenderer().SetSourceSize(200, 150);
        ASSERT_EQ(Scenes().GetRequestedScene(), 1);
    }

    int SplashState() const
    {
        zj::res::CResourceManager* resources = zj::res::GetResourceManager();
        return (*resources->FindPackage(zj::res::MakeKey("splash"), false))->GetState();
    }

    apptest::CBackBufferReader Frame()
    {
        app->UpdateFrame();
        app->RenderFrame();
        apptest::CBackBufferReader frame;
        EXPECT_TRUE(frame.Read());
        return frame;
    }
};

TEST_F(SceneEndToEndTest, TheFirstFrameLoadsTheSplashAndItsWindowIsDrawn)
{
    Start();
    zj::misc::CRefPtr<CBlueWindow> splash;
    GetGameHooks().createSplashWindow = [&splash] {
        splash = zj::misc::CRefPtr<CBlueWindow>(new CBlueWindow);
        splash->SetSize(200, 150);
        return zj::gui::CWindowPtr(splash.get());
    };
    ASSERT_EQ(SplashState(), zj::res::CPackage::kStateRegistered);
    Frame();
    EXPECT_EQ(SplashState(), zj::res::CPackage::kStateLoaded);
    ASSERT_TRUE(splash);
    EXPECT_EQ(Scenes().GetCurrentScene(), 1);
    // The widget manager takes the new root in at the start of the next frame.
    const apptest::CBackBufferReader frame = Frame();
    EXPECT_EQ(app->GetRootWidget().get(), splash.get());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{100, 75}, std::pair{199, 149}})
        EXPECT_EQ(frame.At(x, y), 0x0000FFu) << x << "," << y;
}

// No creator can appear later in the run, so the request is given up in the first frame,
// before its packages are loaded.
TEST_F(SceneEndToEndTest, WithoutASplashWindowTheRequestIsDroppedAndFramesStayBlack)
{
    Start();
    for (int i = 0; i < 5; ++i) {
        const apptest::CBackBufferReader frame = Frame();
        ASSERT_GT(frame.pixels.size(), 0u);
        EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(),
            [](uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0; }));
    }
    EXPECT_EQ(std::count(app->debugLines.begin(), app->debugLines.end(),
                  std::string("CSceneManager::Update no window for scene 1")),
        1);
    EXPECT_EQ(Scenes().GetRequestedScene(), 0);
    EXPECT_EQ(Scenes().GetCurrentScene(), 0);
    EXPECT_EQ(app->GetRootWidget(), nullptr);
    EXPECT_EQ(SplashState(), zj::res::CPackage::kStateRegistered);
}

} // namespace
} // namespace game
