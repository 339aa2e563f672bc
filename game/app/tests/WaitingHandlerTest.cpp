/*
 * Checks the handler that shows an activity window while the game waits, and takes it away again.
 * OnStart puts the window over the topmost one, or makes it the root if there is none; OnCancel
 * and ShowWidget then remove or replace it. The global g_splash_shown_flag has to be set before
 * OnStart, which reads it to decide whether the window is visible. Log lines show which branch
 * ran. The last two tests build a handler of their own to see what its constructor requests under
 * each resource profile.
 */
#include "SceneHostSupport.h"

#include "game/app/WaitingHandler.h"
#include "game/ui/WaitingHandlerWindow.h"

namespace game {
namespace {

using test::CFakeSceneWindow;

class WaitingHandlerTest : public test::CSceneHostTest {
protected:
    void CreateWithRoot()
    {
        Create();
        root = zj::gui::CWindowPtr(new CFakeSceneWindow("root", Value(), nullptr));
        app->SetRootWindow(root);
        ASSERT_EQ(Root(), root);
    }
    CWaitingHandler& Handler() { return *app->GetWaitingHandler(); }
    // Both the class and the name have to match. The name goes through std::string so that the
    // text is compared and not the pointers.
    static bool IsActivity(const zj::gui::CWindowPtr& window)
    {
        return window && dynamic_cast<CWaitingHandlerWindow*>(window.get()) != nullptr &&
            std::string(window->GetName().GetText()) == "activity_window";
    }

    zj::gui::CWindowPtr root;
};

TEST_F(WaitingHandlerTest, StartShowsTheActivityWindowOverTheTopmostWindow)
{
    CreateWithRoot();
    g_splash_shown_flag = true;
    Handler().OnStart(nullptr);
    const zj::gui::CWindowPtr modal = root->GetModalWindow();
    ASSERT_TRUE(IsActivity(modal));
    EXPECT_EQ(modal->GetOwner(), root.get());
    EXPECT_FALSE(static_cast<ui::CWindow*>(modal.get())->GetDimOwner());
    // Bit 1 marks a hidden window; the next test expects it to be set.
    EXPECT_EQ(modal->GetFlags() & 1u, 0u);
    EXPECT_EQ(app->GetTopmostWindow(), modal);
    EXPECT_TRUE(Handler().IsLoaded());
    for (const char* line : {"CWaitingHandler::OnStart Start", "CWaitingHandler::OnStart Check \"!m_Loaded\".",
             "CWaitingHandler::OnStart wnd != nullptr"})
        EXPECT_TRUE(HasLine(line)) << line;
    EXPECT_FALSE(HasLine("CWaitingHandler::OnStart !g_splash_shown_flag"));
}

// The flag is left untouched here, so the test relies on it being false at the start and not
// carried over from a test that set it.
TEST_F(WaitingHandlerTest, BeforeTheSplashHasShownTheActivityWindowIsHidden)
{
    CreateWithRoot();
    Handler().OnStart(nullptr);
    const zj::gui::CWindowPtr modal = root->GetModalWindow();
    ASSERT_TRUE(IsActivity(modal));
    EXPECT_NE(modal->GetFlags() & 1u, 0u);
    EXPECT_TRUE(HasLine("CWaitingHandler::OnStart !g_splash_shown_flag"));
}

TEST_F(WaitingHandlerTest, WithoutAWindowTheActivityWindowBecomesTheRoot)
{
    Create();
    g_splash_shown_flag = true;
    Handler().OnStart(nullptr);
    EXPECT_TRUE(HasLine("CWaitingHandler::OnStart wnd == nullptr"));
    EXPECT_TRUE(IsActivity(Root()));
}

TEST_F(WaitingHandlerTest, CancelClosesTheActivityWindowThroughItsOwner)
{
    CreateWithRoot();
    g_splash_shown_flag = true;
    Handler().OnStart(nullptr);
    // This reference keeps the window alive once its owner lets go, so its closing state can still
    // be read after the cancel.
    const zj::gui::CWindowPtr activity = root->GetModalWindow();
    ASSERT_TRUE(IsActivity(activity));
    test::CLogTail log;
    Handler().OnCancel(nullptr);
    // The owner has dropped the window as soon as OnCancel returns, with no frame update in
    // between.
    EXPECT_EQ(root->GetModalWindow(), nullptr);
    EXPECT_TRUE(static_cast<ui::CWindow*>(activity.get())->IsClosing());
    EXPECT_EQ(Root(), root);
    EXPECT_TRUE(log.Contains("[Log][1]: CWaitingHandler::OnCancel"));
}

// A root has no owner to close it through, so the handler has to clear the application's root
// itself.
TEST_F(WaitingHandlerTest, CancelRemovesARootActivityWindow)
{
    Create();
    Handler().OnStart(nullptr);
    ASSERT_TRUE(IsActivity(Root()));
    Handler().OnCancel(nullptr);
    EXPECT_EQ(app->GetRootWidget(), nullptr);
}

// OnCancel removes only its own kind of window. An ordinary dialog on top must survive, even
// though it sits where the activity window would be.
TEST_F(WaitingHandlerTest, CancelLeavesOtherWindowsAlone)
{
    CreateWithRoot();
    const zj::gui::CWindowPtr dialog(new CFakeSceneWindow("dialog", Value(), nullptr));
    root->ShowModal(dialog);
    Handler().OnCancel(nullptr);
    EXPECT_EQ(root->GetModalWindow(), dialog);
    EXPECT_EQ(Root(), root);
}

TEST_F(WaitingHandlerTest, ShowWidgetReplacesTheActivityWindow)
{
    CreateWithRoot();
    g_splash_shown_flag = true;
    Handler().OnStart(nullptr);
    ASSERT_TRUE(IsActivity(root->GetModalWindow()));
    const zj::gui::CWindowPtr dialog(new CFakeSceneWindow("dialog", Value(), nullptr));
    Handler().ShowWidget(dialog.get());
    // Had the dialog opened over the activity window, the root's modal child would still be that
    // window. It must take its place, with the root as owner.
    EXPECT_EQ(root->GetModalWindow(), dialog);
    EXPECT_EQ(dialog->GetOwner(), root.get());
}

TEST_F(WaitingHandlerTest, ShowWidgetWithoutAWindowMakesTheRoot)
{
    Create();
    const zj::gui::CWindowPtr dialog(new CFakeSceneWindow("dialog", Value(), nullptr));
    Handler().ShowWidget(dialog.get());
    EXPECT_EQ(Root(), dialog);
    // Now the dialog is itself the topmost window. Showing it again must not make it its own modal
    // child, which would turn the chain of modal windows into a loop.
    Handler().ShowWidget(dialog.get());
    EXPECT_EQ(dialog->GetModalWindow(), nullptr);
}

TEST_F(WaitingHandlerTest, TheBinaryProfileLoadsTheActivityPackagesAndTheFirstStartCompletesThem)
{
    // The packages have to exist before the handler is built, because its constructor already
    // looks them up.
    test::WriteTestPackage("game_activity", {"a", "b"});
    test::WriteTestPackage("fonts", {"c"});
    Create();
    CWaitingHandler handler;
    std::vector<std::string> ids;
    for (const std::weak_ptr<zj::res::CPackage>& held : handler.GetPackages()->GetPackages())
        ids.emplace_back(held.lock()->GetId().GetText());
    EXPECT_EQ(ids, (std::vector<std::string>{"game_activity", "fonts"}));
    // Construction only lists the packages. The first OnStart finishes loading them before it
    // returns, so no frame has to pass before they are in the loaded state.
    EXPECT_FALSE(handler.IsLoaded());
    handler.OnStart(nullptr);
    EXPECT_TRUE(handler.IsLoaded());
    for (const std::weak_ptr<zj::res::CPackage>& held : handler.GetPackages()->GetPackages())
        EXPECT_EQ(held.lock()->GetState(), zj::res::CPackage::kStateLoaded);
}

TEST_F(WaitingHandlerTest, TheLiveProfileAsksForTheActivityAsset)
{
    app = std::make_unique<test::CTestGameApplication>();
    ASSERT_TRUE(zj::res::GetResourceManager()->IsLive());
    test::CLogTail log;
    CWaitingHandler handler;
    EXPECT_TRUE(handler.GetPackages()->GetPackages().empty());
    EXPECT_TRUE(log.Contains("game_activity_gui"));
    // The closing quote matters: without it the search would also match game_activity_gui, which
    // the log does contain.
    EXPECT_FALSE(log.Contains("game_activity'"));
}

} // namespace
} // namespace game
